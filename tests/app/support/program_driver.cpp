/*
 * Runs the service and the program as child processes and turns the steps of a test into JSON
 * requests to the agent inside the program. A DemoService has to be up before a Program is made,
 * because its ports and certificate go into the program's environment, and Connect has to succeed
 * before the first Ask. Person's looks, clicks and keys go through Ask, one line out and one line
 * back over the local socket. Until is the shared wait: a condition that asks the agent sees the
 * interface afresh at each poll. The free functions at the end combine these steps into sign-in
 * and search.
 */
#include "support/program_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QRectF>
#include <QTcpServer>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>
#include <memory>
#include <vector>

#include "demo_service.h"
#include "support/time_limits.h"

namespace program_driver {
namespace {

// Ports free now on 127.0.0.1 for TCP and UDP (the IM port is UDP), each
// held until all are chosen.
QList<int> FreePorts(int count) {
  // Both lists also keep the sockets of a rejected pair, so the system cannot offer the same
  // number again. They all close on return, which frees the ports for the service to take.
  std::vector<std::unique_ptr<QTcpServer>> tcp;
  std::vector<std::unique_ptr<QUdpSocket>> udp;
  QList<int> ports;
  while (ports.size() < count) {
    tcp.push_back(std::make_unique<QTcpServer>());
    if (!tcp.back()->listen(QHostAddress::LocalHost)) return {};
    udp.push_back(std::make_unique<QUdpSocket>());
    // The TCP port is picked by the system, and it counts only if the same number is free for UDP
    // too. A failed bind just leads to another round.
    if (udp.back()->bind(QHostAddress::LocalHost, tcp.back()->serverPort())) ports << tcp.back()->serverPort();
  }
  return ports;
}

}  // namespace

// Sanitizer reports are looked for first because they do not come through Qt's message pattern and
// so have no "[warning]" in front. For the rest both the kind and a mark must fit: "[warning] qml:
// x" is a fault, "[debug] qml: x" is not.
bool IsPageFault(const QString& line) {
  if (line.contains("runtime error:") || line.contains("Sanitizer")) return true;
  if (!line.startsWith("[warning]") && !line.startsWith("[critical]")) return false;
  static const QStringList kMarks = {" qml: ", " js: ", ".qml:", "qrc:", "QML", "<Unknown File>",
                                     "TypeError", "ReferenceError", "SyntaxError", "RangeError"};
  for (const QString& mark : kMarks)
    if (line.contains(mark)) return true;
  return false;
}

// Any sanitizer factor above 1 becomes 3, so a wait of 20 s may last 60 s.
int Slowdown() { return SanitizerSlowdown() > 1 ? 3 : 1; }

// The condition is tested before the clock, so it runs at least once and gets a last look after
// the final pause. With 0 seconds and a condition that is false at once, elapsed 0 is not above 0:
// one 25 ms pause runs, then the wait gives up. Picture uses exactly that as a short delay.
bool Until(const std::function<bool()>& pred, int seconds) {
  QElapsedTimer waited;
  waited.start();
  while (!pred()) {
    if (waited.elapsed() > seconds * 1000 * Slowdown()) return false;
    // A local event loop instead of a sleep: sockets, child output and the clipboard of this
    // process are served between two looks.
    QEventLoop loop;
    QTimer::singleShot(25, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// A port another process takes between the choice and the start is chosen
// again.
DemoService::DemoService(const QString& folder, const std::string& peerProgram)
    : certificate_(folder + "/vorda-peer-ca.pem") {
  // Up to five starts, each with newly chosen ports; the loop ends as soon as a started service is
  // still running after its wait.
  for (int attempt = 0; attempt < 5 && process_.state() != QProcess::Running; ++attempt) {
    const QList<int> ports = FreePorts(5);
    if (ports.size() != 5) {
      ADD_FAILURE() << "no free ports";
      return;
    }
    // Output of an earlier attempt must go, or its "state" line could end the wait for this one
    // too early.
    said_.clear();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QString::fromStdString(peerProgram),
                   {"--cert", certificate_, "--state", folder + "/peer", "--http-port", QString::number(ports[0]),
                    "--https-port", QString::number(ports[1]), "--im-port", QString::number(ports[2]),
                    "--tracker-port", QString::number(ports[3]), "--storage-port", QString::number(ports[4])});
    httpPort_ = ports[0];
    httpsPort_ = ports[1];
    // The service says where it listens within seconds; with three busy
    // loops a core beside other tests, it once said nothing for 20 s.
    EXPECT_TRUE(Until([this] {
      // The wait also ends when the process has stopped, so a lost port leads to the next attempt
      // and not to a failed expectation.
      said_ += QString::fromUtf8(process_.readAll());
      return said_.contains("\nstate ") || process_.state() == QProcess::NotRunning;
    }, 60)) << said_.toStdString();
    if (process_.state() != QProcess::Running) process_.waitForFinished();
  }
  // Judged once after the loop: a service that came up on a later attempt passes, and its output
  // explains a failure.
  EXPECT_EQ(process_.state(), QProcess::Running) << said_.toStdString();
}

// The reply is declared after the manager and so is destroyed before it. The outcome of the wait
// is read from the reply itself: one that is unfinished, or has no HTTP status (which reads as 0),
// gives false.
bool DemoService::Get(const QString& target, const std::string& token) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl("http://127.0.0.1:" + QString::number(httpPort_) + target));
  if (!token.empty()) request.setRawHeader("VD-IM-TOKEN", QByteArray::fromStdString(token));
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  Until([&] { return reply->isFinished(); }, 60);
  return reply->isFinished() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

// The service is asked to end and gets 30 s, times Slowdown(), to do so; QProcess kills whatever
// still runs when the member is destroyed.
DemoService::~DemoService() {
  process_.terminate();
  process_.waitForFinished(30000 * Slowdown());
}

// The environment is copied here, so variables such as XDG_CONFIG_HOME must be set before the
// constructor runs. It returns without waiting for the agent; Connect does that.
Program::Program(const std::string& executable, const std::string& agent, const DemoService& service,
                 const QString& socket)
    : socket_(socket) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VORDA_SERVER", "127.0.0.1:" + QString::number(service.httpPort()));
  environment.insert("VORDA_OSS", "127.0.0.1:" + QString::number(service.httpsPort()));
  environment.insert("VORDA_CA", service.certificate());
  environment.insert("VORDA_TEST_AGENT", QString::fromStdString(agent));
  environment.insert("VORDA_TEST_AGENT_SOCKET", socket);
  // As root the program switches the web engine's sandbox off itself; the
  // tests start it as a person does.
  environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
  // Each line says its kind and category, so warnings stand out from the
  // rest and a script's console lines are known by theirs.
  environment.insert("QT_MESSAGE_PATTERN", "[%{type}] %{category}: %{message}");
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(QString::fromStdString(executable), QStringList{});
}

// A program that has already ended is left alone. One still running is killed outright, so none of
// its own exit work happens; a test that wants a normal end makes it quit and calls WaitForExit
// first.
Program::~Program() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(30000);
}

