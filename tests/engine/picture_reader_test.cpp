// Pictures reach only the reader of their own format: no image plugin (and
// its libraries) is loaded to read the bitmaps the windows show, nor for a
// download that brought nothing.
#include "engine/PictureReader.h"
#include "support/loaded_libraries.h"

#include <QColor>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace qor;

namespace {

// A 32-bit bitmap file of one colour, made by hand: Qt's writer would
// load every plugin itself.
QByteArray bitmapFile(int width, int height, QRgb colour)
{
    const int pixels = width * height * 4;
    QByteArray file(14 + 40 + pixels, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, file.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, file.data() + at); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, quint32(file.size()));
    put32(10, 14 + 40);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 32);
    for (int i = 0; i < width * height; ++i)
        put32(54 + 4 * i, colour);
    return file;
}

} // namespace

TEST(PictureReader, ReadsABitmapWithoutAnyImagePlugin)
{
    if (testkit::libraryLoaded("/imageformats/"))
        GTEST_SKIP() << "an earlier test of this process loaded the plugins";
    const QImage picture = ReadPicture(bitmapFile(24, 16, qRgb(200, 40, 90)), "BMP");
    ASSERT_EQ(picture.size(), QSize(24, 16));
    EXPECT_EQ(picture.pixelColor(3, 3), QColor(200, 40, 90));
    // A download that failed leaves nothing to read.
    EXPECT_TRUE(ReadPicture(QByteArray(), "BMP").isNull());
    EXPECT_TRUE(ReadPicture(QByteArray("not a picture"), "BMP").isNull());
    EXPECT_FALSE(testkit::libraryLoaded("/imageformats/"));
}
