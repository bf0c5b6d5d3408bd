/*
 * Keeps the language in force in one process-wide variable, which also serves as the index into
 * the language table and the hint tables. A switch goes through setCurrentLanguage: the app's
 * catalogue is loaded first, then Qt's own is exchanged, and only after that is the new language
 * recorded, stored in the config and announced by the signal. Hint texts take another path and
 * never touch QTranslator: the constructor copies them from a static table into hashes, from which
 * getString reads.
 */
#include "core/h_translator.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/app_log.h"
#include "core/h_config.h"
#include "core/singletons.h"

namespace {

// Shared by setCurrentLanguage, which writes the value, and settingsKey, which hands the key to
// other code, so both name the same entry.
const QString kCurrentLanguageKey = QStringLiteral("CurrentLanguage");

// The language in force, process-wide: Chinese until the first switch.
HTranslator::HLanguage g_language = HTranslator::ZH_CN;

// qt: Qt's own catalogue of the language (its dialogs' and menus' texts),
// read from Qt's translations folder; none for English, Qt's own language.
struct TLanguageRow {
  const char* catalogue;
  const char* code;
  const char* qt;
};
// Indexed directly by HLanguage, without a search, so the rows must keep the enum's order: KO_KR
// is 3 and has to be the fourth row, whose code is "kor".
const TLanguageRow kLanguages[] = {
    {"VordaChat_en_us.qm", "en", nullptr},
    {"VordaChat_zh_cn.qm", "zh-CN", "qt_zh_CN"},
    {"VordaChat_zh_tw.qm", "zh-TW", "qt_zh_TW"},
    {"VordaChat_ko_kr.qm", "kor", "qt_ko"},
};

// The hint keys with their English and Chinese texts, blanks and quotation
// marks included: callers join them with names.
struct THintRow {
  const char* key;
  const char* english;
  const char* chinese;
};
const THintRow kHints[] = {
      {"hint_cjqtz", "Start a group chat", "发起了群聊"},
      {"hint_qcsgxtz", "Modify the group name to", "修改群昵称为"},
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
      {"hint_gblqyjzdl", "closed ban single chat", "关闭了全员禁止单聊"},
      {"hint_kqlqyjzdl", "opened ban single chat", "开启了全员禁止单聊"},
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
      {"hint_yhbjrq1", "etc.", "等"},
      {"hint_yhbjrq2", "member", "人已被"},
      {"hint_yhbjrq3", "Join the group", "加入群"},
      {"hint_yhbjrq4", "has been", "已被"},
      {"hint_yhbjrq5", "Join the group", "加入群"},
      {"hint_yqrq1", "invited", "邀请"},
      {"hint_yqrq2", "etc.", "等"},
      {"hint_yqrq3", "people to join the group", "人加入该群"},
      {"hint_yqrq4", "to join the group", "加入该群"},
      {"hint_cybsctz1", "etc.", "等"},
      {"hint_cybsctz2", "member has been", "人已被"},
      {"hint_cybsctz3", "removed from the group", "移除该群"},
      {"hint_cybsctz4", "has been", "已被"},
      {"hint_cybsctz5", "removed from the group", "移除该群"},
      {"hint_cybsc1", "You have been", "你已被"},
      {"hint_cybsc2", "Removed the group", "移除了群组"},
      {"hint_cybsc3", "This type of notification is not available.", "不支持该类型通知"},
      {"hint_bzcglx", "This type of is not available.", "不支持该类型"},
      {"hint_sdhbqzsjsck", "[Vorda Chat red envelope]", "[VordaChat红包]"},
      {"hint_wzlxxx", "[Unknown type message]", "[未知类型消息]"},
      {"hint_czzqtz1", "Subgroup", "子群"},
      {"hint_czzqtz2", "You can see all the information of the main group.", "可以看到主群所有信息"},
      {"hint_gblqyjzfslj", " closed the entire staff to prohibit sending links.", "关闭了全员禁止发送链接"},
      {"hint_kqlqyjzfslj", " opened the whole staff to prohibit sending links.", "开启了全员禁止发送链接"},
      {"hint_gblqyjzfstp", " closed the entire staff to prohibit sending pictures.", "关闭了全员禁止发送图片"},
      {"hint_kqlqyjzfstp", " opened the whole staff to prohibit sending pictures.", "开启了全员禁止发送图片"},
      {"hint_gblqyjzjp", " disable screenshot forbidden.", "关闭了全员截屏提示"},
      {"hint_kqlqyjzjp", " enable screenshot forbidden.", "开启了全员截屏提示"},
      {"hint_syljp", " using screenshots", "使用了截屏"},
      {"hint_chlytxx", "'ve recalled a message", " 撤回了一条消息"},
      {"hint_nchlytxx", "You have recalled a message", "你撤回了一条消息"},
      {"hint_n", "You ", "你"},
      {"hint_zdlytxx", " fixed on top a message", "置顶了一条消息"},
      {"hint_nzdlytxx", "You have fixed on top a message", "你置顶了一条消息"},
      {"hint_qxzdlytxx", " canceled on top a message", "取消置顶了一条消息"},
      {"hint_nqxzdlytxx", "You have canceled on top a message", "你取消置顶了一条消息"},
      {"hint_xglqgg", " changed the group notice", "修改了群公告"},
      {"hint_nxglqgg", "You have changed the group notice", "你修改了群公告"},
      {"hint_xglqtx", " changed the group logo", "修改了群头像"},
      {"hint_nxglqtx", "You have changed the group logo", "你修改了群头像"},
      {"hint_xglqjj", " changed the group info", "修改了群简介"},
      {"hint_nxglqjj", "You have changed the group info", "你修改了群简介"},
      {"hint_byxrhrjq", "The administrator has enabled the \"Do not allow anyone to enter the group\" mode, which can only be invited by the administrator.", "管理员已启用“不允许任何人进群”模式，只能由管理员邀请入群"},
      {"hint_yxrhrjq", "The administrator has enabled the \"Allow anyone to enter the group\" mode, anyone can enter the group at will.", "管理员已启用“允许任何人进群”模式，任何人都可以随意进群"},
      {"hint_sdxx", "[Flash Exchange]", "[闪兑]"},
      {"hint_gly", " administrator ", "管理员"},
};

// One translator for every switch; it stays installed until the process ends.
QTranslator& Catalogue() {
  // Allocated once and never deleted, so no static destructor touches it at exit, when the
  // application object may already be gone.
  static QTranslator* const translator = new QTranslator;
  return *translator;
}

// Qt's catalogue of the language in force, installed while it has one.
void SwitchQtCatalogue(const char* name) {
  static QTranslator* const translator = new QTranslator;
  // Taken out before anything is loaded, so that a language without a Qt catalogue, or one whose
  // file does not load, falls back to Qt's built-in texts instead of keeping those of the previous
  // language. On the first call nothing is installed yet and the removal has no effect.
  QCoreApplication::removeTranslator(translator);
  if (!name) return;
  if (translator->load(QString::fromLatin1(name), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    VLOG << "no Qt catalogue" << name;
}

}  // namespace

// The catalogues are resources of this static library: they register only
// when asked (outside any namespace).
static void InitCatalogues() { Q_INIT_RESOURCE(i18n); }

// Indexed by HLanguage like kLanguages, so a fifth language needs a larger array here as well as
// another row there.
class HTranslatorPrivate {
 public:
  // By language; the Taiwanese and Korean tables stay empty.
  QHash<QString, QString> hints[4];
};

HTranslator* HTranslator::instance() { return HSingleton<HTranslator>::instance(); }

HTranslator::HTranslator() : QObject(nullptr), d(std::make_unique<HTranslatorPrivate>()) {
  // Inserting replaces an existing entry, so if a key stood twice in kHints the later row would
  // win. The texts hold Chinese characters and must be read as UTF-8.
  for (const THintRow& row : kHints) {
    d->hints[EN_US].insert(QString::fromUtf8(row.key), QString::fromUtf8(row.english));
    d->hints[ZH_CN].insert(QString::fromUtf8(row.key), QString::fromUtf8(row.chinese));
  }
  // Has to happen before the first load from ":/i18n"; setCurrentLanguage needs an instance, so
  // doing it in the constructor is early enough.
  InitCatalogues();
  Catalogue();
}

HTranslator::~HTranslator() = default;

// The requested language is not compared with the current one: g_language starts as ZH_CN while no
// catalogue is loaded, so a first call with ZH_CN still has to do all the work. Choosing the same
// language again therefore reloads, stores and emits once more.
void HTranslator::setCurrentLanguage(HLanguage language) {
  // The value becomes an array index in the next step; 4, for example, would read past the last
  // row.
  if (language < EN_US || language > KO_KR) return;
  const QString file = QString::fromLatin1(kLanguages[language].catalogue);
  // Comes before the other steps because a failed load must leave the recorded language, the
  // stored setting and Qt's own catalogue alone and emit nothing.
  if (!Catalogue().load(file, QStringLiteral(":/i18n"), QStringLiteral(""), QStringLiteral(""))) return;
  VLOG << file;
  SwitchQtCatalogue(kLanguages[language].qt);
  // Installed after Qt's catalogue because Qt searches the most recently installed translator
  // first, so the app's text wins where both translate the same one.
  QCoreApplication::installTranslator(&Catalogue());
  // Must be set before the signal, as QML bindings read language again as soon as it is emitted.
  g_language = language;
  HConfig::instance()->setValue(kCurrentLanguageKey, static_cast<int>(language));
  emit currentLanguageChanged();
}

HTranslator::HLanguage HTranslator::language() const { return g_language; }

QString HTranslator::currentLanguageString() const {
  // Needs no range check: g_language starts as ZH_CN and changes only in setCurrentLanguage,
  // behind the check there.
  const QString code = QString::fromLatin1(kLanguages[g_language].code);
  VLOG << code;
  return code;
}

QString HTranslator::getString(const QString& key) const {
  // There is no fallback to another language: "hint_n" gives "You " in EN_US and "你" in ZH_CN, but
  // an empty string in ZH_TW and KO_KR, whose tables the constructor does not fill. An unknown key
  // also gives an empty string and adds no entry.
  const QString text = d->hints[g_language].value(key);
  VLOG << text;
  return text;
}

QString HTranslator::revokerMsg(const QString& revoker, const QString& owner) const {
  // Only ZH_CN has its own wording; the other three languages share the English one. With revoker
  // "A" and owner "B" the results are "A撤回了B的一条消息" and "A recalled B a message". Both names go in
  // unchanged, so an empty one simply leaves a gap.
  const QString text = g_language == ZH_CN ? revoker + QString::fromUtf8("撤回了") + owner + QString::fromUtf8("的一条消息")
                                           : revoker + " recalled " + owner + " a message";
  VLOG << text;
  return text;
}

QString HTranslator::settingsKey() { return kCurrentLanguageKey; }
