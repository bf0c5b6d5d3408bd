// The state of the single-instance guard: the shared-memory block, the
// local server (primary) or client socket (secondary), and the open
// connections of secondaries. Layout of the 24-byte block and of the init
// message are fixed: other builds of the program read them.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QObject>
#include <QSharedMemory>
#include <QString>

class SingleApplication;

// The block, native byte order.
struct InstancesInfo {
  bool primary;
  quint32 secondary;
  qint64 primaryPid;
  quint16 checksum;
};
static_assert(sizeof(InstancesInfo) == 24, "the block is 24 bytes");

struct ConnectionInfo {
  qint64 msgLen = 0;
  quint32 instanceId = 0;
  quint8 stage = 0;  // 0 header, 1 init message, 2 connected
};

// Connection types of the init message.
enum ConnectionType : quint8 { InvalidConnection = 0, NewInstance = 1, SecondaryInstance = 2, Reconnect = 3 };

// The name of the block and of the local server for the running program:
// SHA-256 over "SingleApplication", the application name, organisation name
// and domain, the version (unless ExcludeAppVersion), the executable path in
// lower case (unless ExcludeAppPath) and, with User, the user's login name;
// Base64 with "/" as "_".
QString singleApplicationBlockName(int options);
// CRC-16 of the block's first 16 bytes.
quint16 blockChecksum(const InstancesInfo& info);
// The init message: name (Latin-1 byte array), type, instance, CRC-16 of
// what precedes it; data stream version 5.6, big-endian.
QByteArray initMessage(const QString& blockName, ConnectionType type, quint32 instanceId);

class SingleApplicationPrivate : public QObject {
  Q_OBJECT

 public:
  SingleApplicationPrivate(SingleApplication* q, int options, int timeout);
  ~SingleApplicationPrivate() override;

  // Decides primary or secondary (or ends the process); see the class.
  void start(bool allowSecondary);
  void initializeMemoryBlock();
  void startPrimary();
  void startSecondary();
  // Connects the client socket and sends the init message; false when it
  // could not be written within timeout ms.
  bool connectToPrimary(int timeout, ConnectionType type);
  // Whether the recorded primary still runs: its process lives and its
  // server accepts within the time-out. Called without the block's lock.
  bool primaryAlive(qint64 pid) const;
  // Closes what this instance holds and clears the block when primary.
  void cleanUp();

  void readInitMessageHeader(QLocalSocket* socket);
  void readInitMessageBody(QLocalSocket* socket);

  SingleApplication* q_ptr;
  QSharedMemory* memory = nullptr;
  QLocalSocket* socket = nullptr;
  QLocalServer* server = nullptr;
  quint32 instanceNumber = quint32(-1);
  QString blockServerName;
  int options;
  int timeout;
  QMap<QLocalSocket*, ConnectionInfo> connectionMap;

 public slots:
  void slotConnectionEstablished();
  void slotDataAvailable(QLocalSocket* dataSocket, quint32 instanceId);
  void slotClientConnectionClosed(QLocalSocket* closedSocket, quint32 instanceId);
};
