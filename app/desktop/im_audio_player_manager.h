// A player for local audio files with a proximity-sensor hook, and the
// machine's IPv4 addresses. Self-contained: nothing else creates them.
#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProximitySensor;

class ImAudioPlayerManager : public QObject {
  Q_OBJECT

 public:
  // Creates the player and the sensor and wires their signals to the slots.
  explicit ImAudioPlayerManager(QObject* parent = nullptr);
  ~ImAudioPlayerManager() override;

  Q_INVOKABLE void play(const QString& path);
  Q_INVOKABLE void stop();
  // The last proximity reading.
  bool isClose() const;
  QMediaPlayer* player() const;

 signals:
  void audioPlayerStoped();
  void audioPlayerError(QString error);

 public slots:
  void stateChanged(QMediaPlayer::State state);
  void positionChanged(qlonglong position);
  void errorChanged(QMediaPlayer::Error error);
  // A sensor without a reading leaves the last value.
  void onReadingChanged();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

class HNetWorkUtils : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // IPv4 addresses other than 127.0.0.1, in the system's order.
  Q_INVOKABLE QStringList localIps();
  Q_INVOKABLE QString localIpString();
};
