// The journey test's agent inside VordaChat: a shared library the program of
// the test build type loads when VORDA_TEST_AGENT names it (shell/test_agent),
// never built into the program. It listens on the local socket named by
// VORDA_TEST_AGENT_SOCKET and answers one JSON object per line:
//   {"op":"windows"}                      the visible windows: name, title, geometry; and
//                                         "loose", the hidden page windows without an owner
//   {"op":"item","path":P,"props":[...]}  found, visible, scene rectangle and the properties
//   {"op":"count","path":P}               how many items the path's last step matches
//   {"op":"click","path":P,"button":"right","double":true,"dx":0.5,"dy":0.5}
//   {"op":"hover","path":P}               the mouse moved over P
//   {"op":"wheel","path":P,"steps":N}     the wheel turned N notches over P (positive: away, up)
//   {"op":"type","text":T}                keys into the item that has the focus
//   {"op":"key","key":"Return","modifiers":"ctrl"}
//   (either with "window":TITLE: into the widget dialog of that title)
//   {"op":"dialogs"}                      the titles of the widget dialogs shown (a file dialog)
//   {"op":"drop","path":P,"files":[...]}  files dragged from outside and let go
//   {"op":"grab","path":P,"file":F}       the window holding P saved as a picture
//   {"op":"record","path":P,"props":[...]} from now on, P's state at every frame drawn
//                                         ("marks":true: each click marked among them)
//   {"op":"recorded","path":P}            the states recorded, each kept when it changed
//   {"op":"opened"}                       the URLs the program asked the desktop to open
// A click with "link" lands on the place of a text that shows that link.
// A path is object names joined by "/", each looked for depth first under
// the item the step before found ("*" for any item); "name[property=value]"
// keeps the matches whose property (through objects: "modelData.content")
// has that value, "~=" a value holding it; "name#2" takes the third match; a
// first step "@name" names the window. Everything reaches the items as a person's
// input does: mouse and key events through the window system's queue, drags
// as the platform's drag events, typed text beyond ASCII as an input
// method's commit. The URLs the program hands to the desktop (a picture for
// its viewer, a web page, a folder for the file manager) are kept, never
// opened.
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <qpa/qwindowsysteminterface.h>
#include <algorithm>
#include <cstdio>

namespace {

QList<QQuickWindow*> VisibleWindows() {
  QList<QQuickWindow*> windows;
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible()) windows << quick;
  return windows;
}

// Depth-first matches of one object name under item, in visual order.
void Collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
  for (QQuickItem* child : item->childItems()) {
    if (name == "*" || child->objectName() == name) found << child;
    Collect(child, name, found);
  }
}

// One step of a path: an object name, an optional filter
// "[property.path=value]" (or "~=" for a part of the value) and "#n".
struct Step {
  QString name;
  QString filterPath;
  QString filterValue;
  bool filterContains = false;
  int index = 0;
};

Step ParseStep(QString text) {
  Step step;
  const int hash = text.lastIndexOf('#');
  if (hash > text.lastIndexOf(']')) {
    step.index = text.mid(hash + 1).toInt();
    text = text.left(hash);
  }
  const int open = text.indexOf('[');
  if (open >= 0 && text.endsWith(']')) {
    const QString filter = text.mid(open + 1, text.size() - open - 2);
    const int equals = filter.indexOf('=');
    step.filterContains = equals > 0 && filter.at(equals - 1) == '~';
    step.filterPath = filter.left(step.filterContains ? equals - 1 : equals);
    step.filterValue = filter.mid(equals + 1);
    text = text.left(open);
  }
  step.name = text;
  return step;
}

// A property reached through objects ("modelData.content").
QVariant PropertyPath(QObject* object, const QString& path) {
  QVariant value;
  for (const QString& name : path.split('.')) {
    if (!object) return {};
    value = object->property(name.toUtf8().constData());
    object = value.value<QObject*>();
  }
  return value;
}

bool Passes(QQuickItem* item, const Step& step) {
  if (step.filterPath.isEmpty()) return true;
  const QString value = PropertyPath(item, step.filterPath).toString();
  return step.filterContains ? value.contains(step.filterValue) : value == step.filterValue;
}

