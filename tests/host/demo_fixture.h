// The fixture of the demo tests that run the demo service in the test: the
// service on a state file in a folder of the test, restarted on the same
// ports, and child hosts signed in as its demo accounts.
#pragma once

#include <httplib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo_harness.h"
#include "demo_service.h"
#include "peer_json.h"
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
    service->KeepPorts(options);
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

  // The token that demo account n (from 0) gets when it signs in over HTTP
  // as a program does; "" when refused.
  std::string SignInToken(int n) { return TPeerDemo::SignInOverHttp(service->http.HttpPort(), n); }

  TempDir dir;
  TPeerDemoOptions options;
  std::unique_ptr<TPeerDemo> service;
};
