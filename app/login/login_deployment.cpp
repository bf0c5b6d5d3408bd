/*
 * Supplies the addresses the login code needs, each a built-in constant unless a non-empty
 * environment variable, looked up again at every call, replaces it.
 */
#include "login/login_deployment.h"

namespace {

const char kAppCfgHost[] = "vorda-files.oss.example.com";
const char kAppCfgPath[] = "/bit/app.cfg";
const char kQrLandingPage[] = "https://www.vorda.example/download/app.html";
const char kDefaultProHost[] = "pro.vorda.example";

QString FromEnvironment(const char* name, const char* fallback) {
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

QString AppCfgSourceUrl() {
  return "https://" + FromEnvironment("VORDA_OSS", kAppCfgHost) + QLatin1String(kAppCfgPath);
}

QString QrLandingPage() { return FromEnvironment("VORDA_QR_PAGE", kQrLandingPage); }

QString DefaultProHost() { return FromEnvironment("VORDA_PRO_HOST", kDefaultProHost); }
