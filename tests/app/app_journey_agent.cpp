// The journey test's agent inside VordaChat: a shared library the program of
// the test build type loads when VORDA_TEST_AGENT names it (shell/test_agent),
// never built into the program. It listens on the local socket named by
// VORDA_TEST_AGENT_SOCKET and answers one JSON object per line:
//   {"op":"windows"}                      the visible windows: name, title, geometry; and
//                                         "loose", the hidden page windows without an owner
//   {"op":"item","path":P,"props":[...]}  found, visible, scene rectangle and the properties
//   {"op":"count","path":P}               how many items the path's last step matches
//   {"op":"keyboard","path":P}            "held": whether P has the active focus in the
//                                         window that holds the X input focus
//   {"op":"click","path":P,"button":"right","double":true,"dx":0.5,"dy":0.5}
//   {"op":"hover","path":P}               the mouse moved over P
//   {"op":"wheel","path":P,"steps":N}     the wheel turned N notches over P (positive: away, up)
//   {"op":"type","text":T}                keys into the window that holds the keyboard
//   {"op":"key","key":"Return","modifiers":"ctrl"}
//   (either with "window":TITLE: refused unless the widget dialog of that
//   title holds the keyboard)
//   {"op":"dialogs"}                      the titles of the widget dialogs shown (a file
//                                         dialog) and "keyboard", the one holding it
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
// first step "@name" names the window. Clicks, the pointer's moves, the
// wheel and keys are a person's as the X server delivers them (its XTEST
// extension): the pointer moves to the place and the button goes down in
// whatever window is on top there, keys go to the window that holds the X
// input focus, and the agent activates no window itself, so a step that
// needs the keyboard shows that the program gave it. Typed text beyond
// ASCII comes as an input method's commit to the item with the focus in
// that window, and dropped files as the platform's drag events (see Drop).
// The URLs the program hands to the desktop (a picture for its viewer, a
// web page, a folder for the file manager) are kept, never opened.
#include <QAbstractNativeEventFilter>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStyleHints>
#include <QTest>
#include <QUrl>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

// ---- clicks and keys through the X server ----

// The program's connection to the X server; null on another platform.
xcb_connection_t* XConnection() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  return static_cast<xcb_connection_t*>(
      QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("connection"));
}

// The program's window that holds the X input focus; null when none does
// (another client's window, the root or no window has it).
QWindow* XFocusWindow() {
  xcb_connection_t* connection = XConnection();
  xcb_get_input_focus_reply_t* reply =
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  if (!reply) return nullptr;
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  for (QWindow* window : QGuiApplication::allWindows())
    if (window->handle() && window->winId() == focus) return window;
  return nullptr;
}

// The end of a burst of fake input: a client message to one of the
// program's own windows, which the X server queues behind the events the
// input caused. The filter takes it out of the program's event stream.
class InputMarks : public QAbstractNativeEventFilter {
 public:
  explicit InputMarks(xcb_connection_t* connection) {
    static const char kName[] = "VORDA_TEST_AGENT_MARK";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, sizeof kName - 1, kName), nullptr);
    if (reply) atom_ = reply->atom;
    std::free(reply);
    qApp->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, long*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->type != atom_) return false;
    seen_ = client->data.data32[0];
    return true;
  }

  // Sends a mark and waits until the program has taken it, and so every
  // event of the input before it; then hands those events to the items.
  bool Settle(xcb_connection_t* connection) {
    xcb_window_t target = XCB_NONE;
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (window->handle()) target = window->winId();
    if (atom_ == XCB_NONE || target == XCB_NONE) return false;
    xcb_client_message_event_t mark{};
    mark.response_type = XCB_CLIENT_MESSAGE;
    mark.format = 32;
    mark.window = target;
    mark.type = atom_;
    mark.data.data32[0] = ++sent_;
    xcb_send_event(connection, false, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
    xcb_flush(connection);
    const uint32_t awaited = sent_;
    const bool seen = QTest::qWaitFor([this, awaited] { return seen_ >= awaited; }, 10000);
    QWindowSystemInterface::flushWindowSystemEvents();
    return seen;
  }

 private:
  xcb_atom_t atom_ = XCB_NONE;
  uint32_t sent_ = 0;
  uint32_t seen_ = 0;
};

bool XSettle() {
  static InputMarks marks(XConnection());
  return marks.Settle(XConnection());
}

// The answer to input sent through the X server: whether the program took
// it within the time.
QJsonObject Settled(bool taken) {
  return taken ? QJsonObject{{"ok", true}} : Failure("the program did not take the input in time");
}

// The keycode that types keysym in the server's keyboard map, and whether
// Shift must be held for it; a code of 0 when no key gives it.
struct XKey {
  xcb_keycode_t code = 0;
  bool shift = false;
};

