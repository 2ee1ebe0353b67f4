// TFormMain: the window's pictures and colours, built in or from a skin
// package ("skins/<name>.dat" in the game's data folder, enciphered with the
// skin key) and the profile's skin colours. On a scaled screen the pictures
// have as many pixels as the screen shows: drawn at that scale, or taken
// from a skin's "<entry>@2x.bmp" where it has one.
#include "ui/FormMain.h"

#include "engine/PictureReader.h"
#include "engine/QorClient.h"
#include "media/PackageError.h"
#include "media/PackageKey.h"
#include "media/ZPackage.h"
#include "profile/UserProfile.h"
#include "ui/FormMainArt.h"
#include "ui/FormMainStyle.h"
#include "ui/widgets/FocusFrame.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImagePanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace qor
{

using namespace ui;

namespace
{

using Target = std::pair<QString, std::function<void(const QImage &)>>;

// The colours a skin gives the window; the profile's skin colours, or the
// design-time colours for the built-in look.
struct WindowColors {
    // Field order matters: callers fill this by position as panel, dark panel, content, text,
    // text2, winner.
    QColor panel, darkPanel, content, text, text2, winner;
};

} // namespace

// Pairs each skin entry name with the setter that puts its picture on the form: 16 panel pictures,
// 11 buttons times 4 states, and the send button's disabled picture, 61 in all. Built-in drawing
// and package loading both walk this same list, so an entry added here is served by both. The
// setters hold widget pointers, so the list is usable only while those widgets exist.
static std::vector<Target> skinTargets(TFormMain *f)
{
    std::vector<Target> targets;
    // Captures targets by reference, so it may only run while this function is building the list.
    const auto panel = [&](const char *entry, TImagePanel *target) {
        targets.emplace_back(QLatin1String(entry),
                             [target](const QImage &image) { target->SetPicture(image); });
    };
    panel("panel_top_left.bmp", f->imTopLeft);
    panel("panel_top_middle.bmp", f->imTopMiddle);
    panel("panel_top_right.bmp", f->imTopRight);
    panel("panel_buttons.bmp", f->imButtons);
    panel("bevel_lt.bmp", f->imBevelLT);
    panel("bevel_rt.bmp", f->imBevelRT);
    panel("bevel_lb.bmp", f->imBevelLB);
    panel("bevel_rb.bmp", f->imBevelRB);
    panel("bevel_top.bmp", f->imBevelTop);
    panel("bevel_bottom.bmp", f->imBevelBottom);
    panel("bevel_left.bmp", f->imBevelLeft);
    panel("bevel_right.bmp", f->imBevelRight);
    panel("panel_title_left.bmp", f->imPanelCaptionsTitle_Left);
    panel("panel_title_middle.bmp", f->imPanelCaptionsTitle_Middle);
    panel("panel_title_right.bmp", f->imPanelCaptionsTitle_Right);
    panel("timer.bmp", f->imTimer);
    const std::pair<const char *, TImageButton *> buttons[] = {
        {"back", f->btBack},         {"refresh", f->btRefresh},   {"next", f->btNext},
        {"settings", f->btSettings}, {"myinfo", f->btMyInfo},     {"about", f->btAbout},
        {"quit", f->btQuit},         {"minimize", f->btMinimize}, {"maximize", f->btMaximize},
        {"close", f->btClose},       {"send", f->btSend}};
    const std::pair<const char *, TImageButton::Picture> states[] = {{"active", TImageButton::Active},
                                                                     {"inactive", TImageButton::Inactive},
                                                                     {"pushed", TImageButton::Pushed},
                                                                     {"mask", TImageButton::Mask}};
    // Every button gets all four states; for example, back with pushed gives bt_back_pushed.bmp.
    for (const auto &[name, button] : buttons)
        for (const auto &[state, picture] : states)
            targets.emplace_back(
                QStringLiteral("bt_%1_%2.bmp").arg(QLatin1String(name), QLatin1String(state)),
                [button, picture](const QImage &image) { button->SetPicture(picture, image); });
    // Only the send button has a disabled picture.
    targets.emplace_back(QStringLiteral("bt_send_disabled.bmp"),
                         [f](const QImage &image) { f->btSend->SetPicture(TImageButton::Disabled, image); });
    return targets;
}

// Colours the form in layers: panel background for frames and labels, content background with text
// colour for the lists and editors, text colours for the captions, and finally the form itself.
static void applyColors(TFormMain *f, const WindowColors &c)
{
    for (QWidget *w : {static_cast<QWidget *>(f->pcDesignTabs),
                       static_cast<QWidget *>(f->splMain),
                       static_cast<QWidget *>(f->splUsers),
                       f->pMessage,
                       static_cast<QWidget *>(f->lRoundInfo),
                       static_cast<QWidget *>(f->pcCaptions),
                       f->pCaptionButtons,
                       static_cast<QWidget *>(f->lCaptionResult),
                       f->pSendCaption,
                       static_cast<QWidget *>(f->lWonUser),
                       static_cast<QWidget *>(f->lGameWinInfo),
                       static_cast<QWidget *>(f->lPrepare),
                       static_cast<QWidget *>(f->lInstruction),
                       static_cast<QWidget *>(f->lCaptionPrompt),
                       f->pChat,
                       f->pMessages,
                       f->pUsers,
                       f->tsLobby,
                       f->tsRoom,
                       f->tsIdle,
                       f->tsPrepare,
                       f->tsEnterCaption,
                       f->tsCaptions,
                       f->tsWinner,
                       f->pGameHeader,
                       f->pBottomWorkArea})
        setColors(w, c.panel);
    // The picture hint shows content-coloured text on the dark panel colour.
    setColors(f->lPictureInfo, c.darkPanel, c.content);
    for (QWidget *w : {static_cast<QWidget *>(f->lvRooms), static_cast<QWidget *>(f->mMessages),
                       static_cast<QWidget *>(f->eMessage), static_cast<QWidget *>(f->lvUsers), f->pPicture,
                       static_cast<QWidget *>(f->eCaption), static_cast<QWidget *>(f->sgCaptions)}) {
        setColors(w, c.content, c.text);
        // A content widget inside a TFocusFrame also gives the frame its idle colour, so the frame
        // blends in until it shows focus.
        if (auto *frame = qobject_cast<TFocusFrame *>(w->parentWidget())) {
            frame->SetIdleColor(c.content);
            setColors(frame, c.content);
        }
    }
    QPalette rooms = f->lvRooms->palette();
    // darker(104) divides the value by 1.04, so a content colour of value 208 gives alternate rows
    // of value 200.
    rooms.setColor(QPalette::AlternateBase, c.content.darker(104));
    f->lvRooms->setPalette(rooms);
    for (QLabel *l : {f->lLocationInfo, f->lUserInfo, f->lRankInfo})
        setTextColor(l, c.text2);
    for (QWidget *w : {static_cast<QWidget *>(f->lPrepare), static_cast<QWidget *>(f->lInstruction),
                       static_cast<QWidget *>(f->lCaptionPrompt), static_cast<QWidget *>(f->lCaptionResult),
                       static_cast<QWidget *>(f->lWonUser), static_cast<QWidget *>(f->lWonCaption),
                       static_cast<QWidget *>(f->lGameWinInfo), static_cast<QWidget *>(f->lCaptionsTitle),
                       static_cast<QWidget *>(f->lRoundHeader), static_cast<QWidget *>(f->lTimeLeftBig),
                       static_cast<QWidget *>(f->lIdle), static_cast<QWidget *>(f->lVoteInfo)})
        setTextColor(w, c.text);
    // The winning caption sits in a rounded frame, which only a style sheet draws.
    f->lWonCaption->setStyleSheet(
        QStringLiteral("QLabel#lWonCaption { border: 1px solid black; border-radius: 10px;"
                       " padding: 6px; background-color: %1; color: %2; }")
            .arg(c.winner.name(), c.text.name()));
    // The form's own background is set last, to the content colour.
    setColors(f, c.content);
}

// Pixels per logical pixel for the artwork: 2 on a screen at 150% or 200%.
static int artScale(const QWidget *w)
{
    // The 0.01 keeps a ratio that is an integer plus rounding noise, such as 2.0000001, at 2
    // instead of 3. A ratio of 1.0 gives 1, ratios of 1.25 and 1.5 give 2, and anything above 4 is
    // held at 4.
    return qBound(1, int(std::ceil(w->devicePixelRatioF() - 0.01)), 4);
}

// "timer.bmp" at scale 2 is "timer@2x.bmp".
static QString scaledEntry(const QString &entry, int scale)
{
    // chopped(4) drops the last four characters, so every entry name must end in .bmp, as all the
    // targets do.
    return entry.chopped(4) + QStringLiteral("@%1x.bmp").arg(scale);
}

// Draws each picture at the screen's art scale from the default palette; no package is read.
void TFormMain::ApplyBuiltInSkin()
{
    const SkinPalette palette = DefaultSkinPalette();
    const int scale = artScale(this);
    for (const auto &[entry, apply] : skinTargets(this))
        apply(DrawSkinPicture(entry, palette, scale));
    applyColors(this, {palette.Panel, palette.DarkPanel, palette.Content, palette.Text, palette.Text2,
                       palette.Winner});
}

void TFormMain::ApplySkin()
{
    // An empty skin name leaves the current look as it is.
    const QString name = FProfile->Skin.trimmed();
    if (name.isEmpty())
        return;
    try {
        const QString path =
            FClient->ProgramFolder + QStringLiteral("skins/") + name + QStringLiteral(".dat");
        // A name that is not a plain file name never reaches the file system:
        // it fails the way a missing skin does.
        if (!TUserProfile::IsPlainSkinName(name))
            throw PackageError(
                QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
        // The key is set before Load so the package can be read.
        TZPackage package;
        package.SetKey(SkinPackageKey());
        package.Load(path, false);
        const int scale = artScale(this);
        for (const auto &[entry, apply] : skinTargets(this)) {
            // On a scaled screen a skin may carry sharper pictures of its own.
            QByteArray data;
            QImage image;
            // The sharper entry is tried only on a scaled screen; its device pixel ratio is set so
            // it draws at the same logical size as the plain picture.
            if (scale > 1 && package.Extract(scaledEntry(entry, scale), data)) {
                image = ReadPicture(data, "BMP");
                image.setDevicePixelRatio(scale);
            }
            if (image.isNull()) {
                // The buffer is emptied before it is reused for the plain entry.
                data.clear();
                package.Extract(entry, data);
                image = ReadPicture(data, "BMP");
            }
            // A missing or unreadable entry keeps the picture already shown.
            if (!image.isNull())
                apply(image);
        }
        // Colours are taken from the profile only after every picture has been handled; an
        // exception before this point leaves the previous colours in place.
        const TUserProfile &p = *FProfile;
        applyColors(this, {ColorToQColor(p.PanelColor), ColorToQColor(p.DarkPanelColor),
                           ColorToQColor(p.ContentColor), ColorToQColor(p.TextColor),
                           ColorToQColor(p.Text2Color), ColorToQColor(p.WinnerColor)});
    } catch (const std::exception &e) {
        // The message is kept in LastSkinError as well as reported.
        LastSkinError =
            QStringLiteral("Error while loading skin with message: \r") + QString::fromUtf8(e.what());
        ReportError(LastSkinError);
    }
}

} // namespace qor
