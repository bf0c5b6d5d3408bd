// The test build type (1): the core talks plain HTTP and no product
// configuration is fetched.
#include <gtest/gtest.h>

#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"

namespace {

TEST(PlainBuild, TalksHttpAndFetchesNoProductConfiguration) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(false));
  ImUiInterface* bridge = ImUiInterface::instance();
  // Exists before initInterface, so the check for 200209 at the end also covers what is delivered
  // during start-up.
  TDeliveryRecorder recorder;
  bridge->initInterface();
  EXPECT_TRUE(bridge->isTest());
  EXPECT_EQ(HConfig::instance()->version(), "1.3.2.39-test");

  const QString url = bridge->getUrl("/public/info/checkversion.do");
  EXPECT_EQ(url.toStdString(), "http://" + peer.ServerAddress() + "/public/info/checkversion.do");
  // The reply is set before the post goes out, so the request can't reach the peer ahead of it.
  peer.http().SetReply("/public/info/checkversion.do", TPeerReply{200, "application/json", {}, "{\"code\":1}"});
  const int dialog = bridge->CreateDialogID();
  bridge->SendPost(dialog, url.toUtf8().constData(), "{}");
  // The answer arrives through the event loop, matched by its dialog id; the assert also keeps the
  // next line from dereferencing null.
  ASSERT_TRUE(RunEventsUntil([&] { return recorder.find(200102, dialog) != nullptr; }));
  EXPECT_EQ(recorder.find(200102, dialog)->status, 0);
  // Exactly one request, so a repeated post fails here and index 0 below is valid.
  ASSERT_EQ(peer.RequestsOf("/public/info/checkversion.do").size(), 1u);
  EXPECT_EQ(peer.RequestsOf("/public/info/checkversion.do")[0].scheme, "http");

  // Released before the absence checks, so they span the bridge's whole run from initInterface on,
  // while the peer is still up.
  bridge->releaseInterface();
  EXPECT_TRUE(peer.RequestsOf(TBridgePeer::kProductConfigObject).empty());
  EXPECT_TRUE(recorder.of(200209).empty());
  EXPECT_TRUE(peer.objects().LastRefusal().empty());
  peer.Stop();
}

}  // namespace
