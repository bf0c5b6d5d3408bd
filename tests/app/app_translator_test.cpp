// The interface language: switching catalogues (compiled from qml/i18n,
// and Qt's own), the stored choice, the request codes and the hint texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "core/h_config.h"
#include "core/h_translator.h"
#include "support/qstring_print.h"

namespace {

// Switches the language of the one HTranslator the whole process shares and checks what follows
// from it: the signal, the property, the value stored in HConfig, the texts QCoreApplication looks
// up and the hint table. As that object outlives a test, the language one test leaves is where the
// next starts, so each test sets its own before it checks anything. A switch signals even when the
// language stays the same, which decides where the spies are made.
HTranslator* translator() { return HTranslator::instance(); }

TEST(Translator, SwitchingInstallsTheCatalogueAndStoresTheChoice) {
  const struct {
    HTranslator::HLanguage language;
    const char* code;
    const char* loginText;   // the login button's text, translated
    const char* dialogText;  // a text of Qt's own file dialog, translated by Qt's catalogue
  } rows[] = {
      {HTranslator::ZH_CN, "zh-CN", "登  录", "查找范围："},
      {HTranslator::EN_US, "en", "Login", "Look in:"},
      {HTranslator::ZH_TW, "zh-TW", "登  入", "尋找於："},
      {HTranslator::KO_KR, "kor", "로그인", "다음에서 찾기:"},
  };
  // The choice is stored in a group named after the last login account, so the account is set
  // before the first switch; the loop reads the value back from that group.
  HConfig::instance()->setValue("LastloginAccount", "translator-account");
  for (const auto& row : rows) {
    QSignalSpy changed(translator(), &HTranslator::currentLanguageChanged);
    translator()->setCurrentLanguage(row.language);
    EXPECT_EQ(changed.count(), 1) << row.code;
    EXPECT_EQ(translator()->language(), row.language);
    EXPECT_EQ(translator()->property("language").toInt(), static_cast<int>(row.language));
    EXPECT_EQ(translator()->currentLanguageString(), row.code);
    EXPECT_EQ(HConfig::instance()->valueInGroup("CurrentLanguage", "translator-account", QVariant()).toInt(),
              static_cast<int>(row.language));
    // A text without a translation comes back as its source. The zh-CN login text and the English
    // dialog text equal their sources, so it is the other rows that show a catalogue is installed.
    EXPECT_EQ(QCoreApplication::translate("HTr", "登  录"), QString::fromUtf8(row.loginText)) << row.code;
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(row.dialogText)) << row.code;
  }
  // Relies on KO_KR being the last row of the table above.
  QSignalSpy again(translator(), &HTranslator::currentLanguageChanged);
  translator()->setCurrentLanguage(HTranslator::KO_KR);
  EXPECT_EQ(again.count(), 1) << "the same language is switched to again";
  EXPECT_EQ(HTranslator::settingsKey(), "CurrentLanguage");
}

TEST(Translator, ALanguageOutsideTheTableChangesNothing) {
  translator()->setCurrentLanguage(HTranslator::EN_US);
  // Made after the switch to EN_US, whose own signal would otherwise be counted.
  QSignalSpy changed(translator(), &HTranslator::currentLanguageChanged);
  translator()->setCurrentLanguage(static_cast<HTranslator::HLanguage>(7));
  translator()->setCurrentLanguage(static_cast<HTranslator::HLanguage>(-1));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(translator()->language(), HTranslator::EN_US);
  EXPECT_EQ(translator()->property("i18n").toString(), "");
}

TEST(Translator, HintsComeFromTheCurrentLanguagesTable) {
  translator()->setCurrentLanguage(HTranslator::EN_US);
  EXPECT_EQ(translator()->getString("hint_wzlxxx"), "[Unknown type message]");
  // Some hints begin or end with a blank, which the table must keep; a trimmed text fails here.
  EXPECT_EQ(translator()->getString("hint_bjygz1"), "You have been ") << "trailing blank kept";
  EXPECT_EQ(translator()->getString("hint_gly"), " administrator ");
  EXPECT_EQ(translator()->getString("hint_byxrhrjq"),
            "The administrator has enabled the \"Do not allow anyone to enter the group\" mode, which can only be "
            "invited by the administrator.");
  EXPECT_EQ(translator()->revokerMsg("Ann", "Bob"), "Ann recalled Bob a message");

  translator()->setCurrentLanguage(HTranslator::ZH_CN);
  EXPECT_EQ(translator()->getString("hint_wzlxxx"), QString::fromUtf8("[未知类型消息]"));
  EXPECT_EQ(translator()->getString("hint_chlytxx"), QString::fromUtf8(" 撤回了一条消息")) << "leading blank kept";
  EXPECT_EQ(translator()->getString("hint_yxrhrjq"),
            QString::fromUtf8("管理员已启用“允许任何人进群”模式，任何人都可以随意进群"));
  EXPECT_EQ(translator()->revokerMsg("Ann", "Bob"), QString::fromUtf8("Ann撤回了Bob的一条消息"));

  translator()->setCurrentLanguage(HTranslator::ZH_TW);
  // An empty table gives empty hints with no fallback to another language, while revokerMsg still
  // answers with the English sentence.
  EXPECT_EQ(translator()->getString("hint_wzlxxx"), "") << "the table of this language is empty";
  EXPECT_EQ(translator()->revokerMsg("Ann", "Bob"), "Ann recalled Bob a message");

  for (auto language : {HTranslator::EN_US, HTranslator::ZH_CN, HTranslator::ZH_TW, HTranslator::KO_KR}) {
    translator()->setCurrentLanguage(language);
    EXPECT_EQ(translator()->getString("hint_not_there"), "") << language;
    // Keys are case-sensitive: the lower-case form of this key has a text in English and zh-CN,
    // yet this one finds nothing.
    EXPECT_EQ(translator()->getString("HINT_WZLXXX"), "") << language;
  }
}

}  // namespace
