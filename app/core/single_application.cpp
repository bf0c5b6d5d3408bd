/*
 * Makes one process the primary for a block name and lets later ones send it messages. A shared
 * memory block records who is primary, and a local socket of the same name carries the data. start
 * runs inside the application's constructor: under the block's lock it becomes the primary, stays
 * on as a secondary, or announces itself and exits. In the primary, a connection passes from
 * header to init message to free data, tracked by its stage in connectionMap. Changes to the block
 * are made under its lock and end with a new checksum.
 */
#include "core/single_application.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app_log.h"
#include "single_application_p.h"

namespace {

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_5_6;
// The init message is a few dozen bytes; a header announcing more is not
// from the program.
constexpr quint64 kMaxInitMessage = 4096;

// The login name of the effective user, "" when it cannot be found.
QString UserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // A user without an entry gives 0 and a null found, so both are tested.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return {};
  return QString::fromUtf8(found->pw_name);
}

InstancesInfo* Block(QSharedMemory* memory) { return static_cast<InstancesInfo*>(memory->data()); }

// Has to be the last step of a change: with a stale checksum the next start takes the block for
// damaged.
void Seal(InstancesInfo* info) { info->checksum = blockChecksum(*info); }

}  // namespace

QString singleApplicationBlockName(int options) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData("SingleApplication", 17);
  hash.addData(QCoreApplication::applicationName().toUtf8());
  hash.addData(QCoreApplication::organizationName().toUtf8());
  hash.addData(QCoreApplication::organizationDomain().toUtf8());
  // Unless excluded, version and path are part of the name, so another version or a copy elsewhere
  // has a primary of its own.
  if (!(options & SingleApplication::ExcludeAppVersion)) hash.addData(QCoreApplication::applicationVersion().toUtf8());
  if (!(options & SingleApplication::ExcludeAppPath))
    hash.addData(QCoreApplication::applicationFilePath().toLower().toUtf8());
  if (options & SingleApplication::User) {
    const QString user = UserName();
    hash.addData(user.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::HomeLocation).join("").toUtf8()
                                : user.toUtf8());
  }
  // The name also becomes the socket's file name, where a slash from Base64 would read as a
  // folder.
  return QString::fromLatin1(hash.result().toBase64().replace('/', '_'));
}

// Covers the bytes ahead of the checksum field, padding included; a field placed after it would go
// unchecked.
quint16 blockChecksum(const InstancesInfo& info) {
  return qChecksum(reinterpret_cast<const char*>(&info), offsetof(InstancesInfo, checksum));
}

QByteArray initMessage(const QString& blockName, ConnectionType type, quint32 instanceId) {
  QByteArray message;
  QDataStream writer(&message, QIODevice::WriteOnly);
  writer.setVersion(kStreamVersion);
  writer << blockName.toLatin1();
  writer << static_cast<quint8>(type);
  writer << instanceId;
  // Covers all that was written so far. With the 44-character block name that is 4 + 44 + 1 + 4 =
  // 53 bytes, and the message ends at 55.
  writer << qChecksum(message.constData(), static_cast<uint>(message.size()));
  return message;
}

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication* q, int options, int timeout)
    : q_ptr(q), blockServerName(singleApplicationBlockName(options)), options(options), timeout(timeout) {}

SingleApplicationPrivate::~SingleApplicationPrivate() { cleanUp(); }

void SingleApplicationPrivate::initializeMemoryBlock() {
  InstancesInfo* info = Block(memory);
  // Clears the padding too, which the checksum reads.
  std::memset(info, 0, sizeof(InstancesInfo));
  info->primary = false;
  info->secondary = 0;
  info->primaryPid = -1;
  Seal(info);
}