// Each round tries a new connection, because the first ones may come before the agent listens.
bool Program::Connect() {
  return Until([this] {
    Drain();
    link_.connectToServer(socket_);
    return link_.waitForConnected(1000);
  }, 60);
}

// Compact JSON has no line break inside, so one line is one message. On a lost connection or a
// time-out the answer is an empty object: it counts as a refusal, and callers read false, 0 or an
// empty string from it.
QJsonObject Program::Ask(const QJsonObject& request, bool refusable) {
  link_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
  link_.flush();
  QElapsedTimer waited;
  waited.start();
  // Ends on a whole line, a lost connection or the time limit. Events are handled meanwhile, since
  // the program may need something from this process, such as its clipboard, before it can answer.
  while (!link_.canReadLine() && link_.state() == QLocalSocket::ConnectedState &&
         waited.elapsed() < 60000 * Slowdown()) {
    QCoreApplication::processEvents();
    link_.waitForReadyRead(10);
  }
  const QJsonObject answer = QJsonDocument::fromJson(link_.readLine()).object();
  if (!answer.value("ok").toBool() && !refusable)
    ADD_FAILURE() << QJsonDocument(request).toJson().toStdString() << " -> "
                  << answer.value("error").toString().toStdString();
  return answer;
}

// Scans the whole output at each call. Output is only ever appended, so earlier findings keep
// their places, which NewPageWarnings relies on.
QStringList Program::PageWarnings() {
  Drain();
  QStringList found;
  for (const QString& line : output_.split('\n'))
    if (IsPageFault(line)) found << line;
  return found;
}

