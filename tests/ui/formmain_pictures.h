// A round picture and downloads that deliver it at once, for the windows'
// pictures taken by the screenshot tests.
#pragma once

#include "ui/FormMainHooks.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace qor::test
{

// A round picture: a few shapes on a sky.
inline QByteArray roundPicture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x8E, 0xC5, 0xE8));
    p.setBrush(QColor(0xF5, 0xD0, 0x4A));
    p.drawEllipse(QPoint(250, 60), 30, 30);
    p.setBrush(QColor(0x5E, 0x9E, 0x4A));
    p.drawRect(0, 170, 320, 70);
    p.setBrush(QColor(0x9A, 0x5B, 0x32));
    p.drawRect(90, 110, 60, 70);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

inline FormMainDownloads instantDownloads(const QByteArray &picture)
{
    static int handle = 0;
    FormMainDownloads d;
    d.LoadUrl = [](const QString &) -> DownloadHandle { return &handle; };
    d.LoadPicture = []() -> DownloadHandle { return &handle; };
    d.Done = [](DownloadHandle) { return true; };
    d.Result = [picture](DownloadHandle) { return picture; };
    d.Error = [](DownloadHandle) { return QString(); };
    d.Release = [](DownloadHandle) {};
    return d;
}

} // namespace qor::test
