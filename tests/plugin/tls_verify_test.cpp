// Every TLS connection of the library verifies the server: a queued request,
// a synchronous call and object storage reach a peer whose certificate the
// peer's CA issued for 127.0.0.1 (the CA trusted through VORDA_CA), and treat
// a self-signed certificate or one for another host like a server that
// refuses the connection: the same answers, and not a byte of the request
// sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api_codes.h"
#include "net/oss_file.h"
#include "peer_cert.h"
#include "support/net_helpers.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

TPeerReply Reply(const std::string& contentType, const std::string& body) {
  TPeerReply reply;
  reply.contentType = contentType;
  reply.body = body;
  return reply;
}

struct TAnswers {
  int queuedGet = -1;
  std::string syncGet;
  int ossDownload = -1;
};

class TlsVerifyTest : public testing::Test {
 protected:
  void SetUp() override { host_.Start(); }
  void TearDown() override {
    host_.Release();
    ResetOssConfig();
  }

  // The answers of the three paths against an HTTPS server on port.
  TAnswers Ask(int port) {
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    TAnswers answers;
    int id = host_.SendGet(host_.CreateDialogID(), (base + "/v.do").c_str());
    answers.queuedGet = host_.AnswerOf(_REQUEST_HTTP_SENDGET, id).status;
    answers.syncGet = host_.SyncSendGet(1, (base + "/v.do").c_str());
    TOssConfig config = GetOssConfig();
    config.targetHost = "127.0.0.1";
    config.targetPort = port;
    SetOssConfig(config);
    answers.ossDownload = host_.DownloadFileSyncAliOSS("/object", dir_.File("object").c_str());
    return answers;
  }

  TestHost host_;
  TempDir dir_;
};

TEST_F(TlsVerifyTest, OnlyAServerTheTrustStoreVouchesForIsTalkedTo) {
  const TAnswers refused = Ask(ClosedPort());
  struct Case {
    const char* what;
    std::vector<std::string> names;
    TPeerIssuer issuer;
    bool trusted;
  } cases[] = {
      {"peer CA, for 127.0.0.1", {"127.0.0.1", "localhost"}, TPeerIssuer::kPeerAuthority, true},
      {"self-signed, for 127.0.0.1", {"127.0.0.1", "localhost"}, TPeerIssuer::kSelf, false},
      {"peer CA, for another host", {"service.example"}, TPeerIssuer::kPeerAuthority, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPeer peer;
    peer.ServeCertificate(std::make_unique<TPeerCertificate>(c.names, c.issuer));
    ASSERT_TRUE(peer.Start());
    peer.SetReply("/v.do", Reply("application/json", "{\"ok\":1}"));
    peer.SetReply("/object", Reply("application/octet-stream", "bytes"));
    TAnswers answers = Ask(peer.HttpsPort());
    if (c.trusted) {
      EXPECT_EQ(0, answers.queuedGet);
      EXPECT_EQ("{\"ok\":1}", answers.syncGet);
      EXPECT_EQ(0, answers.ossDownload);
      EXPECT_EQ(3u, peer.RequestCount());
    } else {
      EXPECT_NE(0, refused.queuedGet);
      EXPECT_EQ(refused.queuedGet, answers.queuedGet);
      EXPECT_EQ(refused.syncGet, answers.syncGet);
      EXPECT_EQ(refused.ossDownload, answers.ossDownload);
      EXPECT_EQ(0u, peer.RequestCount());
    }
  }
}

}  // namespace
