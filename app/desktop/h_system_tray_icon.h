// The program's icon in the system tray for QML (module "HSystemTrayIcon"):
// HSystemTrayIcon (icon, tooltip, balloons, blinking on new messages, quit),
// HMenu (its context menu, built from the child items) and HAction (one
// entry whose icon is a URL). GUI thread only; a QApplication is needed for
// the menu widget.
#pragma once

#include <QAction>
#include <QMenu>
#include <QQuickItem>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <memory>

class HAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(QUrl icon READ iconUrl WRITE setIcon NOTIFY iconChanged)

 public:
  explicit HAction(QObject* parent = nullptr);
  QUrl iconUrl() const { return m_icon; }

 public slots:
  void setIcon(const QUrl& value);

 signals:
  void iconChanged();

 private:
  QUrl m_icon;
};

class HMenu : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(int width READ menuWidth WRITE setWidth NOTIFY widthChanged)
  Q_PROPERTY(int height READ menuHeight WRITE setHeight NOTIFY heightChanged)

 public:
  explicit HMenu(QQuickItem* parent = nullptr);
  ~HMenu() override;

  // The menu widget, owned by the item.
  QMenu* menu() const { return m_menu.get(); }
  int menuWidth() const;
  int menuHeight() const;

 signals:
  void widthChanged();
  void heightChanged();

 public slots:
  void setWidth(int value);
  void setHeight(int value);
  void addSeparator();
  void addAction(HAction* action);
  void addMenu(HMenu* menu);

 protected:
  // Appends the child actions, separators and sub-menus in their order
  // (known by type, so an objectName given in QML changes nothing).
  void componentComplete() override;

 private:
  std::unique_ptr<QMenu> m_menu;
};

class HSystemTrayIcon : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QUrl icon READ icon WRITE setIcon NOTIFY iconChanged)
  Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)
  Q_PROPERTY(HMenu* menu READ menu WRITE setMenu NOTIFY menuChanged)

 public:
  explicit HSystemTrayIcon(QQuickItem* parent = nullptr);

  QUrl icon() const { return m_icon; }
  QString toolTip() const { return m_toolTip; }
  HMenu* menu() const { return m_menu; }
  // The platform tray icon, for tests that look at what it shows.
  QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
  bool blinking() const { return m_blinkTimer->isActive(); }
  // Resource path of the icon the tray shows while blinking.
  static QString currentBlinkIcon();

 signals:
  void trigger();
  void iconChanged();
  void toolTipChanged();
  void menuChanged();

 public slots:
  void setIcon(const QUrl& value);
  void setToolTip(const QString& value);
  void setMenu(HMenu* value);
  void onVisibleChanged();
  void onActivated(QSystemTrayIcon::ActivationReason reason);
  void onExit();
  void showMessage(const QString& title, const QString& message, int duration = 2000, int messageIcon = 0);
  void showAtMessage(const QString& title, const QString& message, const QString& account, int duration = 2000,
                     int messageIcon = 0);
  void hideApp();

 private slots:
  void messagesReceivedAlert();
  void flashing();
  void messagesReceivedAlertMac();
  void afterMessageClicked();

 private:
  QSystemTrayIcon* m_trayIcon;
  QTimer* m_blinkTimer;
  HMenu* m_menu = nullptr;
  QString m_toolTip;
  QUrl m_icon;
};
