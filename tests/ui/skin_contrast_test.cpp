// Every text of the game's own skins is readable: a contrast ratio of at
// least 4.5:1 (WCAG AA) between each text colour and what it is drawn on,
// computed from the shipped skin files themselves (the colour file and the
// pictures of the package).
#include "media/PackageKey.h"
#include "media/ZPackage.h"
#include "profile/IniFile.h"
#include "support/sound_fixtures.h"
#include "ui/FormMainArt.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QMap>

#include <algorithm>

using namespace qor;

namespace
{

double contrast(const QColor &a, const QColor &b)
{
    return ContrastRatio(a, b);
}

// The lowest contrast of the colour against any pixel of the picture's rows.
double worstContrast(const QColor &text, const QImage &picture, int fromRow, int toRow)
{
    double worst = 21;
    for (int y = fromRow; y < toRow && y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            worst = std::min(worst, contrast(text, picture.pixelColor(x, y)));
    return worst;
}

// How far the label of a button picture stands out from its face: the
// strongest contrast of any inner pixel against the face beside it in the
// same row (the face is a gradient from top to bottom).
double labelContrast(const QImage &button)
{
    double best = 1;
    for (int y = button.height() / 4; y < button.height() * 3 / 4; ++y) {
        const QColor face = button.pixelColor(5, y);
        for (int x = 8; x < button.width() - 8; ++x)
            best = std::max(best, contrast(button.pixelColor(x, y), face));
    }
    return best;
}

struct ShippedSkin {
    QString name;
    QMap<QString, QColor> colors;
    TZPackage package;

    QImage picture(const QString &entry)
    {
        QByteArray bytes;
        package.Extract(entry, bytes);
        return QImage::fromData(bytes, "BMP");
    }
};

QStringList shippedSkins()
{
    return QDir(testkit::soundAssetPath("skins")).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(SkinContrast, EveryTextOfEveryShippedSkinReachesFourAndAHalfToOne)
{
    const QStringList skins = shippedSkins();
    ASSERT_GE(skins.size(), 2);
    for (const QString &file : skins) {
        ShippedSkin skin;
        skin.name = QFileInfo(file).completeBaseName();
        SCOPED_TRACE(skin.name.toStdString());
        IniFile ini(testkit::soundAssetPath("skins/" + skin.name + ".ini"));
        ASSERT_TRUE(ini.load());
        for (const char *key : {"panel", "dkpanel", "content", "text", "text2", "winner"}) {
            const QColor c(ini.readString("COLOURS", QLatin1String(key)));
            ASSERT_TRUE(c.isValid()) << "the colour file lacks " << key;
            skin.colors[QLatin1String(key)] = c;
        }
        skin.package.SetKey(kDefaultSkinPackageKey);
        ASSERT_NO_THROW(skin.package.Load(testkit::soundAssetPath("skins/" + file), false));

        // Texts in a skin colour on a skin colour: the window's labels and
        // lists, the wizard's and the settings dialog's pages.
        const struct {
            const char *text, *background, *where;
        } pairs[] = {
            {"text", "panel", "game panel labels, wizard and settings pages"},
            {"text", "content", "lists, chat, input lines"},
            {"text", "winner", "the winning caption"},
            {"content", "dkpanel", "the picture's info label"},
            {"text2", "panel", "wizard and settings group titles"},
        };
        for (const auto &p : pairs) {
            const double ratio = contrast(skin.colors[p.text], skin.colors[p.background]);
            EXPECT_GE(ratio, 4.5) << p.text << " on " << p.background << " (" << p.where << "): " << ratio;
        }

        // Texts on the skin's pictures: the location, user and rank labels
        // over the title area (all of it but its bottom rule), the captions
        // title over its strip.
        const QImage top = skin.picture(QStringLiteral("panel_top_middle.bmp"));
        ASSERT_FALSE(top.isNull());
        const double header = worstContrast(skin.colors["text2"], top, 0, top.height() - 1);
        EXPECT_GE(header, 4.5) << "text2 on the title area: " << header;
        const QImage title = skin.picture(QStringLiteral("panel_title_middle.bmp"));
        ASSERT_FALSE(title.isNull());
        const double captions = worstContrast(skin.colors["text"], title, 0, title.height() - 1);
        EXPECT_GE(captions, 4.5) << "text on the captions title: " << captions;

        // The labels drawn into the buttons, in every state a user reads them.
        for (const char *button : {"back", "refresh", "next", "settings", "myinfo", "about", "quit", "send"})
            for (const char *state : {"inactive", "active", "pushed"}) {
                const QString entry = QStringLiteral("bt_%1_%2.bmp").arg(QLatin1String(button), QLatin1String(state));
                const QImage picture = skin.picture(entry);
                ASSERT_FALSE(picture.isNull()) << entry.toStdString();
                const double label = labelContrast(picture);
                EXPECT_GE(label, 4.5) << entry.toStdString() << ": " << label;
            }
    }
}
