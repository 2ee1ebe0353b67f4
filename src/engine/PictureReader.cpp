/*
 * Wraps the bytes in a read-only buffer and reads them with format auto-detection turned off, so
 * only the named format's handler is tried.
 */
#include "engine/PictureReader.h"

#include <QBuffer>
#include <QImageReader>

namespace qor {

void UseOnlyTheGivenFormat(QImageReader &reader)
{
    reader.setAutoDetectImageFormat(false);
}

QImage ReadPicture(const QByteArray &data, const char *format)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source, format);
    UseOnlyTheGivenFormat(reader);
    return reader.read();
}

} // namespace qor
