// The fixture of the demo tests that run the demo service in the test: the
// service on a state file in a folder of the test, restarted on the same
// ports, and child hosts signed in as its demo accounts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo_harness.h"
#include "demo_service.h"
#include "support/temp_dir.h"

class TDemoServiceTest : public ::testing::Test {
 protected:
  // The service on the state file, with options as set; the same ports as
  // before on a restart.
  bool StartService() {
    service = std::make_unique<TPeerDemo>();
    options.stateFile = dir.File("state.db");
    options.showcase = false;
    return service->Start(options);
  }
  void RestartService() {
    options.httpPort = service->http.HttpPort();
    options.httpsPort = service->http.HttpsPort();
    options.imPort = service->im.Port();
    options.trackerPort = service->storage.TrackerPort();
    options.storagePort = service->storage.StoragePort();
    service.reset();
    ASSERT_TRUE(StartService());
  }

  // A child host signed in as demo account n (from 0), with its own database.
  std::unique_ptr<demo_harness::TDemoChild> SignIn(int n) {
    auto child = std::make_unique<demo_harness::TDemoChild>(
        service->http.HttpPort(), dir.File("host" + std::to_string(n) + ".db"),
        TPeerDemo::Accounts()[static_cast<size_t>(n)].phone);
    EXPECT_TRUE(child->SignedIn()) << "account " << n << " did not sign in";
    return child;
  }

  TempDir dir;
  TPeerDemoOptions options;
  std::unique_ptr<TPeerDemo> service;
};