void SingleApplicationPrivate::start(bool allowSecondary) {
  memory = new QSharedMemory(blockServerName);
  // On Unix a block can outlive a crashed process, so finding one does not yet prove that a
  // primary runs.
  if (memory->create(sizeof(InstancesInfo))) {
    memory->lock();
    initializeMemoryBlock();
    memory->unlock();
  } else if (!memory->attach()) {
    qCritical() << "SingleApplication: Unable to attach to shared memory block.";
    qCritical() << memory->errorString();
    return std::exit(1);
  }

  QElapsedTimer time;
  time.start();
  memory->lock();
  // A holder that ended in mid-update leaves a bad checksum; after 5 s the
  // block is taken as abandoned.
  while (blockChecksum(*Block(memory)) != Block(memory)->checksum) {
    if (time.elapsed() > 5000) {
      qWarning() << "SingleApplication: Shared memory block has been in an inconsistent state from more than 5s. "
                    "Assuming primary instance failure.";
      initializeMemoryBlock();
      // The block has just been sealed, so the test now passes and the loop ends with the lock
      // held.
      continue;
    }
    // Unlocked while waiting, so that an instance which has created the block but not yet filled
    // it can do so.
    memory->unlock();
    QThread::sleep(8 + QRandomGenerator::global()->bounded(11));
    memory->lock();
  }

  if (Block(memory)->primary) {
    const qint64 pid = Block(memory)->primaryPid;
    // The probe may take the whole timeout, and holding the lock meanwhile would stall other
    // starts and a primary that is closing.
    memory->unlock();
    const bool alive = primaryAlive(pid);
    memory->lock();
    InstancesInfo* info = Block(memory);
    // Another start may have taken over while the lock was free. If two find process 4242 gone and
    // the first is now primary as 4300, the second sees 4300 here and leaves the block alone.
    if (!alive && info->primary && info->primaryPid == pid) {
      qWarning() << "SingleApplication: the primary instance" << pid << "is gone; this instance takes its place.";
      initializeMemoryBlock();
    }
  }
  if (!Block(memory)->primary) {
    startPrimary();
    memory->unlock();
    return;
  }
  if (allowSecondary) {
    InstancesInfo* info = Block(memory);
    // The first secondary gets 1, as 0 is the primary's number. The count is not lowered when one
    // ends, so a number is not given out twice until the block is reset.
    info->secondary += 1;
    Seal(info);
    instanceNumber = info->secondary;
    memory->unlock();
    if (options & SingleApplication::SecondaryNotification) connectToPrimary(timeout, SecondaryInstance);
    return;
  }
  memory->unlock();
  connectToPrimary(timeout, NewInstance);
  // Ends the process within the application's constructor; the code after it in main does not run.
  std::exit(0);
}

bool SingleApplicationPrivate::primaryAlive(qint64 pid) const {
  // Signal 0 only asks whether the process exists, and EPERM means that it does but belongs to
  // another user.
  if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
  QLocalSocket probe;
  // The process number may have passed to an unrelated program, so the server has to answer as
  // well. The primary sees a connection that never identifies itself and emits nothing for it.
  probe.connectToServer(blockServerName);
  const bool accepted = probe.waitForConnected(timeout);
  probe.abort();
  return accepted;
}

void SingleApplicationPrivate::startPrimary() {
  // A socket file left by a crash would make listen fail. Called with the lock held and no live
  // primary found, as it would cut a running one off.
  QLocalServer::removeServer(blockServerName);
  server = new QLocalServer;
  // Takes effect only when set before listen.
  if (options & SingleApplication::User) server->setSocketOptions(QLocalServer::UserAccessOption);
  server->listen(blockServerName);
  QObject::connect(server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);
  InstancesInfo* info = Block(memory);
  info->primary = true;
  info->primaryPid = QCoreApplication::applicationPid();
  Seal(info);
  instanceNumber = 0;
}

bool SingleApplicationPrivate::connectToPrimary(int msecs, ConnectionType type) {
  if (!socket) socket = new QLocalSocket;
  // An open connection is used again without a new init message, so type counts only when
  // connecting.
  if (socket->state() == QLocalSocket::ConnectedState) return true;
  if (socket->state() == QLocalSocket::UnconnectedState || socket->state() == QLocalSocket::ClosingState)
    socket->connectToServer(blockServerName);
  if (socket->state() == QLocalSocket::ConnectingState) socket->waitForConnected(msecs);
  if (socket->state() != QLocalSocket::ConnectedState) return false;

  const QByteArray body = initMessage(blockServerName, type, instanceNumber);
  QByteArray header;
  QDataStream headerWriter(&header, QIODevice::WriteOnly);
  headerWriter.setVersion(kStreamVersion);
  headerWriter << static_cast<quint64>(body.size());
  socket->write(header);
  socket->write(body);
  socket->flush();
  // With nothing left to write, waitForBytesWritten would report false, hence the first test.
  return socket->bytesToWrite() == 0 || socket->waitForBytesWritten(msecs);
}

// Can run twice, from releaseApp and from the destructor: the pointers are null after the first
// time.
void SingleApplicationPrivate::cleanUp() {
  if (socket) {
    socket->close();
    delete socket;
    socket = nullptr;
  }
  if (!memory) return;
  memory->lock();
  if (server) {
    server->close();
    delete server;
    server = nullptr;
    // Only the primary, which has a server, clears the entry; a secondary that ends leaves it
    // standing.
    InstancesInfo* info = Block(memory);
    info->primary = false;
    info->primaryPid = -1;
    Seal(info);
  }
  memory->unlock();
  delete memory;
  memory = nullptr;
}

