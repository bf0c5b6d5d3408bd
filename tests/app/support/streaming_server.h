// An HTTP server on a loopback address for bodies too large to hold in a test: each
// request gets a 200 reply whose body (filler bytes) is made as the socket
// drains, or dripped a byte at a time, framed by Content-Length, chunked, or
// ended by the close. It
// counts the body bytes the connections' sockets took, so a test can tell a
// client that stopped reading from one that read the whole body. Runs on
// the events of the thread that made it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

class TStreamingServer : public QObject {
  Q_OBJECT

 public:
  enum Framing { kAnnounced, kChunked, kUntilClose };

  // Listens on a free port of loopbackAddress (127.0.0.1 unless told); false
  // when that fails or the address is not a loopback one.
  bool Start(const QString& loopbackAddress = QStringLiteral("127.0.0.1"));
  QString Url(const QString& path) const;
  // The replies from now on: bodyBytes bytes framed as told, sent as fast
  // as the socket takes them or, with dripMs, one byte every dripMs.
  void Serve(Framing framing, qint64 bodyBytes, int dripMs = 0);

  // Requests read so far.
  int Requests() const { return requests_; }
  // Body bytes handed to the system by every connection so far.
  qint64 BodySent() const { return bodySent_; }
  // True once every connection made has ended, closed by either side.
  bool AllEnded() const { return requests_ > 0 && open_ == 0; }

 private:
  struct TConnection {
    QTcpSocket* socket;
    QByteArray request;
    qint64 headerLeft = -1;  // header bytes not yet taken; -1 before the request is whole
    qint64 bodyLeft = 0;     // body bytes not yet queued
    bool dripped = false;    // one byte per tick of its timer
  };
  void Accept();
  void Read(TConnection* c);
  void Pump(TConnection* c);
  void Queue(TConnection* c, qint64 bytes);
  void Taken(TConnection* c, qint64 bytes);

  QTcpServer server_;
  Framing framing_ = kAnnounced;
  qint64 bodyBytes_ = 0;
  int dripMs_ = 0;
  int requests_ = 0;
  int open_ = 0;
  qint64 bodySent_ = 0;
};
