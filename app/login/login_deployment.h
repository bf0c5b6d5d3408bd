// Deployment values of the login side: where the remote configuration is
// downloaded from, the page a QR code opens on the phone, and the exchange
// host used when none from the configuration answers. Each can be pointed
// elsewhere from the environment (tests and the demo point them at the test
// peer on 127.0.0.1).
#pragma once

#include <QString>

// "https://" + VORDA_OSS + "/bit/app.cfg" when VORDA_OSS=host:port is set,
// else the built-in cloud-storage address.
QString AppCfgSourceUrl();
// VORDA_QR_PAGE when set, else the service's download page.
QString QrLandingPage();
// VORDA_PRO_HOST when set, else the built-in exchange host.
QString DefaultProHost();