QStringList Program::NewPageWarnings() {
  const QStringList warnings = PageWarnings();
  // With 3 warnings seen before and 5 found now, the last 2 are new and the mark moves to 5.
  const QStringList fresh = warnings.mid(warningsSeen_);
  warningsSeen_ = warnings.size();
  return fresh;
}

// Order matters: a page fault fails the expectation first, so HasFailure then sees it and the
// output is printed for that case as well. Taking the new warnings also keeps them out of the next
// case.
void Program::EndCase() {
  const QStringList fresh = NewPageWarnings();
  EXPECT_TRUE(fresh.isEmpty()) << fresh.join("\n").toStdString();
  if (::testing::Test::HasFailure()) fprintf(stderr, "%s\n", Output().toStdString().c_str());
}

const QString& Program::Output() {
  Drain();
  return output_;
}

// Returns true at once for a program that has already ended.
bool Program::WaitForExit() {
  return Until([this] {
    Drain();
    return process_.state() == QProcess::NotRunning;
  }, 60);
}

// PageWarnings and Output call this first, so what they return includes everything that has
// arrived by then.
void Program::Drain() { output_ += QString::fromUtf8(process_.readAll()); }

// Only a reference to the program is kept, so the Program must outlive its Person.
Person::Person(Program& program, const QString& pictures) : program_(program), pictures_(pictures) {}

// The answer holds found, visible and the geometry, and under props the values of the properties
// asked for.
QJsonObject Person::Item(const QString& path, const QStringList& props) {
  return program_.Ask({{"op", "item"}, {"path", path}, {"props", QJsonArray::fromStringList(props)}});
}

// A missing item or property gives an undefined value, which reads as an empty string, 0 or false.
QJsonValue Person::Prop(const QString& path, const QString& name) {
  return Item(path, {name}).value("props").toObject().value(name);
}

bool Person::Visible(const QString& path) {
  const QJsonObject item = Item(path);
  return item["found"].toBool() && item["visible"].toBool();
}

int Person::Count(const QString& path) { return program_.Ask({{"op", "count"}, {"path", path}})["count"].toInt(); }

bool Person::WaitVisible(const QString& path, int seconds) {
  return Until([&] { return Visible(path); }, seconds);
}

// An item that no longer exists counts as gone, just like a hidden one.
bool Person::WaitGone(const QString& path, int seconds) {
  return Until([&] { return !Visible(path); }, seconds);
}

// Needs three looks in a row that equal the one before. With y at 40, 44, 48, 48, 48, 48 the count
// goes 0, 0, 0, 1, 2, 3 and the wait ends at the sixth look.
bool Person::Settled(const QString& path) {
  QRectF last;
  int still = 0;
  return Until([&] {
    const QJsonObject item = Item(path);
    const QRectF now(item["x"].toDouble(), item["y"].toDouble(), item["width"].toDouble(), item["height"].toDouble());
    still = now == last ? still + 1 : 0;
    last = now;
    return still >= 3;
  }, 10);
}

// An item that keeps moving is clicked anyway once Settled gives up. The op and path are inserted
// last, so extra can add arguments but not replace these two. A failed ASSERT leaves only this
// function; the calling test goes on.
void Person::Click(const QString& path, QJsonObject extra) {
  ASSERT_TRUE(WaitVisible(path)) << path.toStdString() << "; " << Windows();
  Settled(path);
  extra.insert("op", "click");
  extra.insert("path", path);
  program_.Ask(extra);
}

