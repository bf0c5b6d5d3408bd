/*
 * Plays one local audio file at a time through a QMediaPlayer and turns the player's state and
 * error signals into its own stop and error signals. A pause is turned into a stop, so listeners
 * hear of one kind of ending. Proximity readings only update a stored flag. The address helpers
 * are separate and keep no state.
 */
#include "desktop/im_audio_player_manager.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QProximitySensor>
#include <QUrl>

#include "core/app_log.h"

struct ImAudioPlayerManager::Private {
  bool close = false;
  QMediaPlayer player;
  QProximitySensor sensor;
};

ImAudioPlayerManager::ImAudioPlayerManager(QObject* parent) : QObject(parent), d(new Private) {
  connect(&d->player, &QMediaPlayer::stateChanged, this, &ImAudioPlayerManager::stateChanged);
  connect(&d->player, &QMediaPlayer::positionChanged, this, &ImAudioPlayerManager::positionChanged);
  connect(&d->player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
          &ImAudioPlayerManager::errorChanged);
  connect(&d->sensor, &QProximitySensor::readingChanged, this, &ImAudioPlayerManager::onReadingChanged);
}

// Defined here because unique_ptr needs the complete Private to delete it, and the header only
// declares that type.
ImAudioPlayerManager::~ImAudioPlayerManager() = default;

bool ImAudioPlayerManager::isClose() const { return d->close; }

QMediaPlayer* ImAudioPlayerManager::player() const { return &d->player; }

void ImAudioPlayerManager::stateChanged(QMediaPlayer::State state) {
  if (state == QMediaPlayer::StoppedState)
    emit audioPlayerStoped();
  else if (state == QMediaPlayer::PausedState)
    d->player.stop();
}

void ImAudioPlayerManager::positionChanged(qlonglong) {}

void ImAudioPlayerManager::errorChanged(QMediaPlayer::Error) {
  emit audioPlayerError(QString::fromUtf8("音频文件解析失败无法播放"));
}

void ImAudioPlayerManager::onReadingChanged() {
  const QProximityReading* reading = d->sensor.reading();
  if (!reading) return;
  VLOG << "ImAudioPlayerManager----dsensor onReadingChanged: close: " << reading->close();
  d->close = reading->close();
}

void ImAudioPlayerManager::play(const QString& path) {
  VLOG << path;
  d->player.setMedia(QUrl::fromLocalFile(path));
  d->player.play();
}

void ImAudioPlayerManager::stop() { d->player.stop(); }

QStringList HNetWorkUtils::localIps() {
  QStringList ips;
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
    if (address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() != "127.0.0.1")
      ips << address.toString();
  return ips;
}

QString HNetWorkUtils::localIpString() { return localIps().join(","); }
