/*
 * Builds the modal about box: a sunken panel with a drawn logo, two product-name labels, a version
 * line, a guest or member line and a link to the game's web site, with an OK button below. Both
 * info lines start hidden; a caller shows one of them through ShowGuest or ShowMember before exec.
 * The constructor works out the web host and, when the chosen profile names a skin, ends with
 * ApplySkin. ApplySkin recolours the box and may swap the drawn logo for the skin's own; when the
 * logo fails it keeps the reason in FSkinError. The link only opens through OpenWebAddress, which
 * allows http and https alone.
 */
#include "ui/FormAbout.h"

#include "media/PackageKey.h"
#include "media/ZPackage.h"
#include "profile/DataFolder.h"
#include "profile/UserProfile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace qor
{

namespace
{

// Turns a profile colour into the "#rrggbb" form that QColor::name gives, so it can go straight
// into a style sheet.
QString css(TColor c)
{
    return ColorToQColor(c).name();
}

} // namespace

TFormAbout::TFormAbout(QWidget *parent, TUserProfile *profile, const QString &programFolder,
                       const QString &webHost)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About"));
    // A tool window with a title bar and a close button, without minimise or maximise buttons.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAutoFillBackground(true);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(DrawLogo());
    // The drawn logo has 100 logical pixels and carries its own pixel ratio; with a fixed 100x100
    // box and scaled contents it fills the label at any screen density.
    ProgramIcon->setFixedSize(100, 100);
    ProgramIcon->setScaledContents(true);

    lProductName = new QLabel(QStringLiteral("QOR"), Panel1);
    lProductName->setObjectName(QStringLiteral("lProductName"));
    QFont big(QStringLiteral("Arial"), 28, QFont::Bold);
    lProductName->setFont(big);
    lProductName2 = new QLabel(QStringLiteral("Snapquill"), Panel1);
    lProductName2->setObjectName(QStringLiteral("lProductName2"));
    QFont medium(QStringLiteral("Arial"), 14, QFont::Bold);
    lProductName2->setFont(medium);

    llVersion = new QLabel(QStringLiteral("Version:"), Panel1);
    llVersion->setObjectName(QStringLiteral("llVersion"));
    lVersion = new QLabel(QStringLiteral("1.2"), Panel1);
    lVersion->setObjectName(QStringLiteral("lVersion"));

    lGuestInfo =
        new QLabel(QStringLiteral("Stop freeloading! QOR costs money to run. Support these costs and "
                                  "become a member or no more QOR, it's that simple."),
                   Panel1);
    lGuestInfo->setObjectName(QStringLiteral("lGuestInfo"));
    lGuestInfo->setWordWrap(true);
    lGuestInfo->setTextFormat(Qt::PlainText);
    lGuestInfo->hide();
    lMemberInfo = new QLabel(Panel1);
    lMemberInfo->setObjectName(QStringLiteral("lMemberInfo"));
    lMemberInfo->setWordWrap(true);
    // The member's name comes from the server: plain text only.
    lMemberInfo->setTextFormat(Qt::PlainText);
    lMemberInfo->hide();

    // A null profile argument falls back to the global UserProfile. When both are null there is no
    // skin, and the host comes from webHost or from the fixed default alone.
    TUserProfile *source = profile ? profile : UserProfile;
    QString host = webHost.trimmed();
    if (host.isEmpty() && source)
        host = source->WebHost.trimmed();
    if (host.isEmpty())
        host = QStringLiteral("127.0.0.1:8080");
    FWebSite = QUrl(QStringLiteral("http://") + host + QStringLiteral("/"));
    lWebSite = new QLabel(Panel1);
    lWebSite->setObjectName(QStringLiteral("lWebSite"));
    lWebSite->setTextFormat(Qt::RichText);
    // The label is rich text, so both the href (the fully encoded form) and the visible text (the
    // display form) are HTML-escaped before they go into the anchor.
    lWebSite->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(FWebSite.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                               FWebSite.toDisplayString().toHtmlEscaped()));
    lWebSite->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Qt does not open the link itself. linkActivated hands it to OpenWebAddress, which applies
    // the scheme check.
    lWebSite->setOpenExternalLinks(false);
    connect(lWebSite, &QLabel::linkActivated, this, [](const QString &link) { OpenWebAddress(QUrl(link)); });

    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(lProductName);
    names->addWidget(lProductName2);
    auto *version = new QHBoxLayout;
    version->setSpacing(6);
    version->addWidget(llVersion);
    version->addWidget(lVersion);
    version->addStretch();
    names->addLayout(version);
    names->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(names, 1);

    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->addLayout(top);
    panelLayout->addWidget(lGuestInfo);
    panelLayout->addWidget(lMemberInfo);
    panelLayout->addWidget(lWebSite);

    aOK = new QAction(QStringLiteral("OK"), this);
    aOK->setObjectName(QStringLiteral("aOK"));
    // Return and Escape both belong to the one OK action, so every way out of the box ends in
    // accept.
    aOK->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Escape)});
    connect(aOK, &QAction::triggered, this, &QDialog::accept);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    // The button triggers the action rather than calling accept itself, so the click and the
    // shortcuts share one path.
    connect(btOK, &QPushButton::clicked, aOK, &QAction::trigger);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(buttons);
    // Only the width is fixed; the height follows the layout, which grows by one wrapped line when
    // the guest or member text is shown.
    setFixedWidth(340);

    // The skin is applied only when the profile names one. An empty programFolder means the skins
    // are looked up under ProgramDataFolder().
    if (source && !source->Skin.trimmed().isEmpty())
        ApplySkin(*source, programFolder.isEmpty() ? ProgramDataFolder() : programFolder);
}