// Also false when the item never shows, without a recorded failure.
bool Person::TryClick(const QString& path, QJsonObject extra) {
  if (!WaitVisible(path)) return false;
  Settled(path);
  extra.insert("op", "click");
  extra.insert("path", path);
  return program_.Ask(extra, true).value("ok").toBool();
}

bool Person::ClickOnce(const QString& path, const std::function<bool()>& done, QJsonObject extra) {
  const QString guard = "hostMenu.avoidDoubleClickTimerNotRunning";
  const bool ready = WaitVisible(path) && Settled(path) && Until([&] {
    const QJsonObject props = Item(path, {"enabled", guard})["props"].toObject();
    // A page without the guard property gives no bool for it, and that counts as no guard. Where
    // it exists, it must be true before the click goes out.
    return props["enabled"].toBool() && (!props[guard].isBool() || props[guard].toBool());
  }, 10);
  if (!ready) return false;
  extra.insert("op", "click");
  extra.insert("path", path);
  program_.Ask(extra);
  return Until(done, 30);
}

bool Person::ClickOnce(const QString& path, const QString& shown) {
  return ClickOnce(path, [&] { return Visible(shown); });
}

QStringList Person::WindowNames() {
  QStringList names;
  for (const QJsonValue& window : program_.Ask({{"op", "windows"}})["windows"].toArray())
    names << window["name"].toString();
  return names;
}

QStringList Person::LooseWindows() {
  QStringList loose;
  for (const QJsonValue& window : program_.Ask({{"op", "windows"}})["loose"].toArray()) loose << window.toString();
  return loose;
}

// Polls for up to 10 s, which leaves closed windows time to be destroyed. A loose list of A, B, A
// fails with A; A, B passes.
void Person::ExpectNoWindowTwice() {
  QStringList twice;
  EXPECT_TRUE(Until([&] {
    const QStringList loose = LooseWindows();
    // Rebuilt at each look, so the message names what was doubled at the last one.
    twice.clear();
    for (const QString& window : loose)
      if (loose.count(window) > 1 && !twice.contains(window)) twice << window;
    return twice.isEmpty();
  }, 10)) << "closed windows left behind, each more than once: " << twice.join(", ").toStdString();
}

// Streamed into an assertion it runs only after the condition has failed, so it shows the windows
// of that moment and costs a passing test nothing.
std::string Person::Windows() {
  QStringList shown;
  const QJsonObject windows = program_.Ask({{"op", "windows"}});
  for (const QJsonValue& window : windows["windows"].toArray())
    shown << window["name"].toString() + (window["active"].toBool() ? " (active)" : "");
  const QString focus = windows["xFocus"].toString();
  return "windows shown: " + shown.join(", ").toStdString() +
         "; the X input focus: " + (focus.isEmpty() ? "none of the program's windows" : focus).toStdString();
}

void Person::Hover(const QString& path) {
  ASSERT_TRUE(WaitVisible(path)) << path.toStdString();
  program_.Ask({{"op", "hover"}, {"path", path}});
}

void Person::Wheel(const QString& path, int steps) {
  program_.Ask({{"op", "wheel"}, {"path", path}, {"steps", steps}});
}

