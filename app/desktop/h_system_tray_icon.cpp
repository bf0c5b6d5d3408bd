#include "desktop/h_system_tray_icon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QHash>

#include "core/app_log.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_separator.h"

namespace {

const QString kNormalIcon = QStringLiteral(":/vorda_chat.ico");
const QString kBlankIcon = QStringLiteral(":/images/vorda_chat_transparent.ico");

struct TrayTexts {
  QString blinkIcon = kNormalIcon;
  QString mentionAccount;
};

TrayTexts& texts() {
  static TrayTexts shared;
  return shared;
}

// A URL as an icon: its local file, else its text with a leading "qrc"
// dropped (a resource path).
QIcon iconFromUrl(const QUrl& url) {
  QString path = url.toLocalFile();
  if (path.isEmpty()) path = url.toString();
  if (path.startsWith("qrc")) path.remove(0, 3);
  return QIcon(path);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Qt sends the tray's messages to the desktop's notification server when a
// StatusNotifierHost was registered as the first icon was made (it asks
// once per process); otherwise it draws a plain-text balloon itself.
bool messagesGoToNotificationServer() {
  static const bool overBus = [] {
    QDBusMessage ask = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                      "org.freedesktop.DBus.Properties", "Get");
    ask << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 1000);
    return reply.isValid() && reply.value().variant().toBool();
  }();
  return overBus;
}

// Whether the notification server now on the bus lays the body out as
// markup ("body-markup"); asked once per server.
bool notificationServerReadsMarkup() {
  static QHash<QString, bool> readsMarkup;  // by the server's unique name
  const QString service = QStringLiteral("org.freedesktop.Notifications");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.interface()) return false;
  const QString owner = bus.interface()->serviceOwner(service);
  if (owner.isEmpty()) return false;
  auto known = readsMarkup.constFind(owner);
  if (known != readsMarkup.constEnd()) return *known;
  const QDBusMessage ask =
      QDBusMessage::createMethodCall(owner, "/org/freedesktop/Notifications", service, "GetCapabilities");
  const QDBusReply<QStringList> reply = bus.call(ask, QDBus::Block, 1000);
  const bool markup = reply.isValid() && reply.value().contains("body-markup");
  readsMarkup.insert(owner, markup);
  return markup;
}
#endif

// The body as the desktop will show it: a server that reads markup would
// draw a peer's "<a>" or "<img>" (and fetch its picture), so there the three
// markup characters are written as entities.
QString notificationBody(const QString& message) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (messagesGoToNotificationServer() && notificationServerReadsMarkup()) {
    QString escaped = message;
    return escaped.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
  }
#endif
  return message;
}

}  // namespace

HAction::HAction(QObject* parent) : QAction(parent) { setObjectName("HAction"); }

void HAction::setIcon(const QUrl& value) {
  if (value == m_icon) return;
  QAction::setIcon(iconFromUrl(value));
  m_icon = value;
  emit iconChanged();
}

HMenu::HMenu(QQuickItem* parent) : QQuickItem(parent), m_menu(new QMenu) {
  setObjectName("HMenu");
  m_menu->setStyleSheet("QMenu::item{color: rgb(51, 51, 51);}");
}

// Qt frees the platform's entry of an action (a desktop's D-Bus menu item)
// only when the action leaves the menu, not when the menu goes: empty it
// first.
HMenu::~HMenu() { m_menu->clear(); }

int HMenu::menuWidth() const { return m_menu->width(); }

int HMenu::menuHeight() const { return m_menu->height(); }

void HMenu::setWidth(int value) {
  if (value == m_menu->width()) return;
  m_menu->setFixedWidth(value);
  emit widthChanged();
}

void HMenu::setHeight(int value) {
  if (value == m_menu->height()) return;
  m_menu->setFixedHeight(value);
  emit heightChanged();
}

void HMenu::addSeparator() { m_menu->addSeparator(); }

void HMenu::addAction(HAction* action) { m_menu->addAction(action); }

void HMenu::addMenu(HMenu* menu) { m_menu->addMenu(menu->menu()); }