// Esc and closing the window both reach reject. Sending them through aOK makes the dialog end as
// accepted, not as rejected.
void TFormAbout::reject()
{
    aOK->trigger();
}

// Only one of the two info lines is visible at a time; each Show method hides the other line.
void TFormAbout::ShowGuest()
{
    lMemberInfo->hide();
    lGuestInfo->show();
}

void TFormAbout::ShowMember(const QString &name)
{
    lGuestInfo->hide();
    // The name is set into a plain-text label, so any markup in it is shown as literal characters.
    lMemberInfo->setText(QStringLiteral("Member: %1").arg(name));
    lMemberInfo->show();
}

void TFormAbout::ApplySkin(const TUserProfile &profile, const QString &programFolder)
{
    // The object-name selectors keep the dialog colour (PanelColor) off the panel. The panel and
    // every label inside it take ContentColor, so labels do not show the dialog colour through
    // them. Only the two info lines get TextColor.
    setStyleSheet(QStringLiteral("QDialog#FormAbout { background-color: %1; }").arg(css(profile.PanelColor)));
    Panel1->setStyleSheet(
        QStringLiteral("QFrame#Panel1 { background-color: %1; } QLabel { background-color: %1; }")
            .arg(css(profile.ContentColor)));
    const QString text = QStringLiteral("color: %1;").arg(css(profile.TextColor));
    lGuestInfo->setStyleSheet(text);
    lMemberInfo->setStyleSheet(text);

    // The colours above are applied even when the skin logo fails below; FSkinError then describes
    // only the logo.
    const QString skin = profile.Skin.trimmed();
    // A skin name that is not a plain file name is a missing skin.
    if (!TUserProfile::IsPlainSkinName(skin)) {
        FSkinError = QStringLiteral("no skin named \"%1\"").arg(skin);
        return;
    }
    // A skin that cannot give its logo must not keep the box from opening:
    // the drawn logo stays and the reason is kept for the caller.
    try {
        // The package key has to be set before Load, since the archive is read with that key. The
        // path is programFolder/skins/<skin>.dat.
        TZPackage package;
        package.SetKey(SkinPackageKey());
        package.Load(QDir(programFolder).filePath(QStringLiteral("skins/") + skin + QStringLiteral(".dat")),
                     true);
        QByteArray bytes;
        // A missing entry, bytes that are not an image and any std::exception from the package
        // code each leave the drawn logo in place. Each records its own reason in FSkinError.
        if (!package.Extract(QStringLiteral("logo.bmp"), bytes)) {
            FSkinError = QStringLiteral("the skin has no logo.bmp");
            return;
        }
        QPixmap logo;
        if (!logo.loadFromData(bytes)) {
            FSkinError = QStringLiteral("logo.bmp is not a picture");
            return;
        }
        // A skin logo is shown at its own size, not scaled into the 100x100 box; the label takes
        // the picture's dimensions.
        ProgramIcon->setScaledContents(false);
        ProgramIcon->setFixedSize(logo.size());
        ProgramIcon->setPixmap(logo);
    } catch (const std::exception &e) {
        FSkinError = QString::fromStdString(e.what());
    }
}

bool TFormAbout::OpenWebAddress(const QUrl &url)
{
    // The scheme is lower-cased first, so "HTTPS" passes as well. An invalid URL or any other
    // scheme returns false without calling openUrl; otherwise the result is whatever openUrl
    // reports.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

QPixmap TFormAbout::DrawLogo(int size)
{
    // As many pixels as the screens show (twice as many at 200%).
    const qreal density = std::ceil(qApp->devicePixelRatio() - 0.01);
    QPixmap pixmap(QSize(size, size) * density);
    pixmap.setDevicePixelRatio(density);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All the drawing below uses a 100x100 design grid. The scale maps that grid onto the
    // requested size; for example, size 50 scales by 0.5.
    p.scale(size / 100.0, size / 100.0);

    // A speech bubble for the captions...
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(6, 8, 88, 66), 18, 18);
    QPainterPath tail;
    tail.moveTo(24, 70);
    tail.lineTo(16, 92);
    tail.lineTo(44, 72);
    tail.closeSubpath();
    // Joining the tail to the rounded rectangle makes one outline, so the pen strokes no seam
    // where they meet.
    bubble = bubble.united(tail);
    // The vertical gradient runs from the bubble's top edge (y 8) to the tail's tip (y 92).
    QLinearGradient fill(0, 8, 0, 92);
    fill.setColorAt(0, QColor(255, 196, 64));
    fill.setColorAt(1, QColor(230, 110, 20));
    p.setPen(QPen(QColor(120, 50, 10), 3));
    p.setBrush(fill);
    p.drawPath(bubble);

    // ...with a Q in it...
    QFont font(QStringLiteral("Arial"), 40, QFont::Black);
    font.setPixelSize(50);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    // The text rect is 70 wide rather than the bubble's 88, which moves the Q left, away from the
    // quill on the right.
    p.drawText(QRectF(6, 8, 70, 66), Qt::AlignCenter, QStringLiteral("Q"));

    // ...and a quill across it.
    QPainterPath quill;
    quill.moveTo(92, 6);
    // Two curves leave (92,6) and meet again at (60,62), enclosing the feather's vane; the line
    // drawn after them is its shaft.
    quill.cubicTo(70, 14, 62, 36, 60, 62);
    quill.cubicTo(72, 44, 86, 30, 92, 6);
    p.setPen(QPen(QColor(60, 60, 90), 1.5));
    p.setBrush(QColor(245, 245, 255));
    p.drawPath(quill);
    p.setPen(QPen(QColor(60, 60, 90), 2));
    p.drawLine(QPointF(88, 12), QPointF(58, 70));
    return pixmap;
}

} // namespace qor
