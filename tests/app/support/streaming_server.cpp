/*
 * Answers one request per connection without building the whole body in memory. Accept ties each
 * socket's signals to a TConnection, Read waits for the full request and writes the header, and
 * Pump fills the socket's buffer. Each bytesWritten signal then leads through Taken back to Pump,
 * so a client that stops reading also stops the supply and the count.
 */
#include "support/streaming_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr qint64 kPiece = 64 * 1024;
constexpr qint64 kQueued = 4 * kPiece;  // most bytes waiting in the socket at once

}  // namespace

bool TStreamingServer::Start(const QString& loopbackAddress) {
  connect(&server_, &QTcpServer::newConnection, this, &TStreamingServer::Accept);
  const QHostAddress address(loopbackAddress);
  // Port 0 lets the system choose; Url reads the chosen port back, so it needs a successful Start.
  return address.isLoopback() && server_.listen(address, 0);
}

QString TStreamingServer::Url(const QString& path) const {
  return QStringLiteral("http://%1:%2%3").arg(server_.serverAddress().toString()).arg(server_.serverPort()).arg(path);
}

// Call this between replies: Queue reads framing_ again when a body ends.
void TStreamingServer::Serve(Framing framing, qint64 bodyBytes, int dripMs) {
  framing_ = framing;
  bodyBytes_ = bodyBytes;
  dripMs_ = dripMs;
}

void TStreamingServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto* c = new TConnection{socket};
    ++open_;
    connect(socket, &QTcpSocket::readyRead, this, [this, c] { Read(c); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, c](qint64 bytes) { Taken(c, bytes); });
    connect(socket, &QTcpSocket::disconnected, this, [this, c] {
      --open_;
      c->socket->deleteLater();
      delete c;
    });
    connect(socket, &QTcpSocket::errorOccurred, socket, &QTcpSocket::abort);
  }
}

void TStreamingServer::Read(TConnection* c) {
  c->request += c->socket->readAll();
  // A request may arrive in pieces, so they are gathered up to the blank line. Once headerLeft is
  // set the reply has begun, and later input is ignored.
  if (c->headerLeft >= 0 || !c->request.contains("\r\n\r\n")) return;
  ++requests_;
  QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
  if (framing_ == kAnnounced) header += "Content-Length: " + QByteArray::number(bodyBytes_) + "\r\n";
  if (framing_ == kChunked) header += "Transfer-Encoding: chunked\r\n";
  header += "Connection: close\r\n\r\n";
  // The whole body is a single chunk, its size in hex: 1000000 bytes are announced as "f4240".
  // This line counts as header in headerLeft.
  if (framing_ == kChunked) header += QByteArray::number(bodyBytes_, 16) + "\r\n";
  c->headerLeft = header.size();
  c->bodyLeft = bodyBytes_;
  c->socket->write(header);
  if (dripMs_ > 0) {
    c->dripped = true;
    auto* drip = new QTimer(c->socket);
    connect(drip, &QTimer::timeout, this, [this, c] {
      if (c->bodyLeft > 0) Queue(c, 1);
    });
    drip->start(dripMs_);
  }
  Pump(c);
}

void TStreamingServer::Pump(TConnection* c) {
  while (!c->dripped && c->bodyLeft > 0 && c->socket->bytesToWrite() < kQueued) Queue(c, qMin(kPiece, c->bodyLeft));
  // disconnectFromHost closes only after the queued bytes are written, so the end of the body is
  // not cut off.
  if (c->bodyLeft == 0) c->socket->disconnectFromHost();
}

// Queues the next bytes of the body (and the last chunk after its end).
void TStreamingServer::Queue(TConnection* c, qint64 bytes) {
  c->socket->write(QByteArray(static_cast<int>(bytes), 'x'));
  c->bodyLeft -= bytes;
  if (c->bodyLeft == 0 && framing_ == kChunked) c->socket->write("\r\n0\r\n\r\n");
}

void TStreamingServer::Taken(TConnection* c, qint64 bytes) {
  // The header leaves first, so it is deducted first: with 100 header bytes left, 1000 taken bytes
  // add 900 to bodySent_.
  const qint64 header = qMin(bytes, c->headerLeft);
  c->headerLeft -= header;
  bodySent_ += bytes - header;
  Pump(c);
}
