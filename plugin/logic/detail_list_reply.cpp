#include "logic/detail_list_reply.h"

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

#include "base/json_util.h"
#include "base/plain_json.h"

namespace {

// Writes values as jsoncpp's styled writer lays them out (three-blank
// indents, " : " after names, a closing newline), but with UTF-8 text as it
// is instead of \u escapes. An object whose members are all null, booleans,
// integers or texts (every user of a detail page) is written here directly,
// the same text at a fraction of the cost; anything else goes through
// jsoncpp. One writer serves one thread.
class TStyledJsonWriter {
 public:
  TStyledJsonWriter() {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    builder["commentStyle"] = "None";
    writer_.reset(builder.newStreamWriter());
  }
  void Append(const Json::Value& value, std::string& out) {
    if (!AppendFlatObject(value, out)) {
      text_.str(std::string());
      writer_->write(value, &text_);
      out += text_.str();
    }
    out += '\n';
  }

 private:
  static bool IsScalar(const Json::Value& value) {
    switch (value.type()) {
      case Json::nullValue:
      case Json::intValue:
      case Json::uintValue:
      case Json::booleanValue:
      case Json::stringValue:
        return true;
      default:
        return false;
    }
  }

  static void AppendScalar(const Json::Value& value, std::string& out) {
    switch (value.type()) {
      case Json::intValue:
        out += std::to_string(value.asLargestInt());
        break;
      case Json::uintValue:
        out += std::to_string(value.asLargestUInt());
        break;
      case Json::booleanValue:
        out += value.asBool() ? "true" : "false";
        break;
      case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        AppendQuotedJson(out, std::string_view(begin, static_cast<size_t>(end - begin)), false);
        break;
      }
      default:
        out += "null";
    }
  }

  // False, writing nothing, for a value that is no object of scalars.
  static bool AppendFlatObject(const Json::Value& value, std::string& out) {
    if (!value.isObject()) return false;
    for (auto it = value.begin(); it != value.end(); ++it)
      if (!IsScalar(*it)) return false;
    if (value.empty()) {
      out += "{}";
      return true;
    }
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      out += first ? "\n   " : ",\n   ";
      first = false;
      const char* end = nullptr;
      const char* name = it.memberName(&end);
      AppendQuotedJson(out, std::string_view(name, static_cast<size_t>(end - name)), false);
      out += " : ";
      AppendScalar(*it, out);
    }
    out += "\n}";
    return true;
  }

  std::unique_ptr<Json::StreamWriter> writer_;
  std::ostringstream text_;
};

// One member of a plain element: its name, its kind (the byte its value
// begins with), its text as Plugin::GetJsonString gives it and, for an
// integer, its value.
struct TPlainMember {
  std::string name;
  char kind = 0;
  std::string text;
  int64_t number = 0;
};

// A reply read in one pass: every element must be an object of scalars
// without a repeated name, else the reply is left to the JSON library.
class TDetailListPlainReader {
 public:
  explicit TDetailListPlainReader(const std::string& text) : json_(text) {}

  bool Read(std::string& items, int& count, std::vector<TUserDetail>& users) {
    const bool read = json_.ReadServiceReply(
        code_, result_, [&](std::string_view key, unsigned& seen) { return ResultMember(key, seen); });
    if (!read) return false;
    if (code_ != 1 || !result_ || elementCount_ < 1 || !array_) return true;
    if (!listed_.empty()) {
      if (!items.empty()) items += ",";
      items += listed_;
    }
    count += elements_;
    users.insert(users.end(), std::make_move_iterator(users_.begin()), std::make_move_iterator(users_.end()));
    return true;
  }

 private:
  // Members kept in "result", by bit.
  enum : unsigned { kCount = 1, kArray = 2 };

  bool ResultMember(std::string_view key, unsigned& seen) {
    if (key == "count") return TPlainJsonReader::First(seen, kCount) && json_.ReadNumber(2, elementCount_);
    if (key != "array") return json_.SkipValue(2);
    if (!TPlainJsonReader::First(seen, kArray)) return false;
    if (json_.Peek() != '[') return json_.SkipValue(2);
    array_ = true;
    return json_.ReadArray(2, [&]() { return Element(); });
  }

