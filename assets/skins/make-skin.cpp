// qor-skin-art: draws the pictures of one of the game's own skins as Windows
// bitmaps (at 1x and 2x), with the same drawing code as the main window's
// built-in look, and writes the skin's colour file beside them.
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
// Every text reaches 4.5:1 against what it is drawn on (the skin contrast
// test checks the files made from these).
const QMap<QString, SkinPalette> &palettes()
{
    static const QMap<QString, SkinPalette> p = {
        {"midnight",
         {QColor("#A9B7CB"), QColor("#243242"), QColor("#F2F5F8"), QColor("#0D1621"), QColor("#1B2A3C"),
          QColor("#FFF1B8"), QColor("#1F4E86")}},
        {"meadow",
         {QColor("#B9D3A8"), QColor("#4F7242"), QColor("#F6FAF2"), QColor("#1E2A16"), QColor("#2F4524"),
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
    // Each picture at 1x, then the same at 2x ("NAME@2x.bmp") for screens
    // at 200%.
    for (const int scale : {1, 2}) {
        for (const QString &name : qor::SkinEntryNames()) {
            const QString entry = scale == 1 ? name : name.chopped(4) + QStringLiteral("@2x.bmp");
            list.write(entry.toLatin1() + '\n');
            const QImage image =
                qor::DrawSkinPicture(name, palette, scale).convertToFormat(QImage::Format_RGB888);
            if (image.isNull() || !image.save(out.filePath(entry), "BMP")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(entry)));
                return 1;
            }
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
