// The pages' QR codes: a text put into an "image://QZXing/encode/" address,
// escaped as a page escapes it, comes back whole from QZXing's decoder,
// characters that mean something in an address included.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>
#include <qzxing/QZXing.h>

#include "shell/program.h"
#include "support/qstring_print.h"

namespace {

TEST(QrCodes, EscapedTextsDecodeToThemselves) {
  QQmlEngine engine;
  prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, nullptr);
  auto* provider = dynamic_cast<QQuickImageProvider*>(engine.imageProvider("QZXing"));
  ASSERT_NE(provider, nullptr);
  const QString texts[] = {
      "vordachat://login?code=1&key=a%20b#top",
      "plain text",
      "100% sure? yes & no #1",
  };
  for (const QString& text : texts) {
    // The address a page builds, and the id the engine hands the provider.
    const QUrl address("image://QZXing/encode/" + QString::fromUtf8(QUrl::toPercentEncoding(text)));
    const QString id = address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
    QSize size;
    const QImage code = provider->requestImage(id, &size, QSize(240, 240));
    ASSERT_FALSE(code.isNull()) << text.toStdString();
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE);
    EXPECT_EQ(decoder.decodeImage(code), text);
  }
}

}  // namespace