bool Person::ScrollTo(const QString& path, const QString& list) {
  // In view and still over a few looks: a list that loads more rows at its
  // top moves them once more after the wheel has brought them in. A list
  // builds only the rows near its view: a row not built yet is looked for
  // up to the list's top and then down to its end; one it has built stays
  // built while the wheel turns toward it.
  int still = 0;
  double last = -1;
  // Direction of the wheel: 0 before the first turn, 1 up, -1 down.
  int toward = 0;
  bool seen = false;
  bool lost = false;
  const bool found = Until([&] {
    const QJsonObject item = Item(path);
    const QJsonObject view = Item(list, {"moving", "atYBeginning", "atYEnd"});
    if (!view["found"].toBool()) {
      scrollSeen_ = "no list";
      return false;
    }
    const QJsonObject state = view["props"].toObject();
    if (!item["found"].toBool()) {
      // Returning true ends the wait at once, and lost then makes the whole scroll a failure.
      if (seen) {
        scrollSeen_ += "; then the list dropped the row";
        lost = true;
        return true;
      }
      scrollSeen_ = "the row is not built";
      // The search begins upward (0 to 1), turns to -1 when the list reports its beginning, and
      // back to 1 at its end, so it sweeps to and fro until the row is built or time runs out.
      if (toward == 0 || (toward > 0 && state["atYBeginning"].toBool())) {
        toward = toward == 0 ? 1 : -1;
      } else if (toward < 0 && state["atYEnd"].toBool()) {
        toward = 1;
      }
      Wheel(list, toward);
      return false;
    }
    seen = true;
    // Both edges are relative to the list. A row at y 150, 40 high, in a list at y 100, 300 high,
    // gives top 50 and bottom 50 + 40 - 300 = -210: at least 0 and at most 0, so it shows whole. A
    // row taller than the list can never meet both.
    const double top = item["y"].toDouble() - view["y"].toDouble();
    const double bottom = top + item["height"].toDouble() - view["height"].toDouble();
    scrollSeen_ = QString("the row from %1 to %2 px of a list %3 px high%4")
                      .arg(top)
                      .arg(top + item["height"].toDouble())
                      .arg(view["height"].toDouble())
                      .arg(state["moving"].toBool() ? ", moving" : "");
    if (top >= 0 && bottom <= 0) {
      // Four repeats of the same position are needed, and a move within the view starts the count
      // again.
      still = item["y"].toDouble() == last ? still + 1 : 0;
      last = item["y"].toDouble();
      return still >= 4;
    }
    still = 0;
    // A row starting above the view (top below 0) needs the wheel turned up, otherwise down, one
    // notch per look so that it is not overshot by much.
    toward = top < 0 ? 1 : -1;
    Wheel(list, toward);
    return false;
  });
  return found && !lost;
}

bool Person::HasKeyboard(const QString& path) {
  return program_.Ask({{"op", "keyboard"}, {"path", path}})["held"].toBool();
}

void Person::WaitKeyboard(const QString& path) {
  EXPECT_TRUE(Until([&] { return HasKeyboard(path); }, 10)) << path.toStdString() << " takes the keyboard; " << Windows();
}

void Person::Type(const QString& text) { program_.Ask({{"op", "type"}, {"text", text}}); }

void Person::Key(const QString& key, const QString& modifiers) {
  program_.Ask({{"op", "key"}, {"key", key}, {"modifiers", modifiers}});
}

void Person::ClickAndType(const QString& path, const QString& text) {
  Click(path);
  WaitKeyboard(path);
  Type(text);
}

QStringList Person::Dialogs() {
  QStringList titles;
  for (const QJsonValue& title : program_.Ask({{"op", "dialogs"}})["titles"].toArray()) titles << title.toString();
  return titles;
}

bool Person::WaitDialogKeyboard(const QString& window) {
  return Until([&] { return program_.Ask({{"op", "dialogs"}})["keyboard"].toString() == window; }, 10);
}

// The result of the wait is not used: the request names the window, and a refusal by the agent is
// what fails the test.
void Person::TypeIn(const QString& window, const QString& text) {
  WaitDialogKeyboard(window);
  program_.Ask({{"op", "type"}, {"window", window}, {"text", text}});
}

void Person::KeyIn(const QString& window, const QString& key, const QString& modifiers) {
  WaitDialogKeyboard(window);
  program_.Ask({{"op", "key"}, {"window", window}, {"key", key}, {"modifiers", modifiers}});
}

QJsonObject Person::Drop(const QString& path, const QStringList& files) {
  return program_.Ask({{"op", "drop"}, {"path", path}, {"files", QJsonArray::fromStringList(files)}});
}

void Person::Record(const QString& path, const QStringList& props, bool marks) {
  program_.Ask({{"op", "record"}, {"path", path}, {"props", QJsonArray::fromStringList(props)}, {"marks", marks}});
}

