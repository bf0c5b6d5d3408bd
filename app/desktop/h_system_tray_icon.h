// Stand-ins for the tray icon and its menu (QML module "HSystemTrayIcon"):
// the icon, the menu built from HAction children and separators, and their
// properties and signals, without a tray entry until the tray lands.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class HAction : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

 public:
  explicit HAction(QObject* parent = nullptr) : QObject(parent) {}
  QString text() const { return m_text; }
  void setText(const QString& text);

 signals:
  void textChanged();
  void triggered();

 private:
  QString m_text;
};

class HMenu : public QObject {
  Q_OBJECT

 public:
  explicit HMenu(QObject* parent = nullptr) : QObject(parent) {}
};

class HSystemTrayIcon : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)
  Q_PROPERTY(QUrl icon READ icon WRITE setIcon NOTIFY iconChanged)
  Q_PROPERTY(HMenu* menu READ menu WRITE setMenu NOTIFY menuChanged)

 public:
  explicit HSystemTrayIcon(QObject* parent = nullptr) : QObject(parent) {}

  QString toolTip() const { return m_toolTip; }
  void setToolTip(const QString& toolTip);
  QUrl icon() const { return m_icon; }
  void setIcon(const QUrl& icon);
  HMenu* menu() const { return m_menu; }
  void setMenu(HMenu* menu);

  Q_INVOKABLE void hideApp() {}
  Q_INVOKABLE void onExit() {}

 signals:
  void toolTipChanged();
  void iconChanged();
  void menuChanged();
  void trigger();

 private:
  QString m_toolTip;
  QUrl m_icon;
  HMenu* m_menu = nullptr;
};
