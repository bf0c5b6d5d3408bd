// Facade methods for identifiers, signatures, request URLs, JSON arguments,
// the string cipher, pinyin and the account folders.
#include "api/api_interface.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "base/app_cfg.h"
#include "base/data_path.h"
#include "base/hashes.h"
#include "base/json_util.h"
#include "base/pinyin.h"
#include "base/string_cipher.h"
#include "base/trans_id.h"
#include "net/http_task_manager.h"

namespace {

// Shared by Md5Encode and CreateLocationFinger.
thread_local std::string t_md5Buffer;

// Turns a null folder into the empty text, so the getters below give the host a readable pointer.
// A path that is there goes back as the same pointer, not pooled, so its lifetime is up to
// LocalDataPathMgr.
const char* FolderText(const char* path) { return path ? path : EmptyText(); }

}  // namespace

const char* TAPIInterface::NewTransID(const char* seed) {
  // A buffer per thread keeps the returned pointer readable after the return. The next call on the
  // same thread reuses it, so copy the id before asking for another.
  thread_local std::string buffer;
  return KeepText(buffer, MakeTransID(ArgText(seed)));
}

const char* TAPIInterface::EncodePassword(const char* a, const char* b, int kind) {
  // Only the engine's presence is tested: MakeSign is called on the class, not on the engine
  // found.
  if (!GetAPIEngine()) return EmptyText();
  return PoolText(TAPIEngine::MakeSign(ArgText(a), ArgText(b), kind));
}

const char* TAPIInterface::Md5Encode(const char* text) {
  return KeepText(t_md5Buffer, Md5HexString(ArgText(text)));
}

const char* TAPIInterface::CreateLocationFinger(const char* a, const char* b, const char* c) {
  // The texts are joined in the order a, b, c before the fixed ending and hashed as one, so a
  // change to the order or the ending changes the result for the same input. Copy it before
  // calling this or Md5Encode again on the thread.
  return KeepText(t_md5Buffer, Md5HexString(ArgText(a) + ArgText(b) + ArgText(c) + "58304kqwmzprtvbn7304192660751"));
}

const char* TAPIInterface::CreateRequestURL(const char* path, const char* kind) {
  thread_local std::string buffer;
  TEngineUse engine;
  if (!engine) return EmptyText();
  return KeepText(buffer, THttpTaskManager::BuildServiceURL(ArgText(path), ArgText(kind)));
}

const char* TAPIInterface::CreateAccountRequestURL(const char* path, const char* account, const char* kind) {
  thread_local std::string buffer;
  TEngineUse engine;
  if (!engine) return EmptyText();
  return KeepText(buffer, THttpTaskManager::BuildAccountURL(ArgText(path), ArgText(account), ArgText(kind)));
}

// Makes one item, not a whole object. Items are joined by plain concatenation and closed by
// ArgumentToJson; an item made by EncodeIntArgument("n", 5) is then read back with
// DecodeIntArgument(json, "n").
const char* TAPIInterface::EncodeArgument(const char* key, const char* value) {
  return PoolText(MakeJsonStringItem(ArgText(key), ArgText(value)));
}

const char* TAPIInterface::EncodeIntArgument(const char* key, int value) {
  return PoolText(MakeJsonIntItem(ArgText(key), value));
}

const char* TAPIInterface::ArgumentToJson(const char* items) { return PoolText(WrapJsonObject(ArgText(items))); }

const char* TAPIInterface::DecodeArgument(const char* json, const char* key) {
  TJsonArgs args;
  // Each call parses the text anew and ignores Parse's outcome, so for a text that does not parse
  // the caller gets whatever GetString answers, with no separate error.
  args.Parse(ArgText(json));
  return PoolText(args.GetString(ArgText(key)));
}

int TAPIInterface::DecodeIntArgument(const char* json, const char* key) {
  TJsonArgs args;
  args.Parse(ArgText(json));
  return args.GetInt(ArgText(key));
}

const char* TAPIInterface::EncryptString(const char* text) { return PoolText(EncryptText(ArgText(text))); }

const char* TAPIInterface::DecryptString(const char* text, int mode) {
  // Mode 2 alone selects DecryptText; 0, 1, 3 and every other number go to AesDecryptBase64.
  return PoolText(mode == 2 ? DecryptText(ArgText(text)) : AesDecryptBase64(ArgText(text)));
}

// Pooled rather than a fresh buffer per call, so repeated reads of the
// configuration do not leak.
const char* TAPIInterface::GetAppCfgString(const char* value) {
  if (!GetAPIEngine()) return EmptyText();
  return PoolText(DecryptAppCfgValue(value ? value : ""));
}

// A std::string does not carry its encoding, so the caller must pick: this one reads GBK,
// EncodeChineseConvertPy reads UTF-8. A common Chinese character is two bytes in the first and
// three in the second.
int TAPIInterface::ChineseConvertPy(const std::string& text, std::string& out, const std::string& separator) {
  return GbkToPinyin(text, out, separator);
}
int TAPIInterface::EncodeChineseConvertPy(const std::string& text, std::string& out, const std::string& separator) {
  return Utf8ToPinyin(text, out, separator);
}
int TAPIInterface::getFullFight(const std::string& text, std::string& out) { return PinyinFull(text, out); }
int TAPIInterface::getPinyingLetters(const std::string& text, std::string& out) { return PinyinSyllables(text, out); }
int TAPIInterface::getAbbreviation(const std::string& text, std::string& out) { return PinyinInitials(text, out); }
bool TAPIInterface::containFirstLetters(const std::string& name, const std::string& search) {
  return MatchPinyinInitials(name, search);
}
bool TAPIInterface::containLetters(const std::string& name, const std::string& search) {
  return PinyinLacksText(name, search);
}
bool TAPIInterface::containWithPinyin(const std::string& name, const std::string& search) {
  return PinyinSyllableContains(name, search);
}
bool TAPIInterface::startWithPinyin(const std::string& name, const std::string& search) {
  return PinyinStartsWith(name, search);
}

const char* TAPIInterface::getUserDataPath() { return FolderText(LocalDataPathMgr::instance().getUserDataPath()); }
const char* TAPIInterface::getPicDataPath() { return FolderText(LocalDataPathMgr::instance().getPicDataPath()); }
const char* TAPIInterface::getAudioPath() { return FolderText(LocalDataPathMgr::instance().getAudioPath()); }
const char* TAPIInterface::getDocumentPath() { return FolderText(LocalDataPathMgr::instance().getDocumentPath()); }
const char* TAPIInterface::getVideoPath() { return FolderText(LocalDataPathMgr::instance().getVideoPath()); }
const char* TAPIInterface::getMomentsPath() { return FolderText(LocalDataPathMgr::instance().getMomentsPath()); }
// The setters hand the pointer on unchanged: null is not turned into the empty text on this side.
void TAPIInterface::setUserDataPath(const char* path) { LocalDataPathMgr::instance().setUserDataPath(path); }
void TAPIInterface::setPicDataPath(const char* path) { LocalDataPathMgr::instance().setPicDataPath(path); }
void TAPIInterface::setAudioPath(const char* path) { LocalDataPathMgr::instance().setAudioPath(path); }
void TAPIInterface::setDocumentPath(const char* path) { LocalDataPathMgr::instance().setDocumentPath(path); }
void TAPIInterface::setVideoPath(const char* path) { LocalDataPathMgr::instance().setVideoPath(path); }