// Every item the path's last step matches (the earlier steps take their
// indexed match).
QList<QQuickItem*> Resolve(const QString& path) {
  QStringList steps = path.split('/', Qt::SkipEmptyParts);
  QList<QQuickItem*> roots;
  for (QQuickWindow* window : VisibleWindows()) {
    if (!steps.isEmpty() && steps.first().startsWith('@') && window->objectName() != steps.first().mid(1)) continue;
    roots << window->contentItem();
  }
  if (!steps.isEmpty() && steps.first().startsWith('@')) steps.removeFirst();
  QList<QQuickItem*> matches = roots;
  for (int i = 0; i < steps.size(); ++i) {
    const Step step = ParseStep(steps[i]);
    QList<QQuickItem*> found;
    for (QQuickItem* root : matches) Collect(root, step.name, found);
    found.erase(std::remove_if(found.begin(), found.end(), [&](QQuickItem* item) { return !Passes(item, step); }),
                found.end());
    if (i + 1 == steps.size()) return found;
    if (step.index >= found.size()) return {};
    matches = {found[step.index]};
  }
  return matches;
}

QQuickItem* Find(const QString& path) {
  const QStringList steps = path.split('/', Qt::SkipEmptyParts);
  const int index = steps.isEmpty() ? 0 : ParseStep(steps.last()).index;
  const QList<QQuickItem*> found = Resolve(path);
  return index < found.size() ? found[index] : nullptr;
}

QJsonValue ToJson(const QVariant& value) {
  if (auto* object = value.value<QObject*>()) return object->objectName();
  if (value.userType() == QMetaType::QUrl) return value.toUrl().toString();
  if (value.canConvert<QVariantList>() && value.userType() != QMetaType::QString) {
    QJsonArray list;
    for (const QVariant& v : value.toList()) list << ToJson(v);
    return list;
  }
  return QJsonValue::fromVariant(value);
}

QJsonObject Failure(const QString& why) { return {{"ok", false}, {"error", why}}; }

QPoint PointIn(QQuickItem* item, const QJsonObject& request) {
  const double dx = request.value("dx").toDouble(0.5);
  const double dy = request.value("dy").toDouble(0.5);
  return item->mapToScene(QPointF(item->width() * dx, item->height() * dy)).toPoint();
}

Qt::KeyboardModifiers Modifiers(const QString& names) {
  Qt::KeyboardModifiers modifiers;
  if (names.contains("ctrl")) modifiers |= Qt::ControlModifier;
  if (names.contains("shift")) modifiers |= Qt::ShiftModifier;
  if (names.contains("alt")) modifiers |= Qt::AltModifier;
  return modifiers;
}

// Activates the window as the window system does at a click on it, and
// returns once the activation has come back: keys sent to a window before
// then find no item with the focus and are dropped, while a person's keys
// reach the window system after the click and so after the activation. A
// window that takes no focus is left as it is. (QWindow::isActive() holds
// for a window whose transient parent has the focus, which is why the focus
// window itself is compared.)
void Activate(QWindow* window) {
  if (QGuiApplication::focusWindow() == window || (window->flags() & Qt::WindowDoesNotAcceptFocus)) return;
  window->requestActivate();
  // A window the window system does not activate fails the keys that follow,
  // which the test then reports.
  static_cast<void>(QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window; }, 5000));
}

// The window a person types into: the one last clicked while it shows,
// else the one with the focus.
QPointer<QQuickWindow> g_clickedWindow;

QQuickWindow* FocusWindow() {
  if (g_clickedWindow && g_clickedWindow->isVisible()) return g_clickedWindow;
  auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
  if (window) return window;
  const QList<QQuickWindow*> windows = VisibleWindows();
  return windows.isEmpty() ? nullptr : windows.last();
}

// The shown windows that are not pages: the widget dialogs (a file dialog).
QList<QWindow*> VisibleDialogs() {
  QList<QWindow*> dialogs;
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (!qobject_cast<QQuickWindow*>(window) && window->isVisible() && window->type() == Qt::Dialog)
      dialogs << window;
  return dialogs;
}

// The window keys go to: the dialog with the request's "window" title
// (brought to the front), else the page window a person types into.
QWindow* KeyWindow(const QJsonObject& request) {
  if (!request.contains("window")) return FocusWindow();
  for (QWindow* dialog : VisibleDialogs())
    if (dialog->title() == request.value("window").toString()) {
      Activate(dialog);
      return dialog;
    }
  return nullptr;
}

QJsonObject Dialogs() {
  QJsonArray titles;
  for (QWindow* dialog : VisibleDialogs()) titles << dialog->title();
  return {{"ok", true}, {"titles", titles}};
}

QJsonObject ItemState(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  if (!item) return {{"ok", true}, {"found", false}};
  const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  QJsonObject props;
  for (const QJsonValue& name : request.value("props").toArray())
    props.insert(name.toString(), ToJson(PropertyPath(item, name.toString())));
  return {{"ok", true},
          {"found", true},
          {"visible", item->isVisible() && item->window()->isVisible()},
          {"window", item->window()->objectName()},
          {"x", rect.x()},
          {"y", rect.y()},
          {"width", rect.width()},
          {"height", rect.height()},
          {"props", props}};
}

