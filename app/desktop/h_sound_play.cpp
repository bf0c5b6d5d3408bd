/*
 * Plays a sound file once, without waiting for its end.
 */
#include "desktop/h_sound_play.h"

#include <QSound>

void Worker::doPlay(const QString& source) { QSound::play(source); }
