// Reads a picture whose format is known with that format's reader alone.
// Qt's reader, even when told the format, first offers the data to every
// image-format plugin installed (loading each, with libraries such as
// libtiff and libwebp), and a picture from the network should reach only
// the readers of the formats the game uses. Any thread.
#pragma once

#include <QImage>

class QIODevice;
class QImageReader;

namespace qor {

// `format` as Qt names it ("BMP", "PNG", "GIF", "JPEG"); a null image when
// the data is not a picture of that format.
QImage ReadPicture(const QByteArray &data, const char *format);

// Makes `reader` use only the reader of the format it was given.
void UseOnlyTheGivenFormat(QImageReader &reader);

} // namespace qor
