// The real program driven from a test, as a person would drive it: VordaChat
// of the test build type in a process of its own, under the test's Xvfb,
// against vorda-peer in another, reached through the test agent the program
// loads (app_journey_agent.cpp): items found by object name, clicks and keys
// a person's as the X server delivers them (the agent activates no window:
// keys reach the window the program gave the keyboard), pictures of the
// windows, the URLs it hands to the desktop. Everything the program prints
// is kept; PageWarnings is the one check of it that the window tests of the
// real program share.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace program_driver {

// Waits stretch under a sanitizer, though not as far as its usual factor.
int Slowdown();

// Waits, handling this process's events (the clipboard it offers), until
// pred holds or the time is up.
bool Until(const std::function<bool()>& pred, int seconds = 20);

// Whether a line the program printed (as "[type] category: message") is a
// fault of our pages or of the program: a warning or critical message of
// the QML engine or of a page's script (its file, a script error, a console
// warning), a picture that did not load, or a sanitizer's report.
bool IsPageFault(const QString& line);

// vorda-peer (the program at peerProgram) on free ports with a state folder
// of its own.
class DemoService {
 public:
  DemoService(const QString& folder, const std::string& peerProgram);
  ~DemoService();

  // A GET of target (a path and query) on the service's HTTP port, as the
  // demo's own requests ("/demo/media?from=...&to=...") are made, with the
  // token of a sign-in when one is given; whether it was answered 200.
  bool Get(const QString& target, const std::string& token = std::string());

  int httpPort() const { return httpPort_; }
  int httpsPort() const { return httpsPort_; }
  const QString& certificate() const { return certificate_; }

 private:
  QString certificate_;
  QProcess process_;
  QString said_;
  int httpPort_ = 0;
  int httpsPort_ = 0;
};

// A started VordaChat (the program at executable) with the agent library
// named by agent, listening on socket.
class Program {
 public:
  Program(const std::string& executable, const std::string& agent, const DemoService& service,
          const QString& socket);
  ~Program();

  // Connects to the agent once it listens.
  bool Connect();
  // One request to the agent; a refusal fails the test unless refusable.
  QJsonObject Ask(const QJsonObject& request, bool refusable = false);

  // The lines the program printed that are faults of our pages or of the
  // program: QML warnings (binding loops, failed loads), JavaScript errors
  // and console warnings, and sanitizer reports.
  QStringList PageWarnings();
  // Those printed since the last call: what one case of a test caused.
  QStringList NewPageWarnings();
  // The end of a case that shares the program with others: fails on a page
  // fault printed during the case, and prints the program's output when
  // the case failed.
  void EndCase();

  // Everything the program printed so far.
  const QString& Output();

  bool WaitForExit();
  QProcess& process() { return process_; }

 private:
  void Drain();

  QString socket_;
  QProcess process_;
  QLocalSocket link_;
  QString output_;
  int warningsSeen_ = 0;
};

// What the test does and sees through the agent.
class Person {
 public:
  // Pictures go to pictures (a folder), numbered.
  Person(Program& program, const QString& pictures);

  QJsonObject Item(const QString& path, const QStringList& props = {});
  QJsonValue Prop(const QString& path, const QString& name);
  bool Visible(const QString& path);
  int Count(const QString& path);
  bool WaitVisible(const QString& path, int seconds = 30);
  bool WaitGone(const QString& path, int seconds = 30);
  // Waits until the item at path stands still: a menu or popup that slides
  // or grows into place is clicked where it ends, as a person would.
  bool Settled(const QString& path);

  void Click(const QString& path, QJsonObject extra = {});
  // A click that the agent may refuse without failing the test: false when
  // the item had moved out of its window (a row of a list still settling).
  bool TryClick(const QString& path, QJsonObject extra = {});
  // One click on path once a person could click it (it shows, stands still,
  // takes input, and the guard of the menu holding it against the clicks
  // that opened it has ended), then waits until done holds. A control that
  // ignores its first click fails: there is no second.
  bool ClickOnce(const QString& path, const std::function<bool()>& done, QJsonObject extra = {});
  bool ClickOnce(const QString& path, const QString& shown);
  // The windows shown, by name, with the one active marked: what a person
  // would see when a click seems to do nothing.
  std::string Windows();
  // The names of the windows shown.
  QStringList WindowNames();
  // The closed page windows that have no owner, by class and name. A window
  // kept for reuse is one of a kind; one made per opening and never
  // destroyed comes again with the next opening.
  QStringList LooseWindows();
  // At the end of a case: no closed window is there twice.
  void ExpectNoWindowTwice();
  void Hover(const QString& path);
  // Turns the wheel steps notches over path (positive: away, up).
  void Wheel(const QString& path, int steps);
  // Turns the wheel over the list until the item at path shows whole
  // within it, as a person scrolls to a message. A row the list has shown
  // and then drops while the wheel turns (the list placed itself elsewhere)
  // fails it.
  bool ScrollTo(const QString& path, const QString& list);
  // Where the last ScrollTo last saw the row against its list, for the
  // message of a scroll that did not end with the row in view.
  const QString& ScrollSeen() const { return scrollSeen_; }
  // Whether a person's keys now reach the item at path: it has the active
  // focus and its window holds the keyboard. A window gives an item the
  // active focus as it shows, before the window system has given the
  // window the keyboard; keys typed then go to the window that had it.
  bool HasKeyboard(const QString& path);
  // Waits until the item at path has the keyboard, as a person waits for
  // the caret before typing; fails the test when it never comes.
  void WaitKeyboard(const QString& path);
  void Type(const QString& text);
  void Key(const QString& key, const QString& modifiers = {});
  // A click into the input at path and, once it has the keyboard, keys.
  void ClickAndType(const QString& path, const QString& text);
  // The titles of the widget dialogs shown (the file dialog where the
  // desktop offers none), and keys into the one titled window once it
  // holds the keyboard (the test fails when it never does).
  QStringList Dialogs();
  void TypeIn(const QString& window, const QString& text);
  void KeyIn(const QString& window, const QString& key, const QString& modifiers = {});
  QJsonObject Drop(const QString& path, const QStringList& files);
  // From now on the path's state at every frame drawn; with marks, each
  // click is marked among them ({"clicked": path}, after the state just
  // before it).
  void Record(const QString& path, const QStringList& props, bool marks = false);
  QJsonArray Recorded(const QString& path);
  // The URLs the program asked the desktop to open (a browser, a viewer, a
  // file manager), oldest first; the program's agent keeps them instead.
  QStringList Opened();

  // Picture number n of the tour: the window holding path.
  void Picture(int n, const QString& name, const QString& path);

 private:
  // Whether the titled widget dialog comes to hold the keyboard.
  bool WaitDialogKeyboard(const QString& window);

  Program& program_;
  QString pictures_;
  QString scrollSeen_;
};

// Settings before the first start: the program in English.
void ChooseEnglish();
// The sign-in of the first demo account by phone and code; pictures takes
// the phone form's picture.
void SignIn(Person& me, bool pictures);
// Types into the conversation column's search bar.
void Search(Person& me, const QString& text);
// Opens a conversation through the search: its name, then Return.
void OpenBySearch(Person& me, const QString& name, const QString& account);
// The row of the open chat that shows content.
QString RowOf(const QString& content);
// The text a rich text shows.
QString PlainText(const QString& html);

}  // namespace program_driver
