/*
 * Builds a minimal ProTracker module byte by byte and resolves paths to the media test files under
 * the folder given by QOR_SOUND_FIXTURES_DIR.
 */
#include "support/sound_fixtures.h"

#include <QFile>

namespace qor::testkit {

namespace {

// Module header fields are big-endian: 428 becomes the bytes 0x01, 0xAC.
void putBigEndian16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

} // namespace

QByteArray makeTestModule(int ticksPerRow)
{
    constexpr int sampleBytes = 32; // one period of the square wave, looped
    QByteArray mod;
    mod.append(QByteArray("qor test module").leftJustified(20, '\0'));
    // Thirty-one sample headers of 30 bytes each; only the first describes the 16-word square
    // wave, and the unused ones get a loop length of 1 and no data.
    for (int s = 0; s < 31; ++s) {
        QByteArray header = QByteArray(s == 0 ? "square" : "").leftJustified(22, '\0');
        mod.append(header);
        putBigEndian16(mod, s == 0 ? sampleBytes / 2 : 0); // length in words
        mod.append(char(0));                                // finetune
        mod.append(char(s == 0 ? 64 : 0));                  // volume
        putBigEndian16(mod, 0);                             // loop start
        putBigEndian16(mod, s == 0 ? sampleBytes / 2 : 1);  // loop length
    }
    mod.append(char(1));   // song length: one order
    mod.append(char(127)); // restart byte
    // An all-zero order table makes the single order play pattern 0.
    QByteArray orders(128, '\0');
    mod.append(orders);
    mod.append("M.K.");

    QByteArray pattern(64 * 4 * 4, '\0');
    // Row 0, channel 1: sample 1 at period 428 (C-2) with speed ticksPerRow.
    const int period = 428;
    const int sample = 1;
    pattern[0] = char((sample & 0xF0) | ((period >> 8) & 0x0F));
    pattern[1] = char(period & 0xFF);
    // Effect F with parameter ticksPerRow sets the speed on row 0; the sample number is split into
    // its high nibble in byte 0 and its low nibble in byte 2.
    pattern[2] = char(((sample & 0x0F) << 4) | 0x0F);
    pattern[3] = char(ticksPerRow);
    mod.append(pattern);

    // Sixteen bytes at +100, then sixteen at -100: one square period, matching the 16-word length
    // above.
    for (int i = 0; i < sampleBytes; ++i)
        mod.append(char(i < sampleBytes / 2 ? 100 : -100));
    return mod;
}

QString soundFixturePath(const QString &name)
{
    return QStringLiteral(QOR_SOUND_FIXTURES_DIR "/") + name;
}

QByteArray readSoundFixture(const QString &name)
{
    QFile file(soundFixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString soundAssetPath(const QString &name)
{
    return QStringLiteral(QOR_SOUND_FIXTURES_DIR "/../../../assets/") + name;
}

} // namespace qor::testkit