void SingleApplicationPrivate::slotConnectionEstablished() {
  QLocalSocket* nextConn = server->nextPendingConnection();
  if (!nextConn) return;
  // Entered before the signals are connected, since the handlers look the connection up here.
  connectionMap.insert(nextConn, ConnectionInfo());
  QObject::connect(nextConn, &QLocalSocket::aboutToClose, this, [nextConn, this]() {
    auto found = connectionMap.find(nextConn);
    if (found != connectionMap.end()) slotClientConnectionClosed(nextConn, found->instanceId);
  });
  QObject::connect(nextConn, &QLocalSocket::disconnected, this, [nextConn, this]() {
    connectionMap.remove(nextConn);
    // Deleted later because the socket is still emitting this signal.
    nextConn->deleteLater();
  });
  QObject::connect(nextConn, &QLocalSocket::readyRead, this, [nextConn, this]() {
    auto found = connectionMap.find(nextConn);
    if (found == connectionMap.end()) return;
    switch (found->stage) {
      case 0:
        readInitMessageHeader(nextConn);
        break;
      case 1:
        readInitMessageBody(nextConn);
        break;
      default:
        slotDataAvailable(nextConn, found->instanceId);
        break;
    }
  });
}

void SingleApplicationPrivate::readInitMessageHeader(QLocalSocket* sock) {
  // Too few bytes stay in the socket until the next readyRead.
  if (sock->bytesAvailable() < static_cast<qint64>(sizeof(quint64))) return;
  QDataStream headerStream(sock);
  headerStream.setVersion(kStreamVersion);
  quint64 msgLen = 0;
  headerStream >> msgLen;
  if (msgLen > kMaxInitMessage) {
    sock->close();
    return;
  }
  ConnectionInfo& info = connectionMap[sock];
  info.stage = 1;
  info.msgLen = static_cast<qint64>(msgLen);
  // The body may have come along with the header, and then no further readyRead need follow.
  if (sock->bytesAvailable() >= info.msgLen) readInitMessageBody(sock);
}

void SingleApplicationPrivate::readInitMessageBody(QLocalSocket* sock) {
  ConnectionInfo& info = connectionMap[sock];
  if (sock->bytesAvailable() < info.msgLen) return;
  const QByteArray msgBytes = sock->read(info.msgLen);
  QDataStream reader(msgBytes);
  reader.setVersion(kStreamVersion);
  QByteArray latin1Name;
  quint8 connectionType = InvalidConnection;
  quint32 instanceId = 0;
  quint16 msgChecksum = 0;
  reader >> latin1Name >> connectionType >> instanceId >> msgChecksum;
  const int zero = latin1Name.indexOf('\0');
  const QByteArray name = zero >= 0 ? latin1Name.left(zero) : latin1Name;
  // The size test comes before the subtraction of the checksum's two bytes, which would otherwise
  // wrap below zero.
  const bool accepted = reader.status() == QDataStream::Ok && msgBytes.size() >= 2 &&
                        name == blockServerName.toLatin1() &&
                        msgChecksum == qChecksum(msgBytes.constData(), static_cast<uint>(msgBytes.size() - 2));
  if (!accepted) {
    sock->close();
    return;
  }
  info.instanceId = instanceId;
  // Set before the signal, so that data read while its receivers run already counts as messages.
  info.stage = 2;
  // A Reconnect only carries a message and is not reported as a new start.
  if (connectionType == NewInstance ||
      (connectionType == SecondaryInstance && (options & SingleApplication::SecondaryNotification)))
    emit q_ptr->instanceStarted();
  if (sock->bytesAvailable() > 0) slotDataAvailable(sock, instanceId);
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket* dataSocket, quint32 instanceId) {
  // Passes on whatever has arrived: a long message may come in several signals, and two short ones
  // in one.
  emit q_ptr->receivedMessage(instanceId, dataSocket->readAll());
}

// Only a connection that identified itself speaks for an instance.
void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket* closedSocket, quint32 instanceId) {
  auto found = connectionMap.find(closedSocket);
  if (found == connectionMap.end() || found->stage != 2) return;
  if (closedSocket->bytesAvailable() > 0) emit q_ptr->receivedMessage(instanceId, closedSocket->readAll());
}

SingleApplication::SingleApplication(int& argc, char** argv, bool allowSecondary, int options, int timeout)
    : QApplication(argc, argv), d(new SingleApplicationPrivate(this, options, timeout)) {
  d->start(allowSecondary);
}

SingleApplication::~SingleApplication() { delete d; }

// Only startPrimary creates a server, so having none marks a secondary.
bool SingleApplication::isSecondaryInstance() const { return d->server == nullptr; }

quint32 SingleApplication::instanceId() const { return d->instanceNumber; }

bool SingleApplication::sendToPrimary(const QByteArray& message, int timeout) {
  if (!isSecondaryInstance()) return false;
  if (!d->connectToPrimary(timeout, Reconnect)) return false;
  d->socket->write(message);
  const bool flushed = d->socket->flush();
  if (d->socket->bytesToWrite() > 0) d->socket->waitForBytesWritten(timeout);
  // True means that the bytes have left this process, not that the primary has read them.
  return flushed && d->socket->bytesToWrite() == 0;
}

void SingleApplication::releaseApp() {
  VLOG << "void __thiscall SingleApplication::releaseApp(void)"
       << "======================called start";
  // Gives up the primary's place before the object is destroyed, so a new start can take it.
  d->cleanUp();
  VLOG << "void __thiscall SingleApplication::releaseApp(void)"
       << "======================called end";
}
