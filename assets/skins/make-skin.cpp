// qor-skin-art: draws the pictures of one of the game's own skins as Windows
// bitmaps, with the same drawing code as the main window's built-in look,
// and writes the skin's colour file beside them.
//
//   qor-skin-art NAME OUTPUT_FOLDER
//
// make-skins.sh runs it and packs the pictures into skins/NAME.dat.
#include "ui/FormMainArt.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>

#include <cstdio>

using qor::SkinPalette;

namespace
{

// Each skin: panel, dark panel, content, text, second text, winner, accent.
const QMap<QString, SkinPalette> &palettes()
{
    static const QMap<QString, SkinPalette> p = {
        {"midnight",
         {QColor("#3A4A5E"), QColor("#243242"), QColor("#F2F5F8"), QColor("#14202C"), QColor("#E3EAF2"),
          QColor("#FFF1B8"), QColor("#F2B233")}},
        {"meadow",
         {QColor("#B9D3A8"), QColor("#8DB07A"), QColor("#F6FAF2"), QColor("#1E2A16"), QColor("#3F5A30"),
          QColor("#FFF6C8"), QColor("#2F6B2A")}},
    };
    return p;
}

QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb).toUpper();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 || !palettes().contains(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: qor-skin-art {%s} OUTPUT_FOLDER\n",
                     qPrintable(QStringList(palettes().keys()).join('|')));
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    const SkinPalette &palette = palettes()[name];
    // The entry names in the order the window loads them, for the packer.
    QFile list(out.filePath("entries.txt"));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (const QString &entry : qor::SkinEntryNames()) {
        list.write(entry.toLatin1() + '\n');
        const QImage image = qor::DrawSkinPicture(entry, palette).convertToFormat(QImage::Format_RGB888);
        if (image.isNull() || !image.save(out.filePath(entry), "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(entry)));
            return 1;
        }
    }
    // The colours that go with the pictures: "<store folder>/skins/NAME.ini".
    QFile colors(out.filePath(name + ".ini"));
    if (!colors.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    colors.write(
        QStringLiteral(
            "[COLOURS]\r\npanel=%1\r\ndkpanel=%2\r\ncontent=%3\r\ntext=%4\r\ntext2=%5\r\nwinner=%6\r\n")
            .arg(hex(palette.Panel), hex(palette.DarkPanel), hex(palette.Content), hex(palette.Text),
                 hex(palette.Text2), hex(palette.Winner))
            .toLatin1());
    return 0;
}
