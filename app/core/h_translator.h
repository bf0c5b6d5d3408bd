// The interface language: switches the Qt catalogue the QML texts are
// translated with, and Qt's own for its dialogs, tells QML when it changed,
// gives requests their language code, and supplies the hint texts native
// code composes. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

template <class T>
class HSingleton;
class HTranslatorPrivate;

class HTranslator : public QObject {
  Q_OBJECT
  // Always empty: QML appends it to translated texts so they re-evaluate on
  // a switch.
  Q_PROPERTY(QString i18n READ i18n NOTIFY currentLanguageChanged)
  Q_PROPERTY(HLanguage language READ language NOTIFY currentLanguageChanged)

 public:
  enum HLanguage { EN_US = 0, ZH_CN = 1, ZH_TW = 2, KO_KR = 3 };
  Q_ENUM(HLanguage)

  static HTranslator* instance();
  ~HTranslator() override;

  // Loads and installs the language's catalogue from ":/i18n", stores the
  // language under "CurrentLanguage" and emits currentLanguageChanged. A
  // value outside 0-3, or a catalogue that does not load, changes nothing.
  Q_INVOKABLE void setCurrentLanguage(HLanguage language);

  QString i18n() const { return QString(); }
  HLanguage language() const;
  // "en", "zh-CN", "zh-TW" or "kor".
  QString currentLanguageString() const;
  // The hint text of the current language; "" when its table lacks the key.
  QString getString(const QString& key) const;
  // The line shown when someone recalls another person's message.
  QString revokerMsg(const QString& revoker, const QString& owner) const;
  static QString settingsKey();

 signals:
  void currentLanguageChanged();

 private:
  friend class HSingleton<HTranslator>;
  HTranslator();

  std::unique_ptr<HTranslatorPrivate> d;
};