  // One element: its members, its styled text and its user.
  bool Element() {
    if (json_.Peek() != '{') return false;
    members_.clear();
    const bool read = json_.ReadObject(3, [&](std::string_view name, unsigned&) {
      TPlainMember& m = members_.emplace_back();
      m.name.assign(name);
      m.kind = json_.Peek();
      if (m.kind == '{' || m.kind == '[') return false;
      return json_.ReadValue(3, m.text, &m.number);
    });
    if (!read) return false;
    // The styled layout lists members by name.
    order_.clear();
    for (const TPlainMember& m : members_) order_.push_back(&m);
    std::sort(order_.begin(), order_.end(),
              [](const TPlainMember* a, const TPlainMember* b) { return a->name < b->name; });
    for (size_t i = 1; i < order_.size(); ++i) {
      if (order_[i]->name == order_[i - 1]->name) return false;
    }
    ++elements_;
    if (!listed_.empty()) listed_ += ",";
    AppendStyled();
    TUserDetail user;
    if (ReadUserDetail([this](const char* name) { return Text(name); }, user)) users_.push_back(std::move(user));
    return true;
  }

  std::string Text(std::string_view name) const {
    for (const TPlainMember& m : members_) {
      if (m.name == name) return m.text;
    }
    return std::string();
  }

  // The element as the styled writer lays out an object of scalars.
  void AppendStyled() {
    if (members_.empty()) {
      listed_ += "{}\n";
      return;
    }
    listed_ += '{';
    bool first = true;
    for (const TPlainMember* member : order_) {
      const TPlainMember& m = *member;
      listed_ += first ? "\n   " : ",\n   ";
      first = false;
      AppendQuotedJson(listed_, m.name, false);
      listed_ += " : ";
      switch (m.kind) {
        case '"':
          AppendQuotedJson(listed_, m.text, false);
          break;
        case 't':
          listed_ += "true";
          break;
        case 'f':
          listed_ += "false";
          break;
        case 'n':
          listed_ += "null";
          break;
        default:
          listed_ += std::to_string(m.number);
      }
    }
    listed_ += "\n}\n";
  }

  TPlainJsonReader json_;
  int code_ = 0;
  bool result_ = false;
  int elementCount_ = 0;
  bool array_ = false;
  int elements_ = 0;
  std::string listed_;
  std::vector<TPlainMember> members_;
  std::vector<const TPlainMember*> order_;
  std::vector<TUserDetail> users_;
};

}  // namespace

bool ReadPlainDetailListReply(const std::string& reply, std::string& items, int& count,
                              std::vector<TUserDetail>& users) {
  return TDetailListPlainReader(reply).Read(items, count, users);
}

std::vector<TUserDetail> ReadDetailListReply(const std::string& reply, std::string& items, int& count) {
  std::vector<TUserDetail> users;
  if (ReadPlainDetailListReply(reply, items, count, users)) return users;
  return ReadDetailListDocument(reply, items, count);
}

std::vector<TUserDetail> ReadDetailListDocument(const std::string& reply, std::string& items, int& count) {
  const Plugin json;
  Json::Value root = json.ParseJson(reply);
  if (!root.isObject() || json.GetJsonInt(root, "code") != 1) return {};
  Json::Value result = std::move(root["result"]);  // a page of users is large: moved, not copied
  if (json.GetJsonInt(result, "count") < 1) return {};  // so "result" is an object
  const Json::Value list = std::move(result["array"]);
  if (!list.isArray()) return {};
  TStyledJsonWriter writer;
  std::vector<TUserDetail> users;
  users.reserve(list.size());
  for (const Json::Value& element : list) {
    TUserDetail user;
    const bool storable = ReadUserDetail(element, user);
    ++count;
    if (!items.empty()) items += ",";
    writer.Append(element, items);
    if (storable) users.push_back(std::move(user));
  }
  return users;
}