XKey XKeyOf(xcb_keysym_t keysym) {
  xcb_connection_t* connection = XConnection();
  const xcb_setup_t* setup = xcb_get_setup(connection);
  static xcb_get_keyboard_mapping_reply_t* const mapping = xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
      nullptr);
  if (!mapping || mapping->keysyms_per_keycode == 0) return {};
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
  const int columns = mapping->keysyms_per_keycode;
  const int codes = xcb_get_keyboard_mapping_keysyms_length(mapping) / columns;
  for (int code = 0; code < codes; ++code)
    for (int column = 0; column < std::min(columns, 2); ++column)
      if (keysyms[code * columns + column] == keysym)
        return {static_cast<xcb_keycode_t>(setup->min_keycode + code), column == 1};
  return {};
}

void XFake(uint8_t type, uint8_t detail, const QPoint& global = {}) {
  xcb_connection_t* connection = XConnection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
                      static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y()), 0);
}

// One key pressed and let go with the modifiers held, as a person types it;
// false when the keyboard map has no key for it.
bool XKeyClick(xcb_keysym_t keysym, Qt::KeyboardModifiers modifiers) {
  constexpr xcb_keysym_t kShift = 0xffe1, kControl = 0xffe3, kAlt = 0xffe9;
  const XKey key = XKeyOf(keysym);
  if (key.code == 0) return false;
  QList<xcb_keycode_t> held;
  if (modifiers & Qt::ControlModifier) held << XKeyOf(kControl).code;
  if (modifiers & Qt::AltModifier) held << XKeyOf(kAlt).code;
  if ((modifiers & Qt::ShiftModifier) || key.shift) held << XKeyOf(kShift).code;
  for (xcb_keycode_t code : held) XFake(XCB_KEY_PRESS, code);
  XFake(XCB_KEY_PRESS, key.code);
  XFake(XCB_KEY_RELEASE, key.code);
  std::for_each(held.rbegin(), held.rend(), [](xcb_keycode_t code) { XFake(XCB_KEY_RELEASE, code); });
  return true;
}

// A click (or a double click) of button at the global point: the pointer
// moves there and the X server hands the presses to the window on top
// there. A single click where the last one was, within the double-click
// time, waits that time out first: a person's second click there would be
// a double click. False when the program did not take the events.
bool XClick(const QPoint& global, Qt::MouseButton button, bool twice) {
  static QElapsedTimer lastClick;
  static QPoint lastPlace;
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  if (!twice && lastClick.isValid() && (global - lastPlace).manhattanLength() < 8 && lastClick.elapsed() < interval)
    QTest::qWait(interval - static_cast<int>(lastClick.elapsed()) + 50);
  const uint8_t detail = button == Qt::RightButton ? 3 : 1;
  XFake(XCB_MOTION_NOTIFY, 0, global);
  for (int i = 0; i < (twice ? 2 : 1); ++i) {
    XFake(XCB_BUTTON_PRESS, detail);
    XFake(XCB_BUTTON_RELEASE, detail);
  }
  const bool taken = XSettle();
  lastClick.start();
  lastPlace = global;
  return taken;
}

// The shown windows that are not pages: the widget dialogs (a file dialog).
QList<QWindow*> VisibleDialogs() {
  QList<QWindow*> dialogs;
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (!qobject_cast<QQuickWindow*>(window) && window->isVisible() && window->type() == Qt::Dialog)
      dialogs << window;
  return dialogs;
}

// The title of the widget dialog that holds the X input focus; "" when
// none does.
QString KeyboardDialog() {
  QWindow* focus = XFocusWindow();
  return focus && VisibleDialogs().contains(focus) ? focus->title() : QString();
}

// Whether a person's keys now reach the item: it has the active focus in
// its window (which a window has even while another holds the keyboard)
// and that window holds the X input focus.
QJsonObject Keyboard(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  return {{"ok", true}, {"held", item && item->hasActiveFocus() && item->window() == XFocusWindow()}};
}

