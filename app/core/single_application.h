// The program's application object: a QApplication that, while it is
// constructed, decides through a named shared-memory block whether it is
// the first (primary) instance for this user. The primary listens on a
// local socket of the same name; a later (secondary) instance identifies
// itself there with a checksummed init message and may then send free bytes,
// which the primary announces with receivedMessage. A primary counts only
// while its process lives and its socket accepts: a block left by one that
// died is taken over at once.
#pragma once

#include <QApplication>
#include <QByteArray>

class SingleApplicationPrivate;

class SingleApplication : public QApplication {
  Q_OBJECT

 public:
  enum Mode { User = 1, SecondaryNotification = 4, ExcludeAppVersion = 8, ExcludeAppPath = 16 };

  // options: Mode flags. Ends the process with 1 when the block can be
  // neither created nor attached, and with 0 when another instance runs and
  // secondaries are not allowed.
  SingleApplication(int& argc, char** argv, bool allowSecondary, int options, int timeout);
  ~SingleApplication() override;

  // True when this instance holds no local server.
  bool isSecondaryInstance() const;
  // 0 for the primary, 1, 2, ... for secondaries in their order of start.
  quint32 instanceId() const;
  // Secondary only: connects to the primary (type reconnect), writes the
  // message and waits up to timeout ms for it to leave; false when it could
  // not be sent, and always false in the primary.
  bool sendToPrimary(const QByteArray& message, int timeout);
  // Gives the guard up (closes the server, clears the block, detaches) so a
  // new start becomes primary at once; nothing is released twice.
  void releaseApp();

 signals:
  void instanceStarted();
  void receivedMessage(quint32 instanceId, QByteArray message);

 private:
  friend class SingleApplicationPrivate;
  SingleApplicationPrivate* d;
};
