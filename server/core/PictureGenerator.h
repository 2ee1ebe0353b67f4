// Draws the server's own round pictures: small cartoon scenes (sky, ground,
// a few odd characters and props), each from its own seed so the set is the
// same on every machine. Shapes only, no fonts, so it runs without a GUI.
#pragma once

#include <QImage>
#include <QString>

namespace qor::server
{

QImage drawScene(quint32 seed, int width = 480, int height = 360);

// Writes count JPEG files "scene01.jpg"... into the folder.
bool generatePictures(const QString &folder, int count, QString &error);

} // namespace qor::server
