// Background sound playing: the owner's signal and a worker that plays a
// sound file once.
#pragma once

#include <QObject>
#include <QString>

class HSoundPlayThread : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void play(QString source);
};

class Worker : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 public slots:
  void doPlay(const QString& source);
};