// The scene point of the first place in item (or an item inside it) whose
// text shows the link.
bool LinkPoint(QQuickItem* item, const QString& link, QPoint& at) {
  if (item->metaObject()->indexOfMethod("linkAt(qreal,qreal)") >= 0) {
    for (int y = 1; y < item->height(); y += 3)
      for (int x = 1; x < item->width(); x += 3) {
        QString found;
        QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, found), Q_ARG(qreal, x), Q_ARG(qreal, y));
        if (found == link) {
          at = item->mapToScene(QPointF(x, y)).toPoint();
          return true;
        }
      }
  }
  for (QQuickItem* child : item->childItems())
    if (LinkPoint(child, link, at)) return true;
  return false;
}

// What a path showed frame by frame: each state (found, visible and the
// properties) as the window was about to draw it, kept when it differs from
// the one before.
struct Recording {
  QJsonObject request;
  QJsonArray states;
};
QHash<QString, Recording> g_recordings;

void RecordState(Recording& recording) {
  QJsonObject state = ItemState(recording.request);
  for (const char* place : {"x", "y", "width", "height", "ok", "window"}) state.remove(place);
  if (recording.states.isEmpty() || recording.states.last().toObject() != state) recording.states << state;
}

void RecordFrame() {
  for (Recording& recording : g_recordings) RecordState(recording);
}

// A click marks the recordings that ask for it ("marks": true): the state
// just before the click, then {"clicked": P}, so a test sees which frames
// came before the click and which after. The others keep their frames only.
void MarkClick(const QString& path) {
  for (Recording& recording : g_recordings) {
    if (!recording.request.value("marks").toBool()) continue;
    RecordState(recording);
    recording.states << QJsonObject{{"clicked", path}};
  }
}

QJsonObject Click(const QJsonObject& request) {
  const QString path = request.value("path").toString();
  QPointer<QQuickItem> item = Find(path);
  if (!item || !item->isVisible()) return Failure("no visible item " + path);
  Activate(item->window());
  // The item as it is once the window has the focus.
  if (!item || !item->isVisible()) return Failure("no visible item " + path);
  QQuickWindow* window = item->window();
  g_clickedWindow = window;
  QPoint at = PointIn(item, request);
  if (request.contains("link") && !LinkPoint(item, request.value("link").toString(), at))
    return Failure("no link " + request.value("link").toString());
  if (!window->contentItem()->contains(at)) return Failure("the item lies outside its window");
  const Qt::MouseButton button = request.value("button").toString() == "right" ? Qt::RightButton : Qt::LeftButton;
  QTest::mouseMove(window, at);
  MarkClick(request.value("path").toString());
  if (request.value("double").toBool()) {
    QTest::mouseDClick(window, button, {}, at);
  } else {
    QTest::mouseClick(window, button, {}, at);
  }
  return {{"ok", true}};
}

QJsonObject Hover(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  if (!item || !item->isVisible()) return Failure("no visible item " + request.value("path").toString());
  QTest::mouseMove(item->window(), PointIn(item, request));
  return {{"ok", true}};
}

QJsonObject Wheel(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  if (!item || !item->isVisible()) return Failure("no visible item " + request.value("path").toString());
  QQuickWindow* window = item->window();
  const QPoint at = PointIn(item, request);
  QTest::mouseMove(window, at);
  // Through the window system's queue, as a wheel's notches come: a wheel
  // event sent straight to the window carries no time and moves no list.
  QWindowSystemInterface::handleWheelEvent(window, QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(),
                                           QPoint(0, 120 * request.value("steps").toInt()));
  QWindowSystemInterface::flushWindowSystemEvents();
  return {{"ok", true}};
}

QJsonObject Type(const QJsonObject& request) {
  QWindow* window = KeyWindow(request);
  if (!window) return Failure("no window has the focus");
  for (const uint code : request.value("text").toString().toUcs4()) {
    const QString character = QString::fromUcs4(&code, 1);
    if (code >= 0x20 && code < 0x7F) {
      QTest::keyClick(window, character.at(0).toLatin1());
    } else if (QObject* focus = window->focusObject()) {
      QInputMethodEvent commit;
      commit.setCommitString(character);
      QCoreApplication::sendEvent(focus, &commit);
    }
  }
  return {{"ok", true}};
}

