// Every web view of the program under Xvfb with the web engine: a page from
// somebody else, served over HTTPS by the demo service, holds a frame of
// links to other schemes (a network share, a package installer, mail, local
// files, a redirect to one) and links of its own to them, in the same window
// and in new ones. Clicked as a person clicks them, none reaches the
// desktop's handlers, while http and https pages still load in the frames
// and in the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "login/im_login_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/demo_program.h"
#include "support/qml_warning_gate.h"
#include "support/qstring_print.h"
#include "support/window_driver.h"

namespace {

DemoProgram* g_program = nullptr;

// The desktop's handlers of the schemes the page links to: every address
// the desktop is asked to open is recorded, none opened.
class DesktopRecorder : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSchemes[] = {"smb", "apt", "mailto", "file", "ssh"};
  DesktopRecorder() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~DesktopRecorder() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  QStringList opened;

 public slots:
  void open(const QUrl& url) { opened.append(url.toString()); }
};

// Rows of the page, each a link 30 px high below a margin clear of the
// strips that drag the web tab's and the quotes' windows: the frame of
// links, the frame that shows the engine has dealt with every click before
// it, then the page's own links.
constexpr int kTop = 120;
constexpr int kRow = 30;
const char* const kFrameLinks[] = {
    "<a href='smb://host.example/share/x.desktop'>share</a>",
    "<a href='apt:vorda-helper'>package</a>",
    "<a href='mailto:ada@example.com'>mail</a>",
    "<a href='file:///etc/passwd'>file</a>",
    "<a href='ssh://host.example/'>shell</a>",
    "<a target='_blank' href='smb://host.example/share/new.desktop'>share in a new window</a>",
    // Last: an error page may take the frame's place.
    "<a href='/hostile/to-apt'>redirect</a>",
};
constexpr int kFrameRows = sizeof(kFrameLinks) / sizeof(kFrameLinks[0]);
constexpr int kSentinelRow = kFrameRows;
const char* const kPageLinks[] = {
    "<a href='smb://host.example/share/main.desktop'>share</a>",
    "<a target='_blank' href='apt:vorda-window'>package in a new window</a>",
};
constexpr int kPageRows = sizeof(kPageLinks) / sizeof(kPageLinks[0]);
// The page's link to a web page in a new window, below its other links; an
// encoded blank in its path.
constexpr int kWebWindowRow = kSentinelRow + 1 + kPageRows;
constexpr char kWebWindowPath[] = "/hostile/new%20window";

std::string Row(const std::string& link) {
  return "<div style='height:" + std::to_string(kRow) + "px'>" + link + "</div>";
}

TPeerReply Html(const std::string& title, const std::string& body) {
  TPeerReply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.headers = {{"Cache-Control", "no-store"}};
  reply.body = "<!doctype html><html><head><title>" + title +
               "</title><style>body{margin:0}a{display:block;height:100%}"
               "iframe{display:block;border:0;width:300px}</style></head><body>" +
               body + "</body></html>";
  return reply;
}

// How often the sentinel frame has been loaded.
int SentinelVisits() {
  int visits = 0;
  for (const TPeerRequest& request : g_program->demo.http.Requests())
    if (request.path == "/hostile/seen") ++visits;
  return visits;
}

void ServePages() {
  TestPeer& http = g_program->demo.http;
  std::string page = "<div style='height:" + std::to_string(kTop) + "px'></div>";
  page += "<iframe src='/hostile/frame' style='height:" + std::to_string(kFrameRows * kRow) + "px'></iframe>";
  page += "<iframe src='/hostile/seen' style='height:" + std::to_string(kRow) + "px'></iframe>";
  for (const char* link : kPageLinks) page += Row(link);
  page += Row("<a target='_blank' href='" + http.HttpBase() + kWebWindowPath + "'>web page in a new window</a>");
  http.SetReply("/hostile/", Html("Hostile", page));
  std::string frame;
  for (const char* link : kFrameLinks) frame += Row(link);
  http.SetReply("/hostile/frame", Html("Links", frame));
  http.SetReply("/hostile/seen", Html("Seen", Row("<a href='/hostile/seen'>again</a>")));
  TPeerReply redirect;
  redirect.redirectTo = "apt:vorda-redirected";
  http.SetReply("/hostile/to-apt", redirect);
  http.SetHandler("/hostile/new window", [](const TPeerRequest&) { return Html("New window", ""); });
}

class ProgramEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_program = new DemoProgram;
    g_program->StartService({});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    g_program->PrepareProgram();
    prepareQmlEngine(*g_program->engine, qApp, g_program->factory.get(), ImLoginManager::instance());
    ServePages();
  }
  void TearDown() override {
    g_program->Stop();
    delete g_program;
    g_program = nullptr;
  }
};

struct ViewCase {
  const char* name;
  const char* window;  // a QML document whose root is the view's window
  const char* view;    // the view's object name
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

const ViewCase kViews[] = {
    {"WebTab",
     "import QtQuick 2.9; import QtQuick.Window 2.2; import \"qrc:/qml/component\" as C; "
     "Window { width: 400; height: 600; C.HWebEngineView { objectName: \"webView\"; anchors.fill: parent } }",
     "webView"},
    {"WebPopup", "import \"qrc:/qml/popups\" as P; P.HWebViewPopupWindow { width: 400; height: 650 }",
     "popupWebView"},
    {"Report", "import \"qrc:/qml/popups\" as P; P.HReportPopupWindow { height: 640 }", "reportWebView"},
    {"Quotes", "import \"qrc:/qml/popups\" as P; P.HQuotesPopupWindow { }", "quotesWebView"},
};

class WebView : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    QQmlComponent component(g_program->engine.get());
    component.setData(GetParam().window, QUrl(QString("qrc:/qml/web_view_%1.qml").arg(GetParam().name)));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_NE(window_, nullptr) << component.errorString().toStdString();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    view_ = FindItem(window_->contentItem(), GetParam().view);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    if (window_) window_->close();
  }

  // Loads a page of the demo service over HTTPS and waits until it and its
  // frames have loaded.
  void Load(const char* path, const QString& title) {
    view_->setProperty("url", QUrl(QString::fromStdString(g_program->demo.http.HttpsBase()) + path));
    ASSERT_TRUE(RunEventsUntil([&] { return !Loading() && view_->property("title").toString() == title; }))
        << view_->property("url").toString().toStdString();
  }
  bool Loading() const { return view_->property("loading").toBool(); }

  // A left click on a row of the page, in the page's own pixels (the view
  // may be drawn scaled).
  void ClickRow(int row) {
    const QPointF at = view_->mapToScene(QPointF(100, kTop + row * kRow + kRow / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at.toPoint());
  }
  // Clicks the sentinel frame's link until its next page is asked for: the
  // engine has then dealt with every click before.
  void ClickSentinel() {
    const int before = SentinelVisits();
    ASSERT_TRUE(RunEventsUntil([&] {
      if (SentinelVisits() > before) return true;
      if (!Loading()) ClickRow(kSentinelRow);
      return RunEventsUntil([&] { return SentinelVisits() > before; }, std::chrono::milliseconds(500));
    }));
  }

  std::unique_ptr<QQuickWindow> window_;
  QQuickItem* view_ = nullptr;
};

TEST_P(WebView, OnlyWebAddressesLeaveThePage) {
  DesktopRecorder desktop;
  Load("/hostile/", "Hostile");
  // The first click also shows the page takes clicks.
  ClickSentinel();
  for (int row = 0; row < kFrameRows; ++row) {
    ClickRow(row);
    ClickSentinel();
  }
  for (int row = 0; row < kPageRows; ++row) {
    ClickRow(kSentinelRow + 1 + row);
    ClickSentinel();
    EXPECT_EQ(view_->property("title").toString(), "Hostile") << row;
  }
  // The view asked for an address of another scheme, as a page's new window
  // might be given to it.
  view_->setProperty("url", QUrl("smb://host.example/share/asked.desktop"));
  ClickSentinel();
  EXPECT_EQ(desktop.opened, QStringList());

  // A page's new window with a web address opens in the view.
  ClickRow(kWebWindowRow);
  ASSERT_TRUE(RunEventsUntil([&] { return !Loading() && view_->property("title").toString() == "New window"; }))
      << view_->property("url").toString().toStdString();
  EXPECT_EQ(view_->property("url").toUrl().toEncoded().toStdString(),
            g_program->demo.http.HttpBase() + kWebWindowPath);
  EXPECT_EQ(desktop.opened, QStringList());
  EXPECT_TRUE(g_program->openedUrls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryView, WebView, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The web engine's profile goes to a home of this process's own.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  prepareSceneGraph();
  prepareWebEngine();
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);
  return RUN_ALL_TESTS();
}

#include "app_web_views_test.moc"
