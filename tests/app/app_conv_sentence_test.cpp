// The sentences shown for group notifications and recalls: every kind of
// notification in English and Chinese, the recall sentences, the hint
// texts they are made of, and the kind a model remembers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <iterator>
#include <vector>

#include "conversations/msg_sentences.h"
#include "core/h_config.h"
#include "core/h_translator.h"
#include "support/conv_harness.h"
#include "support/qstring_print.h"

namespace {

// The words of a reader "me" whose contacts are Ann, Bob and Adm, and who
// gave the account "rem" a remark.
TSentenceWords Words() {
  // Words() is called anew for each sentence, and the order matters: spaced is a plain value read
  // while this function runs, whereas hint asks the translator each time a sentence needs a text.
  // A copy built before a language change would mix the new language's texts with the old
  // language's spacing.
  TSentenceWords words;
  words.hint = [](const QString& key) { return HTranslator::instance()->getString(key); };
  // Used where only an account is known, as in the recalls: "bob" gives "Bob". An account outside
  // the map, "rem" among them, gives an empty string, so a recall row with a new account needs an
  // entry here to show a name.
  words.nameOf = [](const QString& account) {
    static const QMap<QString, QString> names = {{"ann", "Ann"}, {"bob", "Bob"}, {"adm", "Adm"}, {"me", "Me"}};
    return names.value(account);
  };
  // Passes the notice's own nick through except for "rem". That is why the rows of kNotices read
  // the nick written in their JSON, even for "ann" or "bob", and why a notice from "rem" reads
  // "Remarked" whatever nick it carries.
  words.memberName = [](const QString& account, const QString& nick) {
    return account == "rem" ? QStringLiteral("Remarked") : nick;
  };
  // The sentence for someone recalling another person's message comes ready made from the
  // translator rather than from a hint key, so its wording is checked by the recall rows and not
  // by the hint table.
  words.revokerMsg = [](const QString& revoker, const QString& owner) {
    return HTranslator::instance()->revokerMsg(revoker, owner);
  };
  // Both fields hold the same account, so a notice with userid "me" and a recall with revoker "me"
  // both take the form that speaks to the reader as "You".
  words.reader = "me";
  words.me = "me";
  // English puts a space between the pieces and the Chinese languages put none: "Ann" and "Start a
  // group chat" give "Ann Start a group chat", while "Ann" and "发起了群聊" give "Ann发起了群聊".
  words.spaced = HTranslator::instance()->language() == HTranslator::EN_US;
  return words;
}

// Runs the two steps a real notice takes, parse and then wording. Text that is no JSON object
// still goes through both and ends as the "not available" sentence, so a case needs no valid JSON.
// The words are built here, after the test has chosen its language.
QString Sentence(const char* json) { return groupNotifySentence(parseGroupNotify(QString::fromUtf8(json)), Words()); }

// The tests share the translator and the config, which are single instances for the whole process.
// Each test therefore chooses its language through Use before it builds a sentence.
class SentenceTest : public testing::Test {
 protected:
  void SetUp() override { HConfig::instance()->setValue("LastloginAccount", "sentence-account"); }
  // The chosen language would outlast the test in the shared translator, so each test ends by
  // putting back Simplified Chinese, even after a failed assertion.
  void TearDown() override { HTranslator::instance()->setCurrentLanguage(HTranslator::ZH_CN); }
  void Use(HTranslator::HLanguage language) {
    HTranslator::instance()->setCurrentLanguage(language);
    // Confirms that the switch took effect, so a refused language shows up here and not as a long
    // list of wrong sentences. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(HTranslator::instance()->language(), language);
  }
};

// One notice with the sentence expected in each language. The texts are plain UTF-8 bytes, which
// is why the loops convert them with QString::fromUtf8 before comparing.
struct TSentenceCase {
  const char* json;
  const char* english;
  const char* chinese;
};

// Several rows carry more than one field to fix which one decides. In a "set" notice groupname
// beats topmsg, groupboard beats logo, and logo beats info. A topmsg that is present but empty
// means unpinned. In "groupban", banall beats banpic, and a null banurl counts as absent, so the
// picture ban is told. Numbers may come as strings: type "1" and count "4" work like 1 and 4.
// Kinds are case sensitive, so "Create" is unknown.
const std::vector<TSentenceCase> kNotices = {
    {R"({"notify":"create","nick":"Ann"})", "Ann Start a group chat", "Ann发起了群聊"},
    {R"({"notify":"set","nick":"Ann","groupname":"G2","topmsg":"x"})", "Ann Modify the group name to G2", "Ann修改群昵称为G2"},
    {R"({"notify":"set","nick":"Ann","userid":"bob","topmsg":"hi"})", "Ann fixed on top a message", "Ann置顶了一条消息"},
    {R"({"notify":"set","nick":"Ann","userid":"bob","topmsg":""})", "Ann canceled on top a message", "Ann取消置顶了一条消息"},
    {R"({"notify":"set","nick":"Me","userid":"me","topmsg":"hi"})", "You have fixed on top a message", "你置顶了一条消息"},
    {R"({"notify":"set","nick":"Me","userid":"me","topmsg":""})", "You have canceled on top a message", "你取消置顶了一条消息"},
    {R"({"notify":"set","nick":"Me","userid":"me","groupboard":"b","logo":"l"})", "You have changed the group notice", "你修改了群公告"},
    {R"({"notify":"set","nick":"Ann","userid":"ann","groupboard":"b"})", "Ann changed the group notice", "Ann修改了群公告"},
    {R"({"notify":"set","nick":"Me","userid":"me","logo":"l"})", "You have changed the group logo", "你修改了群头像"},
    {R"({"notify":"set","nick":"Ann","logo":"l","info":"i"})", "Ann changed the group logo", "Ann修改了群头像"},
    {R"({"notify":"set","nick":"Me","userid":"me","info":"i"})", "You have changed the group info", "你修改了群简介"},
    {R"({"notify":"set","nick":"Ann","info":"i"})", "Ann changed the group info", "Ann修改了群简介"},
    {R"({"notify":"set","type":0})",
     "The administrator has enabled the \"Allow anyone to enter the group\" mode, anyone can enter the group at will.",
     "管理员已启用“允许任何人进群”模式，任何人都可以随意进群"},
    {R"({"notify":"set","type":"1"})",
     "The administrator has enabled the \"Do not allow anyone to enter the group\" mode, which can only be invited by the administrator.",
     "管理员已启用“不允许任何人进群”模式，只能由管理员邀请入群"},
    {R"({"notify":"set","type":5})", "[Unknown type message]", "[未知类型消息]"},
    {R"({"notify":"set","nick":"Ann"})", "[Unknown type message]", "[未知类型消息]"},
    {R"({"notify":"join","userid":"me","groupname":"G1"})", "You joined G1 group", "你加入了G1群"},
    {R"({"notify":"join","userid":"ann","nick":"Ann","groupname":"G1"})", "Ann Join the group", "Ann加入该群"},
    {R"({"notify":"nick","nick":"Ann"})", "Ann Modify nickname", "Ann修改了昵称"},
    {R"({"notify":"leave","nick":"Ann"})", "Ann Left the group", "Ann离开了该群"},
    {R"({"notify":"destroy","nick":"Ann"})", "Ann Disbanded the group", "Ann解散了该群"},
    {R"({"notify":"code","nick":"Ann","code":"X1"})", "Ann group password has been updated,your friends can join group X1 Join group",
     "Ann更新了群口令，朋友可以通过X1加入该群"},
    {R"({"notify":"grantowner"})", "You have become the new founder", "你已成为新的创始人"},
    {R"({"notify":"changeowner","members":[{"nick":"Bo"},{"nick":"Cy"}]})", "Bo The owner has changed", "Bo已成为新创始人"},
    {R"({"notify":"changeowner","members":[]})", "The owner has changed", "已成为新创始人"},
    {R"({"notify":"grantadmin"})", "You become an administrator", "你成为了管理员"},
    {R"({"notify":"changeadmin"})", "Administrator has changed", "管理员已变更"},
    {R"({"notify":"grantmember"})", "You have become a member of the group", "你已成为群成员"},
    {R"({"notify":"changemember"})", "group member has changed", "成员已变更"},
    {R"({"notify":"banall"})", "From now on, no permission to speak", "已开启全员禁言"},
    {R"({"notify":"allowall"})", "From now on, you can talk", "已关闭全员禁言"},
    {R"({"notify":"ban","nick":"Ann"})", "You have been Ann not allowed to speak", "你已被Ann禁言"},
    {R"({"notify":"allow","nick":"Ann"})", "You have been Ann allow to speak", "你已被Ann解除禁言"},
    {R"({"notify":"banuser","nick":"Ann","members":"A,B","count":2})", "A,B has been Ann Not allowed to speak", "A,B已被Ann禁言"},
    {R"({"notify":"banuser","nick":"Ann","members":"A,B,C","count":3})", "A,B,C etc. 3 Member has been Ann Not allowed to speak",
     "A,B,C等3人已被Ann禁言"},
    {R"({"notify":"banuser","nick":"Ann","members":"A,B,C,D","count":"4"})",
     "A,B,C,D etc. 4 Member has been Ann Not allowed to speak", "A,B,C,D等4人已被Ann禁言"},
    {R"({"notify":"banuser","nick":"Ann","members":"A"})", "A has been Ann Not allowed to speak", "A已被Ann禁言"},
    {R"({"notify":"allowuser","nick":"Ann","members":"A,B","count":2})", "A,B has been Ann allowed to speak", "A,B已被Ann取消禁言"},
    {R"({"notify":"allowuser","nick":"Ann","members":"A,B,C","count":3})", "A,B,C etc. 3 Member has been Ann allowed to speak",
     "A,B,C等3人已被Ann取消禁言"},
    {R"({"notify":"add","nick":"Ann"})", "Ann invited you to join the group", "Ann邀请你加入该群"},
    {R"({"notify":"addeduser","nick":"Ann","userid":"ann","members":"A,B","count":2})", "Ann invited A,B to join the group",
     "Ann邀请A,B加入该群"},
    {R"({"notify":"addeduser","nick":"Ann","userid":"ann","members":"A,B,C","count":3})",
     "Ann invited A,B,C to join the group", "Ann邀请A,B,C加入该群"},
    {R"({"notify":"addeduser","nick":"Me","userid":"me","members":"A,B,C,D","count":4})",
     "You invited A,B,C,D etc. 4 people to join the group", "你邀请A,B,C,D等4人加入该群"},
    {R"({"notify":"removeuser","members":"A,B","count":2})", "A,B has been administrator removed from the group",
     "A,B已被管理员移除该群"},
    {R"({"notify":"removeuser","members":"A,B,C","count":3})",
     "A,B,C etc. 3 member has been administrator removed from the group", "A,B,C等3人已被管理员移除该群"},
    {R"({"notify":"invite","nick":"Ann"})", "", ""},
    {R"({"notify":"remove"})", "You have been administrator Removed the group", "你已被管理员移除了群组"},
    {R"({"notify":"addchild","childname":"Kids"})", "Subgroup Kids You can see all the information of the main group.",
     "子群Kids可以看到主群所有信息"},
    {R"({"notify":"groupban","nick":"Ann","banall":0})", "From now on, you can talk", "已关闭全员禁言"},
    {R"({"notify":"groupban","nick":"Ann","banall":1,"banpic":1})", "From now on, no permission to speak", "已开启全员禁言"},
    {R"({"notify":"groupban","nick":"Ann","banurl":1})", "Ann opened the whole staff to prohibit sending links.", "Ann开启了全员禁止发送链接"},
    {R"({"notify":"groupban","nick":"Ann","banurl":0})", "Ann closed the entire staff to prohibit sending links.", "Ann关闭了全员禁止发送链接"},
    {R"({"notify":"groupban","nick":"Ann","banurl":null,"banpic":1})", "Ann opened the whole staff to prohibit sending pictures.",
     "Ann开启了全员禁止发送图片"},
    {R"({"notify":"groupban","nick":"Ann","banpic":0})", "Ann closed the entire staff to prohibit sending pictures.",
     "Ann关闭了全员禁止发送图片"},
    {R"({"notify":"groupban","nick":"Ann","banscreenshot":"1"})", "Ann enable screenshot forbidden.", "Ann开启了全员截屏提示"},
    {R"({"notify":"groupban","nick":"Ann","banscreenshot":0})", "Ann disable screenshot forbidden.", "Ann关闭了全员截屏提示"},
    {R"({"notify":"groupban","nick":"Ann","banchat":1})", "Ann opened ban single chat", "Ann开启了全员禁止单聊"},
    {R"({"notify":"groupban","nick":"Ann","banchat":0})", "Ann closed ban single chat", "Ann关闭了全员禁止单聊"},
    {R"({"notify":"groupban","nick":"Ann"})", "", ""},
    {R"({"notify":"screenshot","nick":"Ann"})", "Ann using screenshots", "Ann使用了截屏"},
    {R"({"notify":"Create","nick":"Ann"})", "This type of is not available.", "不支持该类型"},
    {R"(not json)", "This type of is not available.", "不支持该类型"},
    {R"(["create"])", "This type of is not available.", "不支持该类型"},
};

// The rows also fix when a member list gets its total. Bans, lifted bans and removals add it from
// count 3: "A,B,C etc. 3 Member has been Ann Not allowed to speak". Invitations add it only from
// 4, so count 3 still reads "Ann invited A,B,C to join the group". Without a count the names stand
// alone.
TEST_F(SentenceTest, EveryNotificationKindReadsAsItsSentenceInEnglishAndChinese) {
  Use(HTranslator::EN_US);
  // EXPECT lets the loop go on after a mismatch, and the JSON is printed with it because the row
  // has no other name.
  for (const auto& row : kNotices) EXPECT_EQ(Sentence(row.json), QString::fromUtf8(row.english)) << row.json;
  Use(HTranslator::ZH_CN);
  for (const auto& row : kNotices) EXPECT_EQ(Sentence(row.json), QString::fromUtf8(row.chinese)) << row.json;
}

TEST_F(SentenceTest, TraditionalChineseHasNoHintsSoOnlyTheNamesRemain) {
  Use(HTranslator::ZH_TW);
  // The hint for "create" is empty in this language, so the nick is what is left of the sentence.
  EXPECT_EQ(Sentence(R"({"notify":"create","nick":"Ann"})"), "Ann");
  // Count 3 selects the long form, so the pieces are the members, an empty "etc.", the number 3,
  // an empty "has been", the nick and an empty ending: "A,B,C" + "3" + "Ann".
  EXPECT_EQ(Sentence(R"({"notify":"banuser","nick":"Ann","members":"A,B,C","count":3})"), "A,B,C3Ann");
  // The inviter comes before the invited here, the reverse of the ban above, and a count of 1 adds
  // no number: "Ann" + "A".
  EXPECT_EQ(Sentence(R"({"notify":"addeduser","nick":"Ann","members":"A","count":1})"), "AnnA");
  // An unknown kind is worded by a hint too, so it becomes an empty string here and does not
  // borrow the text of another language.
  EXPECT_EQ(Sentence(R"({"notify":"whatever"})"), "");
}

// The people named in a notice read as the reader knows them (here the
// remark "Remarked" of the account "rem"), whatever nick the notice carries;
// names whose accounts the notice does not list one by one stay as written.
TEST_F(SentenceTest, NoticesNameTheMembersAsTheReaderKnowsThem) {
  // recvusers is matched to members by position: "rem,c" beside "nick 1,nick 3" turns the first
  // name into "Remarked" and leaves "nick 3", since "c" has no remark. In the removal row one
  // account stands beside two names, so no pairing is possible and both stay as written. A new
  // owner is found by the id inside the members array instead.
  const TSentenceCase cases[] = {
      {R"({"notify":"leave","nick":"nick 10002","userid":"rem"})", "Remarked Left the group", "Remarked离开了该群"},
      {R"({"notify":"set","nick":"nick 10002","userid":"rem","groupname":"G2"})", "Remarked Modify the group name to G2",
       "Remarked修改群昵称为G2"},
      {R"({"notify":"addeduser","nick":"nick 10002","userid":"rem","members":"nick 1,nick 3","recvusers":"rem,c","count":2})",
       "Remarked invited Remarked,nick 3 to join the group", "Remarked邀请Remarked,nick 3加入该群"},
      {R"({"notify":"removeuser","members":"nick 1,nick 3","recvusers":"rem","count":2})",
       "nick 1,nick 3 has been administrator removed from the group", "nick 1,nick 3已被管理员移除该群"},
      {R"({"notify":"changeowner","members":[{"id":"rem","nick":"nick 10002"}]})", "Remarked The owner has changed",
       "Remarked已成为新创始人"},
      {R"({"notify":"groupban","nick":"nick 10002","userid":"rem","banpic":1})",
       "Remarked opened the whole staff to prohibit sending pictures.", "Remarked开启了全员禁止发送图片"},
  };
  Use(HTranslator::EN_US);
  for (const auto& row : cases) EXPECT_EQ(Sentence(row.json), QString::fromUtf8(row.english)) << row.json;
  Use(HTranslator::ZH_CN);
  for (const auto& row : cases) EXPECT_EQ(Sentence(row.json), QString::fromUtf8(row.chinese)) << row.json;
}

TEST_F(SentenceTest, RecallSentencesNameWhoRecalledWhose) {
  // With an empty revoker sendFlag decides: 1 reads "You" even though the message is from bob, 0
  // names the sender. With a revoker given the flag no longer matters: bob recalling his own
  // message reads "Bob" despite flag 1. A revoker who differs from the sender gets the sentence
  // naming both. The double spaces in "You  recalled" and "Adm recalled You  a message" are part
  // of the expected text.
  const struct {
    const char* revoker;
    const char* from;
    int sendFlag;
    const char* english;
    const char* chinese;
  } rows[] = {
      {"", "bob", 1, "You have recalled a message", "你撤回了一条消息"},
      {"", "bob", 0, "Bob've recalled a message", "Bob 撤回了一条消息"},
      {"me", "me", 0, "You have recalled a message", "你撤回了一条消息"},
      {"bob", "bob", 1, "Bob've recalled a message", "Bob 撤回了一条消息"},
      {"me", "bob", 0, "You  recalled Bob a message", "你撤回了Bob的一条消息"},
      {"adm", "me", 1, "Adm recalled You  a message", "Adm撤回了你的一条消息"},
      {"adm", "bob", 0, "Adm recalled Bob a message", "Adm撤回了Bob的一条消息"},
  };
  for (auto language : {HTranslator::EN_US, HTranslator::ZH_CN}) {
    // Must come before the loop, because Words() reads the language for its spacing at each call.
    Use(language);
    for (const auto& row : rows)
      EXPECT_EQ(revokeSentence(row.revoker, row.from, row.sendFlag, Words()),
                QString::fromUtf8(language == HTranslator::EN_US ? row.english : row.chinese))
          << row.revoker << " " << row.from;
  }
}

// Spaces inside the texts count. " fixed on top a message" brings its own leading space and "Start
// a group chat" has none, yet both sentences show a single space after the name. "'ve recalled a
// message" must join the name directly, giving "Bob've". Numbered keys are pieces of one sentence:
// hint_ygbjygz1 to 3 build the ban with a total, 4 and 5 the one without.
TEST_F(SentenceTest, TheHintTableHoldsEveryKeyTheSentencesUseWithItsTexts) {
  const struct {
    const char* key;
    const char* english;
    const char* chinese;
  } rows[] = {
    {"hint_cjqtz", "Start a group chat", "发起了群聊"},
    {"hint_qcsgxtz", "Modify the group name to", "修改群昵称为"},
    {"hint_nzdlytxx", "You have fixed on top a message", "你置顶了一条消息"},
    {"hint_zdlytxx", " fixed on top a message", "置顶了一条消息"},
    {"hint_nqxzdlytxx", "You have canceled on top a message", "你取消置顶了一条消息"},
    {"hint_qxzdlytxx", " canceled on top a message", "取消置顶了一条消息"},
    {"hint_nxglqgg", "You have changed the group notice", "你修改了群公告"},
    {"hint_xglqgg", " changed the group notice", "修改了群公告"},
    {"hint_nxglqtx", "You have changed the group logo", "你修改了群头像"},
    {"hint_xglqtx", " changed the group logo", "修改了群头像"},
    {"hint_nxglqjj", "You have changed the group info", "你修改了群简介"},
    {"hint_xglqjj", " changed the group info", "修改了群简介"},
    {"hint_yxrhrjq", "The administrator has enabled the \"Allow anyone to enter the group\" mode, anyone can enter the group at will.", "管理员已启用“允许任何人进群”模式，任何人都可以随意进群"},
    {"hint_byxrhrjq", "The administrator has enabled the \"Do not allow anyone to enter the group\" mode, which can only be invited by the administrator.", "管理员已启用“不允许任何人进群”模式，只能由管理员邀请入群"},
    {"hint_wzlxxx", "[Unknown type message]", "[未知类型消息]"},
    {"hint_rqtz1", "You joined", "你加入了"},
    {"hint_rqtz2", "group", "群"},
    {"hint_rqtz3", "Join the group", "加入该群"},
    {"hint_ncxgtz", "Modify nickname", "修改了昵称"},
    {"hint_lqtz", "Left the group", "离开了该群"},
    {"hint_qjstz", "Disbanded the group", "解散了该群"},
    {"hint_klbg1", "group password has been updated,your friends can join group", "更新了群口令，朋友可以通过"},
    {"hint_klbg2", "Join group", "加入该群"},
    {"hint_bfyqz", "You have become the new founder", "你已成为新的创始人"},
    {"hint_qzbg", "The owner has changed", "已成为新创始人"},
    {"hint_bfygly", "You become an administrator", "你成为了管理员"},
    {"hint_glygg", "Administrator has changed", "管理员已变更"},
    {"hint_bfycy", "You have become a member of the group", "你已成为群成员"},
    {"hint_cybg", "group member has changed", "成员已变更"},
    {"hint_qyjygz", "From now on, no permission to speak", "已开启全员禁言"},
    {"hint_qyjcjygz", "From now on, you can talk", "已关闭全员禁言"},
    {"hint_bjygz1", "You have been ", "你已被"},
    {"hint_bjygz2", " not allowed to speak", "禁言"},
    {"hint_jcjygz1", "You have been ", "你已被"},
    {"hint_jcjygz2", " allow to speak", "解除禁言"},
    {"hint_ygbjygz1", "etc.", "等"},
    {"hint_ygbjygz2", "Member has been", "人已被"},
    {"hint_ygbjygz3", "Not allowed to speak", "禁言"},
    {"hint_ygbjygz4", "has been", "已被"},
    {"hint_ygbjygz5", "Not allowed to speak", "禁言"},
    {"hint_yhjcjytz1", "etc.", "等"},
    {"hint_yhjcjytz2", "Member has been", "人已被"},
    {"hint_yhjcjytz3", "allowed to speak", "取消禁言"},
    {"hint_yhjcjytz4", "has been", "已被"},
    {"hint_yhjcjytz5", "allowed to speak", "取消禁言"},
    {"hint_bjrq", "invited you to join the group", "邀请你加入该群"},
    {"hint_cybsctz1", "etc.", "等"},
    {"hint_cybsctz2", "member has been", "人已被"},
    {"hint_cybsctz3", "removed from the group", "移除该群"},
    {"hint_cybsctz4", "has been", "已被"},
    {"hint_cybsctz5", "removed from the group", "移除该群"},
    {"hint_gly", " administrator ", "管理员"},
    {"hint_cybsc1", "You have been", "你已被"},
    {"hint_cybsc2", "Removed the group", "移除了群组"},
    {"hint_czzqtz1", "Subgroup", "子群"},
    {"hint_czzqtz2", "You can see all the information of the main group.", "可以看到主群所有信息"},
    {"hint_gblqyjzfslj", " closed the entire staff to prohibit sending links.", "关闭了全员禁止发送链接"},
    {"hint_kqlqyjzfslj", " opened the whole staff to prohibit sending links.", "开启了全员禁止发送链接"},
    {"hint_gblqyjzfstp", " closed the entire staff to prohibit sending pictures.", "关闭了全员禁止发送图片"},
    {"hint_kqlqyjzfstp", " opened the whole staff to prohibit sending pictures.", "开启了全员禁止发送图片"},
    {"hint_gblqyjzjp", " disable screenshot forbidden.", "关闭了全员截屏提示"},
    {"hint_kqlqyjzjp", " enable screenshot forbidden.", "开启了全员截屏提示"},
    {"hint_gblqyjzdl", "closed ban single chat", "关闭了全员禁止单聊"},
    {"hint_kqlqyjzdl", "opened ban single chat", "开启了全员禁止单聊"},
    {"hint_syljp", " using screenshots", "使用了截屏"},
    {"hint_bzcglx", "This type of is not available.", "不支持该类型"},
    {"hint_nchlytxx", "You have recalled a message", "你撤回了一条消息"},
    {"hint_chlytxx", "'ve recalled a message", " 撤回了一条消息"},
    {"hint_n", "You ", "你"},
    {"hint_yqrq1", "invited", "邀请"},
    {"hint_yqrq2", "etc.", "等"},
    {"hint_yqrq3", "people to join the group", "人加入该群"},
    {"hint_yqrq4", "to join the group", "加入该群"},
  };
  // Fixes the size of the table, so a row dropped by mistake fails the test instead of quietly
  // leaving its key unchecked. Adding or removing a row means changing this number as well.
  EXPECT_EQ(std::size(rows), 73u);
  Use(HTranslator::EN_US);
  for (const auto& row : rows) EXPECT_EQ(HTranslator::instance()->getString(row.key), QString::fromUtf8(row.english)) << row.key;
  Use(HTranslator::ZH_CN);
  for (const auto& row : rows) EXPECT_EQ(HTranslator::instance()->getString(row.key), QString::fromUtf8(row.chinese)) << row.key;
  Use(HTranslator::ZH_TW);
  // A key without a text in this language gives an empty string, neither the key itself nor
  // another language's text. The Traditional Chinese sentences above rest on this.
  for (const auto& row : rows) EXPECT_EQ(HTranslator::instance()->getString(row.key), "") << row.key;
}

TEST_F(SentenceTest, TheModelRemembersTheLastKindAndReadsItsOwnAccountAsTheReader) {
  Use(HTranslator::EN_US);
  TPageModel model;
  // The model takes the reader from this member, so it has to be set before the first notice. The
  // notice below has userid "me" and no nick, and reads "You" only because the two match.
  model.m_myAccount = "me";
  EXPECT_EQ(model.getGroupNotifyContent(R"({"notify":"set","userid":"me","logo":"x"})"), "You have changed the group logo");
  // The kind is kept as the raw notify value, not as the sentence, and each later notice replaces
  // it.
  EXPECT_EQ(model.sessionData()->m_sNotify, "set");
  EXPECT_EQ(model.getGroupNotifyContent(R"({"notify":"destroy","nick":"Ann"})"), "Ann Disbanded the group");
  EXPECT_EQ(model.sessionData()->m_sNotify, "destroy");
  // Text that does not parse clears the kind: it becomes empty and does not stay at "destroy" from
  // the notice before. Only this effect is checked, so the returned sentence is dropped.
  model.getGroupNotifyContent("{");
  EXPECT_EQ(model.sessionData()->m_sNotify, "");
  HConfig::instance()->setValue("MY_ACCOUNT", "me");
  // The same input as the first recall row: no revoker and send flag 1, so the sentence is the
  // reader's own recall although the message is from bob.
  EXPECT_EQ(model.getRevokeMsgRemarkString("", "bob", 1), "You have recalled a message");
}

}  // namespace
