// Sound data for the media tests: a tracker module built in memory and the
// committed MP3 fixtures of tests/media/fixtures (made by make-fixtures.sh).
#pragma once

#include <QByteArray>
#include <QString>

namespace qor::testkit {

// A four-channel ProTracker module ("M.K.") of one 64-row pattern playing a
// looped square wave on channel 1 from row 0. With `ticksPerRow` ticks at
// the default tempo 125 every row lasts ticksPerRow x 20 ms, so the song
// runs 64 x ticksPerRow x 20 ms (1.28 s at 1 tick per row).
QByteArray makeTestModule(int ticksPerRow = 1);

// The path and the bytes of tests/media/fixtures/<name>; the bytes are
// empty when the file cannot be read.
QString soundFixturePath(const QString &name);
QByteArray readSoundFixture(const QString &name);

// Path of the committed media in assets/ ("sfx.dat", "music").
QString soundAssetPath(const QString &name);

} // namespace qor::testkit