void HMenu::componentComplete() {
  QQuickItem::componentComplete();
  for (QObject* child : children()) {
    if (auto* action = qobject_cast<HAction*>(child))
      addAction(action);
    else if (qobject_cast<HSeparator*>(child))
      addSeparator();
    else if (auto* menu = qobject_cast<HMenu*>(child))
      addMenu(menu);
  }
}

HSystemTrayIcon::HSystemTrayIcon(QQuickItem* parent)
    : QQuickItem(parent), m_trayIcon(new QSystemTrayIcon(this)), m_blinkTimer(new QTimer(this)) {
  connect(m_trayIcon, &QSystemTrayIcon::activated, this, &HSystemTrayIcon::onActivated);
  connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, &HSystemTrayIcon::afterMessageClicked);
  connect(this, &QQuickItem::visibleChanged, this, &HSystemTrayIcon::onVisibleChanged);
  HGlobal* bus = HGlobal::instance();
  connect(bus, &HGlobal::messagesReceivedAlert, this, &HSystemTrayIcon::messagesReceivedAlert);
  connect(bus, &HGlobal::showDesktopAtMessage, this, &HSystemTrayIcon::showAtMessage);
  connect(m_blinkTimer, &QTimer::timeout, this, &HSystemTrayIcon::flashing);
  setVisible(false);
}

QString HSystemTrayIcon::currentBlinkIcon() { return texts().blinkIcon; }

void HSystemTrayIcon::setIcon(const QUrl& value) {
  if (value == m_icon) return;
  m_trayIcon->setIcon(iconFromUrl(value));
  m_icon = value;
  emit iconChanged();
}

void HSystemTrayIcon::setToolTip(const QString& value) {
  if (value == m_toolTip) return;
  m_trayIcon->setToolTip(value);
  m_toolTip = value;
  emit toolTipChanged();
}

void HSystemTrayIcon::setMenu(HMenu* value) {
  if (value == m_menu) return;
  if (m_menu) disconnect(m_menu, &QObject::destroyed, this, nullptr);
  m_menu = value;
  m_trayIcon->setContextMenu(value ? value->menu() : nullptr);
  // The menu widget goes with its item: the tray must not keep it.
  if (value) connect(value, &QObject::destroyed, this, [this] { setMenu(nullptr); });
  emit menuChanged();
}

void HSystemTrayIcon::onVisibleChanged() { m_trayIcon->setVisible(isVisible()); }

void HSystemTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) emit trigger();
}

void HSystemTrayIcon::onExit() {
  VLOG;
  HGlobal::instance()->appQuit();
  m_trayIcon->hide();
}

void HSystemTrayIcon::showMessage(const QString& title, const QString& message, int duration, int messageIcon) {
  showAtMessage(title, message, QString(), duration, messageIcon);
}

void HSystemTrayIcon::showAtMessage(const QString& title, const QString& message, const QString& account,
                                    int duration, int messageIcon) {
  if (!HConfig::instance()->desktopNotificationVisible()) return;
  texts().mentionAccount = account;
  const QString body = notificationBody(message);
  if (messageIcon != 0)
    m_trayIcon->showMessage(title, body, QSystemTrayIcon::MessageIcon(messageIcon), duration);
  else
    m_trayIcon->showMessage(title, body, QIcon(kNormalIcon), duration);
}

void HSystemTrayIcon::hideApp() { m_trayIcon->hide(); }

void HSystemTrayIcon::messagesReceivedAlert() {
  if (HGlobal::instance()->currentOsIsWindows()) m_blinkTimer->start(400);
}

void HSystemTrayIcon::flashing() {
  TrayTexts& t = texts();
  if (HGlobal::instance()->active()) {
    m_blinkTimer->stop();
    t.blinkIcon = kNormalIcon;
    m_trayIcon->setIcon(QIcon(kNormalIcon));
    return;
  }
  t.blinkIcon = t.blinkIcon == kNormalIcon ? kBlankIcon : kNormalIcon;
  m_trayIcon->setIcon(QIcon(t.blinkIcon));
  m_blinkTimer->start(500);
}

void HSystemTrayIcon::messagesReceivedAlertMac() {}

void HSystemTrayIcon::afterMessageClicked() {
  const QString account = texts().mentionAccount;
  if (!account.isEmpty()) emit HGlobal::instance()->messageAtMeClicked(account);
}