QJsonObject Key(const QJsonObject& request) {
  QWindow* window = KeyWindow(request);
  if (!window) return Failure("no window has the focus");
  static const QHash<QString, Qt::Key> keys = {{"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape},
                                               {"Backspace", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},
                                               {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up},
                                               {"A", Qt::Key_A}, {"V", Qt::Key_V}};
  const QString name = request.value("key").toString();
  if (!keys.contains(name)) return Failure("no key " + name);
  QTest::keyClick(window, keys.value(name), Modifiers(request.value("modifiers").toString()));
  return {{"ok", true}};
}

QJsonObject Drop(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  if (!item || !item->isVisible()) return Failure("no visible item " + request.value("path").toString());
  QMimeData data;
  QList<QUrl> urls;
  for (const QJsonValue& file : request.value("files").toArray()) urls << QUrl::fromLocalFile(file.toString());
  data.setUrls(urls);
  const QPoint at = PointIn(item, request);
  QQuickWindow* window = item->window();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  return {{"ok", true}, {"accepted", drop.isAccepted()}};
}

QJsonObject Grab(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  if (!item) return Failure("no item " + request.value("path").toString());
  const QString file = request.value("file").toString();
  // Written aside and renamed into place: a test reading the picture back
  // while another run of it writes the same one sees a whole file.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || !item->window()->grabWindow().save(&out, "PNG") || !out.commit())
    return Failure("cannot write " + file);
  return {{"ok", true}};
}

QJsonObject Windows() {
  QJsonArray list;
  for (QQuickWindow* window : VisibleWindows())
    list << QJsonObject{{"name", window->objectName()},  {"title", window->title()},
                        {"x", window->x()},               {"y", window->y()},
                        {"width", window->width()},       {"height", window->height()},
                        {"active", window->isActive()}};
  // Windows made per opening with no owner, closed but still there: each
  // such window stays for good, and more come with use.
  QJsonArray loose;
  for (QWindow* window : QGuiApplication::allWindows())
    if (qobject_cast<QQuickWindow*>(window) && !window->isVisible() && !window->parent())
      loose << QString("%1 %2").arg(window->metaObject()->className(), window->objectName());
  return {{"ok", true}, {"windows", list}, {"loose", loose}};
}

QJsonObject Record(const QJsonObject& request) {
  const QString path = request.value("path").toString();
  g_recordings[path] = {request, {}};
  static QSet<QQuickWindow*> watched;
  for (QQuickWindow* window : VisibleWindows()) {
    if (watched.contains(window)) continue;
    watched.insert(window);
    QObject::connect(window, &QQuickWindow::afterAnimating, window, RecordFrame);
    QObject::connect(window, &QObject::destroyed, [window] { watched.remove(window); });
  }
  RecordFrame();
  return {{"ok", true}};
}

QJsonObject Recorded(const QJsonObject& request) {
  const Recording recording = g_recordings.take(request.value("path").toString());
  return {{"ok", true}, {"states", recording.states}};
}

// The desktop's handler of the schemes the program opens, in its place.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  UrlRecorder() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlRecorder() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  QJsonArray urls;

 public slots:
  void open(const QUrl& url) { urls << url.toString(); }

 private:
  static constexpr const char* kSchemes[] = {"file", "http", "https"};
};
UrlRecorder* g_urls = nullptr;

QJsonObject Answer(const QJsonObject& request) {
  const QString op = request.value("op").toString();
  if (op == "windows") return Windows();
  if (op == "dialogs") return Dialogs();
  if (op == "item") return ItemState(request);
  if (op == "count") return {{"ok", true}, {"count", Resolve(request.value("path").toString()).size()}};
  if (op == "click") return Click(request);
  if (op == "hover") return Hover(request);
  if (op == "wheel") return Wheel(request);
  if (op == "type") return Type(request);
  if (op == "key") return Key(request);
  if (op == "drop") return Drop(request);
  if (op == "grab") return Grab(request);
  if (op == "record") return Record(request);
  if (op == "recorded") return Recorded(request);
  if (op == "opened") return {{"ok", true}, {"urls", g_urls->urls}};
  return Failure("no operation " + op);
}

class Agent : public QObject {
 public:
  explicit Agent(const QString& name) : QObject(qApp) {
    g_urls = new UrlRecorder;
    g_urls->setParent(this);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
          while (socket->canReadLine()) {
            const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
            socket->write(QJsonDocument(Answer(request)).toJson(QJsonDocument::Compact) + "\n");
            socket->flush();
          }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    // A socket left by a killed run would refuse the name.
    QLocalServer::removeServer(name);
    if (server_.listen(name)) {
      std::fprintf(stderr, "test agent listening on %s\n", qPrintable(server_.fullServerName()));
    } else {
      std::fprintf(stderr, "test agent cannot listen: %s\n", qPrintable(server_.errorString()));
    }
  }

 private:
  QLocalServer server_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void vordaTestAgentStart() {
  new Agent(qEnvironmentVariable("VORDA_TEST_AGENT_SOCKET"));
}

#include "app_journey_agent.moc"
