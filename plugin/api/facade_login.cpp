// Facade methods of the QR-code login.
#include "api/api_interface.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "im/qr_login_poller.h"

int TAPIInterface::GetQRUserInfo(const char* url) {
  TEngineUse engine;
  if (!engine) return 0;
  // Stop comes before Start, so a poll left from an earlier code is told to end first.
  engine->QRLoginPoller().Stop();
  return engine->QRLoginPoller().Start(ArgText(url));
}