QJsonObject Dialogs() {
  QJsonArray titles;
  for (QWindow* dialog : VisibleDialogs()) titles << dialog->title();
  return {{"ok", true}, {"titles", titles}, {"keyboard", KeyboardDialog()}};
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
// as the click's release reaches a window, before the window hands it to
// its items (a button acts on the release), then {"clicked": P}; so a test
// sees which frames came before the click took effect and which after. The
// others keep their frames only. The window may draw frames between the
// request and the release (the X server's events come later), and a slide
// may end in one of them: a mark made at the request put such a frame
// after the click.
class ClickMarks : public QObject {
 public:
  ClickMarks() { qApp->installEventFilter(this); }

  // The next release that reaches a window marks the click on path.
  void Expect(const QString& path) { pending_ = path; }

  bool eventFilter(QObject* target, QEvent* event) override {
    if (pending_.isEmpty() || event->type() != QEvent::MouseButtonRelease || !target->isWindowType()) return false;
    for (Recording& recording : g_recordings) {
      if (!recording.request.value("marks").toBool()) continue;
      RecordState(recording);
      recording.states << QJsonObject{{"clicked", pending_}};
    }
    pending_.clear();
    return false;
  }

 private:
  QString pending_;
};

QJsonObject Click(const QJsonObject& request) {
  const QString path = request.value("path").toString();
  QQuickItem* item = Find(path);
  if (!item || !item->isVisible()) return Failure("no visible item " + path);
  QQuickWindow* window = item->window();
  QPoint at = PointIn(item, request);
  if (request.contains("link") && !LinkPoint(item, request.value("link").toString(), at))
    return Failure("no link " + request.value("link").toString());
  if (!window->contentItem()->contains(at)) return Failure("the item lies outside its window");
  const Qt::MouseButton button = request.value("button").toString() == "right" ? Qt::RightButton : Qt::LeftButton;
  static ClickMarks marks;
  marks.Expect(path);
  return Settled(XClick(window->mapToGlobal(at), button, request.value("double").toBool()));
}

QJsonObject Hover(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  if (!item || !item->isVisible()) return Failure("no visible item " + request.value("path").toString());
  XFake(XCB_MOTION_NOTIFY, 0, item->window()->mapToGlobal(PointIn(item, request)));
  return Settled(XSettle());
}

// Buttons 4 (up) and 5 (down), a press and a release per notch. The times
// of a list's events come from one clock: the X server's here.
QJsonObject Wheel(const QJsonObject& request) {
  QQuickItem* item = Find(request.value("path").toString());
  if (!item || !item->isVisible()) return Failure("no visible item " + request.value("path").toString());
  const int steps = request.value("steps").toInt();
  XFake(XCB_MOTION_NOTIFY, 0, item->window()->mapToGlobal(PointIn(item, request)));
  for (int i = 0; i < std::abs(steps); ++i) {
    XFake(XCB_BUTTON_PRESS, steps > 0 ? 4 : 5);
    XFake(XCB_BUTTON_RELEASE, steps > 0 ? 4 : 5);
  }
  return Settled(XSettle());
}

// Text beyond ASCII as an input method's commit to the item that has the
// focus in window.
void Commit(QWindow* window, const QString& text) {
  if (QObject* focus = window ? window->focusObject() : nullptr) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(focus, &commit);
  }
}

// Keys meant for a widget dialog ("window": its title) are refused unless
// it holds the keyboard: a person's keys would land elsewhere.
bool ForOtherWindow(const QJsonObject& request) {
  return request.contains("window") && KeyboardDialog() != request.value("window").toString();
}

QJsonObject NotHeld(const QJsonObject& request) {
  return Failure("the window " + request.value("window").toString() + " does not hold the keyboard");
}

// Keys reach whichever window holds the X input focus, and none when no
// window of the program does (the commits too).
QJsonObject Type(const QJsonObject& request) {
  if (ForOtherWindow(request)) return NotHeld(request);
  for (const uint code : request.value("text").toString().toUcs4()) {
    if (code >= 0x20 && code < 0x7F) {
      if (!XKeyClick(code, {})) return Failure("no key types " + QString::fromUcs4(&code, 1));
    } else {
      if (!XSettle()) return Settled(false);
      Commit(XFocusWindow(), QString::fromUcs4(&code, 1));
    }
  }
  return Settled(XSettle());
}

QJsonObject Key(const QJsonObject& request) {
  // The keys by name, as the X server's keyboard map has them.
  static const QHash<QString, xcb_keysym_t> keys = {
      {"Return", 0xff0d}, {"Escape", 0xff1b}, {"Backspace", 0xff08}, {"Tab", 0xff09},
      {"Down", 0xff54},   {"Up", 0xff52},     {"A", 'a'},           {"V", 'v'}};
  const QString name = request.value("key").toString();
  if (!keys.contains(name)) return Failure("no key " + name);
  if (ForOtherWindow(request)) return NotHeld(request);
  if (!XKeyClick(keys.value(name), Modifiers(request.value("modifiers").toString())))
    return Failure("no key " + name + " in the keyboard map");
  return Settled(XSettle());
}

// The one input the agent places itself: files dragged in come from another
// program through the X server's drag and drop protocol, between two of its
// clients, which fake input cannot start; the drag's events go straight to
// the window instead, as Qt makes them from that protocol.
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
  // The window that holds the X server's input focus: the one a person's
  // keys reach ("" when none of the program's does).
  QWindow* xFocus = XConnection() ? XFocusWindow() : nullptr;
  return {{"ok", true}, {"windows", list}, {"loose", loose}, {"xFocus", xFocus ? xFocus->objectName() : QString()}};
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
  // The input is a person's through the X server: none without one.
  static const QStringList kInput = {"click", "hover", "wheel", "type", "key", "dialogs", "keyboard"};
  if (kInput.contains(op) && !XConnection()) return Failure("the program has no X connection");
  if (op == "windows") return Windows();
  if (op == "dialogs") return Dialogs();
  if (op == "keyboard") return Keyboard(request);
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
