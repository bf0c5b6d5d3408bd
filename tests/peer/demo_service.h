// The whole demo service on 127.0.0.1, as vorda-peer runs it and as tests
// run it in-process: the HTTP services, the IM server with sessions of many
// accounts, the file storage and object store, and the relay of messages and
// people (relay_service.h) over a state file, with five demo accounts that
// sign in with their phones and the code 123456 (more for load tests), each
// sign-in getting a random token of its own, an echoing account that is
// everybody's friend, and a demo group of all six. A QR code is confirmed
// only on demand (Scan). A fresh state also gets the first account's
// showcase: friends, conversations, search texts and a long group history.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file_storage.h"
#include "im_server.h"
#include "login_service.h"
#include "object_store.h"
#include "relay_service.h"
#include "relay_store.h"
#include "test_peer.h"
#include "user_service.h"

class TPeerLoginSide;
class TPeerFriendService;
class TPeerSpeechService;
class TPeerGroupCodes;
class TPeerSignIns;
struct TPeerDemoMedia;

struct TPeerDemoOptions {
  std::string stateFile;  // the SQLite file of the state; "" keeps nothing
  bool showcase = true;   // seed the first account's showcase into a new state
  // With the showcase: 80 texts between the first two accounts, a history
  // long enough to page through (the chat page's tests).
  bool chatHistory = false;
  int httpPort = 0;       // 0: free ports
  int httpsPort = 0;
  int imPort = 0;
  int trackerPort = 0;
  int storagePort = 0;
  int accounts = 5;
  // Also the large account, signed in with the phone 13800139000 (demo_large.h).
  bool largeAccount = false;
  int echoDelayMs = 1000;
  int pushResendMs = 3000;  // the IM server's resend interval of unacknowledged pushes
};

class TPeerDemo {
 public:
  static constexpr const char* kEchoAccount = "19999@vorda.test";
  static constexpr const char* kDemoGroup = "9@group.vorda.test";
  // The web tab's page: "https://127.0.0.1:<HTTPS port>" + this.
  static constexpr const char* kExchangePagePath = "/demo/exchange/";
  // The web pages' host below "http://127.0.0.1:<HTTP port>" (the report
  // form at kWebPagesPath + "/app-share/index.html").
  static constexpr const char* kWebPagesPath = "/h5";
  // The demo accounts, in order: user ids from 10001, phones from
  // 13800138000 (five unless set: TPeerDemoOptions::accounts).
  static std::vector<TPeerAccount> Accounts(int count = 5);

  // The token demo account n (from 0) gets when it signs in over HTTP at
  // the service on 127.0.0.1:httpPort as a program does: the account
  // request with the demo code, then the user-info login; "" when either
  // is refused.
  static std::string SignInOverHttp(int httpPort, int n);

  TPeerDemo();
  ~TPeerDemo();
  TPeerDemo(const TPeerDemo&) = delete;
  TPeerDemo& operator=(const TPeerDemo&) = delete;

  // Starts every part; false (with a line on stderr) when one fails.
  bool Start(const TPeerDemoOptions& options);
  void Stop();
  // Sets the ports of options to the ones this service listens on, so that a
  // service started with them later (a restart on its state) is found where
  // this one was.
  void KeepPorts(TPeerDemoOptions& options) const;
  // A phone scanning the QR code shown now as the demo account with this
  // phone (TPeerLoginService::ScanQR), and a line telling a person what
  // follows: which code signs in, or how long the scan waits for one.
  struct ScanAnswer {
    TPeerLoginService::QRScan result;
    std::string text;
  };
  ScanAnswer Scan(const std::string& phone);

  TestPeer http;
  TestImServer im;
  TPeerFileStorage storage;
  TPeerRelayStore store;
  std::unique_ptr<TPeerObjectStore> objects;
  std::unique_ptr<TPeerSignIns> signIns;  // who is signed in, asked by every service
  std::unique_ptr<TPeerLoginService> login;
  std::unique_ptr<TPeerUserService> users;
  std::unique_ptr<TPeerRelayService> relay;

 private:
  std::unique_ptr<TPeerLoginSide> loginSide_;
  std::unique_ptr<TPeerGroupCodes> groupCodes_;  // joining groups by code
  std::unique_ptr<TPeerFriendService> friends_;
  std::unique_ptr<TPeerSpeechService> speech_;
  std::mutex mediaMutex_;
  std::unique_ptr<TPeerDemoMedia> media_;  // published at the first "/demo/media"
};