QJsonArray Person::Recorded(const QString& path) {
  return program_.Ask({{"op", "recorded"}, {"path", path}})["states"].toArray();
}

QStringList Person::Opened() {
  QStringList urls;
  for (const QJsonValue& url : program_.Ask({{"op", "opened"}})["urls"].toArray()) urls << url.toString();
  return urls;
}

void Person::Picture(int n, const QString& name, const QString& path) {
  ASSERT_TRUE(QDir().mkpath(pictures_));
  // Two frames after the last change.
  Until([] { return false; }, 0);
  // Number 1 and name login_phone give "01_login_phone.png"; two digits keep the files in order.
  const QString file = QString("%1/%2_%3.png").arg(pictures_).arg(n, 2, 10, QChar('0')).arg(name);
  program_.Ask({{"op", "grab"}, {"path", path}, {"file", file}});
  // Reading the file back shows that the agent really wrote a picture.
  EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
}

// Call it before the Program is made, with XDG_CONFIG_HOME naming the test's own folder: opening
// for writing replaces a settings file already there.
void ChooseEnglish() {
  const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Vorda";
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile settings(folder + "/Vorda Chat.conf");
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[General]\nCurrentLanguage=0\n");
}

// A failed ASSERT ends only this function, so a caller that goes on must check for a fatal failure
// itself.
void SignIn(Person& me, bool pictures) {
  const TPeerAccount first = TPeerDemo::Accounts()[0];
  ASSERT_TRUE(me.WaitVisible("qrcodeHolder", 60)) << "the login window opens on the QR code";
  me.Click("switchLoginMode");
  ASSERT_TRUE(me.WaitVisible("phoneInput"));
  // The number may already be filled in, and typing it again would add to it. The expectation
  // after this covers both cases.
  if (me.Prop("phoneInput", "text").toString().isEmpty())
    me.ClickAndType("phoneInput", QString::fromStdString(first.phone));
  EXPECT_EQ(me.Prop("phoneInput", "text").toString().toStdString(), first.phone);
  me.Click("sendCodeButton");
  if (pictures) me.Picture(1, "login_phone", "phoneInput");
  me.ClickAndType("codeInput", "123456");
  ASSERT_TRUE(me.WaitVisible("@mainPage/leftBar", 60)) << "the main window replaces the login window";
  ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/userLogo", "status").toInt() == 1; }))
      << "the account's picture is shown";
  EXPECT_TRUE(me.Prop("@mainPage/userLogo", "source").toString().contains("portrait"))
      << me.Prop("@mainPage/userLogo", "source").toString().toStdString();
}

void Search(Person& me, const QString& text) {
  me.Click("@mainPage/sessionSearchBar/searchInput");
  me.WaitKeyboard("@mainPage/sessionSearchBar/searchInput");
  // Selects what an earlier search left, so the new text replaces it.
  me.Key("A", "ctrl");
  me.Type(text);
  // Waiting for the result view to take over the text keeps a caller from reading the results of
  // the previous search.
  ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/searchResultView", "searchText").toString() == text; }));
}

void OpenBySearch(Person& me, const QString& name, const QString& account) {
  Search(me, name);
  // Return opens the current result, so it must be the wanted account first; a name alone may
  // match several.
  ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/searchResultView", "currentAccount").toString() == account; }));
  me.Key("Return");
  ASSERT_TRUE(me.WaitGone("@mainPage/searchResultView"));
  ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/sessionListPage", "currentAccount").toString() == account; }))
      << me.Prop("@mainPage/sessionListPage", "currentAccount").toString().toStdString();
  ASSERT_TRUE(me.WaitVisible("@mainPage/textArea"));
}

// The content goes into the path as it is: "hi" gives a path ending in "[modelData.content=hi]".
QString RowOf(const QString& content) {
  return "@mainPage/sessionListView/HSessionDelegate[modelData.content=" + content + "]";
}

// Tags go and entities are resolved: "<b>Hi</b> &amp; bye" becomes "Hi & bye".
QString PlainText(const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText(); }

}  // namespace program_driver
