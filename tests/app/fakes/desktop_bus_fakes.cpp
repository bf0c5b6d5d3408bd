// Fakes of the desktop's session-bus services for the tray tests: a
// StatusNotifierWatcher (with a host registered, so Qt shows its tray icon
// as a StatusNotifierItem) and a Notifications server. Run on a private
// session bus; the arguments, when given, are the notification server's
// capabilities (else "actions" and "body"). Prints "READY" once both names
// are owned, then one line per
// thing a test wants to see:
//   REGISTERED <service>                    an item registered with the watcher
//   NOTIFY <id>|<app>|<summary>|<body>|<timeout>|<actions, comma-separated>
// and answers commands read from standard input, one a line:
//   MENU          -> MENU <label>|<label>|...  (the item's dbusmenu; "-" a separator)
//   ACTIVATE      -> ACTIVATED ok | ACTIVATED <error>  (a click on the item)
//   INVOKE <id> <action>  -> INVOKED  (the user clicked the notification)
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>
#include <utility>

namespace {

void say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

class FakeWatcher : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

 public:
  explicit FakeWatcher(QObject* parent) : QDBusAbstractAdaptor(parent) {}
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QStringList items() const { return items_; }
  // The bus name of the last item registered ("" before any).
  QString lastItem() const { return items_.isEmpty() ? QString() : items_.last(); }

 public slots:
  void RegisterStatusNotifierItem(const QString& service) {
    items_ << service;
    say("REGISTERED " + service);
    emit StatusNotifierItemRegistered(service);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  QStringList items_;
};

class FakeNotifications : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  FakeNotifications(QObject* parent, QStringList capabilities)
      : QDBusAbstractAdaptor(parent), capabilities_(std::move(capabilities)) {}

 public slots:
  QStringList GetCapabilities() { return capabilities_; }
  uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap&, int timeout) {
    const uint id = ++lastId_;
    say(QString("NOTIFY %1|%2|%3|%4|%5|%6").arg(id).arg(appName, summary, body).arg(timeout).arg(actions.join(',')));
    return id;
  }
  void CloseNotification(uint id) { emit NotificationClosed(id, 3); }
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = "Vorda tests";
    version = "1";
    specVersion = "1.2";
    return "fake notifications";
  }

 signals:
  void ActionInvoked(uint id, const QString& actionKey);
  void NotificationClosed(uint id, uint reason);

 private:
  QStringList capabilities_;
  uint lastId_ = 0;
};

namespace {

// The labels of one dbusmenu layout level ("-" for a separator).
QStringList layoutLabels(const QDBusArgument& layout) {
  int id = 0;
  QVariantMap properties;
  QStringList labels;
  layout.beginStructure();
  layout >> id >> properties;
  layout.beginArray();
  while (!layout.atEnd()) {
    QDBusVariant child;
    layout >> child;
    const QDBusArgument entry = child.variant().value<QDBusArgument>();
    int childId = 0;
    QVariantMap childProperties;
    entry.beginStructure();
    entry >> childId >> childProperties;
    entry.endStructure();
    labels << (childProperties.value("type").toString() == "separator" ? QString("-")
                                                                       : childProperties.value("label").toString());
  }
  layout.endArray();
  layout.endStructure();
  return labels;
}

QDBusMessage callItem(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

void menuCommand(const FakeWatcher& watcher) {
  const QString item = watcher.lastItem();
  const QDBusMessage menu = callItem(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                     {"org.kde.StatusNotifierItem", "Menu"});
  if (menu.type() != QDBusMessage::ReplyMessage) return say("MENU error " + menu.errorMessage());
  const QString path = menu.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
  const QDBusMessage layout =
      callItem(item, path, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList{"type", "label"}});
  if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2)
    return say("MENU error " + layout.errorMessage());
  say("MENU " + layoutLabels(layout.arguments().at(1).value<QDBusArgument>()).join('|'));
}

void activateCommand(const FakeWatcher& watcher) {
  const QDBusMessage reply =
      callItem(watcher.lastItem(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
  say(reply.type() == QDBusMessage::ReplyMessage ? QString("ACTIVATED ok") : "ACTIVATED " + reply.errorMessage());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  QObject watcherObject;
  QObject notificationsObject;
  auto* watcher = new FakeWatcher(&watcherObject);
  QStringList capabilities = QCoreApplication::arguments().mid(1);
  if (capabilities.isEmpty()) capabilities = QStringList{"actions", "body"};
  auto* notifications = new FakeNotifications(&notificationsObject, capabilities);
  if (!bus.registerObject("/StatusNotifierWatcher", &watcherObject) ||
      !bus.registerObject("/org/freedesktop/Notifications", &notificationsObject)) {
    say("FAILED " + bus.lastError().message());
    return 1;
  }
  // A fake of an earlier test may still hold a name for a moment: wait in
  // the queue for both names, and say READY once they are ours.
  const QStringList names = {"org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications"};
  QStringList owned;
  QObject::connect(bus.interface(), &QDBusConnectionInterface::serviceRegistered, [&](const QString& name) {
    if (!names.contains(name) || owned.contains(name)) return;
    owned << name;
    if (owned.size() == names.size()) say("READY");
  });
  for (const QString& name : names) {
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        name, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
      say("FAILED " + reply.error().message());
      return 1;
    }
  }

  QByteArray pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return QCoreApplication::quit();
    pending.append(buffer, static_cast<int>(got));
    int newline;
    while ((newline = pending.indexOf('\n')) >= 0) {
      const QStringList words = QString::fromUtf8(pending.left(newline)).split(' ', Qt::SkipEmptyParts);
      pending.remove(0, newline + 1);
      if (words.value(0) == "MENU") {
        menuCommand(*watcher);
      } else if (words.value(0) == "ACTIVATE") {
        activateCommand(*watcher);
      } else if (words.value(0) == "INVOKE" && words.size() == 3) {
        emit notifications->ActionInvoked(words[1].toUInt(), words[2]);
        say("INVOKED");
      }
    }
  });
  return app.exec();
}

#include "desktop_bus_fakes.moc"
