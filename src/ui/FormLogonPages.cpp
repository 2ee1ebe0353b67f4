// The wizard's window and pages: controls with their texts as created,
// the actions, and the skin colours.
#include "profile/UserProfile.h"
#include "ui/FormLogon.h"
#include "ui/FormLogonActionButton.h"
#include "ui/FormLogonArt.h"
#include "ui/widgets/GroupBoxFrameStyle.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qor {

namespace {

constexpr int kLogoSize = 64;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The big step title over its description, both on a content-coloured band.
QLabel *makeTitleBox(QWidget *parent, const char *name, const QString &text, bool big)
{
    QLabel *label = makeLabel(parent, name, text);
    label->setProperty("titleBox", true);
    label->setAutoFillBackground(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(big ? 20 : 13);
    f.setBold(big);
    label->setFont(f);
    // Big titles get 6 pixels above and none below; small ones get none above and 6 below. The
    // title and its description therefore sit together as one block inside the band.
    label->setContentsMargins(10, big ? 6 : 0, 10, big ? 0 : 6);
    return label;
}

QWidget *makeHeader(QWidget *page, QLabel *title, QLabel *descr)
{
    auto *header = new QWidget(page);
    // ApplySkin finds the bands by this property and gives them the content colour.
    header->setProperty("titleBand", true);
    header->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(header);
    // There is no left margin because the title labels bring their own 10-pixel side margins.
    row->setContentsMargins(0, 4, 8, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(title);
    texts->addWidget(descr);
    // Stretch 1 gives the text column all the spare width and pushes the logo to the right edge.
    row->addLayout(texts, 1);
    auto *logo = new QLabel(header);
    logo->setPixmap(formLogonLogo(QSize(kLogoSize, kLogoSize)));
    row->addWidget(logo);
    return header;
}

TFormLogonActionButton *makeButton(QWidget *parent, const char *name, QAction *action)
{
    auto *button = new TFormLogonActionButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAction(action);
    button->setMinimumWidth(96);
    return button;
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    // The leading stretch right-aligns the buttons in the row.
    row->addStretch(1);
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

QLineEdit *makeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Red is in the lowest byte, green next and blue third; higher bits are ignored. Example:
// 0x00FF8040 gives QColor(64, 128, 255).
QColor toQColor(TColor c) { return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }

void setColors(QWidget *w, std::optional<QColor> background, std::optional<QColor> text,
               QPalette::ColorRole backgroundRole = QPalette::Window)
{
    QPalette pal = w->palette();
    if (background) {
        // The role is Window unless the caller passes another. Input fields pass Base, their
        // editing area, and then autoFill is left alone.
        pal.setColor(backgroundRole, *background);
        // Check boxes show the panel behind them.
        if (backgroundRole == QPalette::Window && !qobject_cast<QCheckBox *>(w))
            w->setAutoFillBackground(true);
    }
    // The disabled look keeps its own text colour: a disabled button must
    // not look like one that works.
    if (text) {
        // Setting the two groups one by one leaves QPalette::Disabled as it was; setColor without
        // a group would change all three.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(group, QPalette::WindowText, *text);
            pal.setColor(group, QPalette::Text, *text);
            pal.setColor(group, QPalette::ButtonText, *text);
        }
    }
    w->setPalette(pal);
}

} // namespace

// Every action is a child of the wizard, and each triggered signal calls Run with the member
// pointer of its own handler.
void TFormLogon::BuildActions()
{
    auto make = [this](const char *name, const QString &text) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // The mnemonics in the captions are the shortcuts (Alt+L, Alt+F, ...):
    // the buttons showing the actions answer them.
    aLogin = make("aLogin", QStringLiteral("&Login"));
    aGuestLogin = make("aGuestLogin", QStringLiteral("&Free Guest Access"));
    aProxyShowHide = make("aProxyShowHide", QStringLiteral("&Proxy settings"));
    aExit = make("aExit", QStringLiteral("E&xit"));
    aBack = make("aBack", QStringLiteral("&Back"));
    aCancel = make("aCancel", QStringLiteral("&Cancel"));
    // Next, Resolve QOR address, Continue and Retry carry no &, so no Alt key reaches them.
    aNext = make("aNext", QStringLiteral("Next"));
    aResolveIP = make("aResolveIP", QStringLiteral("Resolve QOR address"));
    aToStep1 = make("aToStep1", QStringLiteral("Continue"));
    aToStep0 = make("aToStep0", QStringLiteral("Retry"));
    aReconnect = make("aReconnect", QStringLiteral("&Reconnect"));

    connect(aLogin, &QAction::triggered, this, [this] { Run(&TFormLogon::aLoginExecute); });
    connect(aGuestLogin, &QAction::triggered, this, [this] { Run(&TFormLogon::aGuestLoginExecute); });
    connect(aProxyShowHide, &QAction::triggered, this, [this] { Run(&TFormLogon::aProxyShowHideExecute); });
    connect(aExit, &QAction::triggered, this, [this] { Run(&TFormLogon::aExitExecute); });
    connect(aBack, &QAction::triggered, this, [this] { Run(&TFormLogon::aBackExecute); });
    connect(aCancel, &QAction::triggered, this, [this] { Run(&TFormLogon::aCancelExecute); });
    connect(aNext, &QAction::triggered, this, [this] { Run(&TFormLogon::aNextExecute); });
    connect(aResolveIP, &QAction::triggered, this, [this] { Run(&TFormLogon::aResolveIPExecute); });
    connect(aToStep1, &QAction::triggered, this, [this] { Run(&TFormLogon::aToStep1Execute); });
    connect(aToStep0, &QAction::triggered, this, [this] { Run(&TFormLogon::aToStep0Execute); });
    connect(aReconnect, &QAction::triggered, this, [this] { Run(&TFormLogon::aReconnectExecute); });
}

void TFormLogon::BuildWindow()
{
    setObjectName(QStringLiteral("FormLogon"));
    setWindowTitle(QStringLiteral("Login to server"));
    // Fixed single border with the system menu and minimise only.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    // The actions must exist first, because the page builders hand them to buttons and connect
    // signals to them.
    BuildActions();
    pcSteps = new QStackedWidget(this);
    pcSteps->setObjectName(QStringLiteral("pcSteps"));
    // The pages are made inside pcSteps: a page moved there later would have
    // its fonts and palette resolved a second time.
    tsStep0 = BuildStep0();
    tsStep1 = BuildStep1();
    tsStep2 = BuildStep2();
    tsNeedUpdate = BuildNeedUpdate();
    // The pages are added in this order, so the stack's indexes 0 to 3 are Step0, Step1, Step2 and
    // NeedUpdate.
    for (QWidget *page : {tsStep0, tsStep1, tsStep2, tsNeedUpdate})
        pcSteps->addWidget(page);
    pcSteps->setCurrentWidget(tsStep0);
    auto *layout = new QVBoxLayout(this);
    // With no margins, the pages' title bands reach the window edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcSteps);
}

QWidget *TFormLogon::BuildStep0()
{
    auto *page = new QWidget(pcSteps);
    page->setObjectName(QStringLiteral("tsStep0"));
    lStep0 = makeTitleBox(page, "lStep0", QStringLiteral("Starting"), true);
    lStep0Descr = makeTitleBox(page, "lStep0Descr", QStringLiteral("Server retrieval"), false);
    lStep0Info = makeLabel(page, "lStep0Info", QStringLiteral("info"));
    lStep0Info->setWordWrap(true);
    // With plain text, whatever the info line is given is never read as HTML.
    lStep0Info->setTextFormat(Qt::PlainText);
    lStep0Info->setMinimumHeight(32);

    gbProxy = new QGroupBox(QStringLiteral(" Proxy settings "), page);
    gbProxy->setObjectName(QStringLiteral("gbProxy"));
    // Its frame is the only picture of the first paint that comes from a file.
    auto *frameStyle = new ui::GroupBoxFrameStyle;
    // setStyle does not take ownership of the style; making the group box its parent deletes it
    // together with the box.
    frameStyle->setParent(gbProxy);
    gbProxy->setStyle(frameStyle);
    cbUseProxy = new QCheckBox(QStringLiteral("Use proxy"), gbProxy);
    cbUseProxy->setObjectName(QStringLiteral("cbUseProxy"));
    lProxyServer = makeLabel(gbProxy, "lProxyServer", QStringLiteral("Proxy server:"));
    lProxyPort = makeLabel(gbProxy, "lProxyPort", QStringLiteral("Proxy port:"));
    lProxyUsername = makeLabel(gbProxy, "lProxyUsername", QStringLiteral("Proxy username:"));
    lProxyPassword = makeLabel(gbProxy, "lProxyPassword", QStringLiteral("Proxy password:"));
    lProxyNote = makeLabel(gbProxy, "lProxyNote", QStringLiteral("Leave blank if not using a proxy username/password:"));
    lProxyNote->setWordWrap(true);
    eProxyserver = makeEdit(gbProxy, "eProxyserver");
    eProxyPort = makeEdit(gbProxy, "eProxyPort");
    eProxyPort->setMaximumWidth(80);
    eProxyUsername = makeEdit(gbProxy, "eProxyUsername");
    eProxyPassword = makeEdit(gbProxy, "eProxyPassword");
    eProxyPassword->setEchoMode(QLineEdit::Password);
    // Row 3 holds the note across both columns, so the username and password rows sit under it.
    auto *grid = new QGridLayout(gbProxy);
    grid->addWidget(cbUseProxy, 0, 0, 1, 2);
    grid->addWidget(lProxyServer, 1, 0);
    grid->addWidget(eProxyserver, 1, 1);
    grid->addWidget(lProxyPort, 2, 0);
    grid->addWidget(eProxyPort, 2, 1, Qt::AlignLeft);
    grid->addWidget(lProxyNote, 3, 0, 1, 2);
    grid->addWidget(lProxyUsername, 4, 0);
    grid->addWidget(eProxyUsername, 4, 1);
    grid->addWidget(lProxyPassword, 5, 0);
    grid->addWidget(eProxyPassword, 5, 1);
    // clicked, not toggled, so the handler runs on user clicks and not when code sets the box.
    connect(cbUseProxy, &QCheckBox::clicked, this, [this] { cbUseProxyClick(); });

    btStep0 = makeButton(page, "btStep0", aResolveIP);
    btExit0 = makeButton(page, "btExit0", aExit);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(makeHeader(page, lStep0, lStep0Descr));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    body->addWidget(lStep0Info);
    body->addWidget(gbProxy);
    body->addStretch(1);
    // The stretch above the button row keeps the buttons at the bottom of the page.
    body->addLayout(buttonRow({btStep0, btExit0}));
    layout->addLayout(body, 1);
    return page;
}

QWidget *TFormLogon::BuildStep1()
{
    auto *page = new QWidget(pcSteps);
    page->setObjectName(QStringLiteral("tsStep1"));
    lStep1 = makeTitleBox(page, "lStep1", QStringLiteral("Step 1"), true);
    lStep1Descr = makeTitleBox(page, "lStep1Descr", QStringLiteral("Enter login information"), false);
    lUserName = makeLabel(page, "lUserName", QStringLiteral("Username:"));
    cbUserName = new QComboBox(page);
    cbUserName->setObjectName(QStringLiteral("cbUserName"));
    cbUserName->setEditable(true);
    // With NoInsert, Enter in the editable box does not add the typed name to the list.
    cbUserName->setInsertPolicy(QComboBox::NoInsert);
    lPassword = makeLabel(page, "lPassword", QStringLiteral("Password:"));
    ePassword = makeEdit(page, "ePassword");
    ePassword->setEchoMode(QLineEdit::Password);
    // Enter in the password field triggers the same action as the Login button.
    connect(ePassword, &QLineEdit::returnPressed, aLogin, &QAction::trigger);
    cbRememberPassword = new QCheckBox(QStringLiteral("Remember password"), page);
    cbRememberPassword->setObjectName(QStringLiteral("cbRememberPassword"));
    lHost = makeLabel(page, "lHost", QStringLiteral("Host:"));
    eHost = new QComboBox(page);
    eHost->setObjectName(QStringLiteral("eHost"));
    btDetermineHost = new QToolButton(page);
    btDetermineHost->setObjectName(QStringLiteral("btDetermineHost"));
    btDetermineHost->setIcon(formLogonArrowIcon());
    btDetermineHost->setToolTip(QStringLiteral("Refresh"));
    // The arrow button triggers aToStep1, the action behind the Continue caption, so both run the
    // same handler.
    connect(btDetermineHost, &QToolButton::clicked, aToStep1, &QAction::trigger);
    btLogin = makeButton(page, "btLogin", aLogin);
    btTrial = makeButton(page, "btTrial", aGuestLogin);
    btProxy = makeButton(page, "btProxy", aProxyShowHide);
    btExit1 = makeButton(page, "btExit1", aExit);
    btReconnect = makeButton(page, "btReconnect", aReconnect);
    // Hidden when built; its row above the login buttons stays empty until it is shown.
    btReconnect->hide();

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->addWidget(lUserName, 0, 0);
    form->addWidget(cbUserName, 0, 1, 1, 2);
    form->addWidget(lPassword, 1, 0);
    form->addWidget(ePassword, 1, 1, 1, 2);
    form->addWidget(cbRememberPassword, 2, 1, 1, 2);
    form->addWidget(lHost, 3, 0);
    form->addWidget(eHost, 3, 1);
    form->addWidget(btDetermineHost, 3, 2);
    // Column 1 takes the spare width. The username and password fields span columns 1 and 2, while
    // the host row splits them into the combo box and the arrow button.
    form->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(makeHeader(page, lStep1, lStep1Descr));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 0);
    body->addLayout(form);
    body->addStretch(1);
    auto *picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("imStep1"));
    // The picture is drawn at 260x120 logical pixels, and its parts scale with that size.
    picture->setPixmap(formLogonWizardPicture(QSize(260, 120)));
    body->addWidget(picture, 0, Qt::AlignHCenter);
    body->addStretch(1);
    // Three right-aligned rows: Reconnect first, then Login and Free Guest Access, then Proxy
    // settings and Exit.
    body->addLayout(buttonRow({btReconnect}));
    auto *loginRow = buttonRow({btLogin, btTrial});
    body->addLayout(loginRow);
    body->addLayout(buttonRow({btProxy, btExit1}));
    layout->addLayout(body, 1);
    return page;
}

QWidget *TFormLogon::BuildStep2()
{
    auto *page = new QWidget(pcSteps);
    page->setObjectName(QStringLiteral("tsStep2"));
    lStep2 = makeTitleBox(page, "lStep2", QStringLiteral("Step 2"), true);
    lStep2Descr = makeTitleBox(page, "lStep2Descr", QStringLiteral("Logon to server"), false);
    lStep2Info = makeLabel(page, "lStep2Info", QStringLiteral("info"));
    // A bold copy of the label's own font, so it keeps the Arial 12-pixel face inherited from the
    // window.
    QFont bold = lStep2Info->font();
    bold.setBold(true);
    lStep2Info->setFont(bold);
    lStep2Info->setTextFormat(Qt::PlainText);
    lStep2ErrorInfo = makeLabel(page, "lStep2ErrorInfo", QStringLiteral("error info"));
    lStep2ErrorInfo->setWordWrap(true);
    // Server texts (refusals, the staff message) are shown as they are.
    lStep2ErrorInfo->setTextFormat(Qt::PlainText);
    lStep2ErrorInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Selectable by mouse, so the shown text can be copied.
    lStep2ErrorInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btBack = makeButton(page, "btBack", aBack);
    btNextCancel = makeButton(page, "btNextCancel", aCancel);
    btNextCancel->setDefault(true); // the page's way on
    btExit2 = makeButton(page, "btExit2", aExit);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(makeHeader(page, lStep2, lStep2Descr));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 0);
    body->addWidget(lStep2Info);
    // The error text takes the page's spare height, which keeps the buttons at the bottom.
    body->addWidget(lStep2ErrorInfo, 1);
    body->addLayout(buttonRow({btBack, btNextCancel, btExit2}));
    layout->addLayout(body, 1);
    return page;
}

QWidget *TFormLogon::BuildNeedUpdate()
{
    auto *page = new QWidget(pcSteps);
    page->setObjectName(QStringLiteral("tsNeedUpdate"));
    JvStaticText1 = makeTitleBox(page, "JvStaticText1", QStringLiteral("Error"), true);
    JvStaticText2 = makeTitleBox(page, "JvStaticText2", QStringLiteral("Incorrect QOR version"), false);
    JvLabel1 = makeLabel(page, "JvLabel1",
                         QStringLiteral("You are currently using an old version of QOR which is no longer supported."));
    JvLabel1->setWordWrap(true);
    JvLabel2 = makeLabel(page, "JvLabel2",
                         QStringLiteral("There is a newer version of QOR for you to download.  Please visit:"));
    JvLabel2->setWordWrap(true);
    JvLinkLabel1 = makeLabel(page, "JvLinkLabel1", QString());
    const QString url = DownloadUrl();
    // The address is escaped once and used for both the link target and the link text, so
    // characters such as & or < cannot break the markup.
    JvLinkLabel1->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
    JvLinkLabel1->setTextFormat(Qt::RichText);
    JvLinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lUpdTextEnd = makeLabel(page, "lUpdTextEnd", QStringLiteral("to download the latest version 1.2."));

    Panel1 = new QWidget(page);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel is fixed at kAnimationPanelSize, the size the browser picture is drawn at, so the
    // animation's coordinates line up with that picture.
    Panel1->setFixedSize(kAnimationPanelSize);
    // The pictures are drawn when the page is first shown (rarely).

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(makeHeader(page, JvStaticText1, JvStaticText2));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    body->setSpacing(3);
    body->addWidget(JvLabel1);
    body->addWidget(JvLabel2);
    body->addWidget(JvLinkLabel1);
    body->addWidget(lUpdTextEnd);
    body->addWidget(Panel1, 0, Qt::AlignHCenter);
    body->addStretch(1);
    layout->addLayout(body, 1);
    return page;
}

void TFormLogon::BuildNeedUpdatePictures()
{
    // A set Image1 means the pictures already exist, so later calls return at once.
    if (Image1)
        return;
    auto picture = [this](const char *name, const QPixmap &pixmap, QPoint leftTop) {
        auto *label = new QLabel(Panel1);
        label->setObjectName(QLatin1String(name));
        label->setPixmap(pixmap);
        // Translucent, so the transparent parts of each pixmap show the pictures beneath.
        label->setAttribute(Qt::WA_TranslucentBackground);
        // Sized in logical pixels: a 28x28 picture drawn at scale 2 still gives a 28x28 label, not
        // 56x56.
        label->resize(pixmap.deviceIndependentSize().toSize());
        label->move(leftTop);
        // A child added to a widget that is already shown stays hidden until show is called.
        label->show();
        return label;
    };
    // Siblings stack in creation order with later ones on top: the browser lies at the bottom and
    // the pointer, created last, lies over everything.
    Image4 = picture("Image4", formLogonBrowserPicture(DownloadUrl()), QPoint(0, 0));
    Image3 = picture("Image3", formLogonLogo(QSize(48, 48)), QPoint(20, 180));
    // The 28x28 click picture is centred on (304, 62), the point where PassEnd ends pass 1.
    Image1 = picture("Image1", formLogonClickPicture(), QPoint(290, 48));
    Image6 = picture("Image6", formLogonProgressPicture(), QPoint(196, 110));
    // The package covers x 292 to 332 and y 200 to 228, which holds (300, 224), the end of every
    // pass after the second.
    Image5 = picture("Image5", formLogonPackagePicture(), QPoint(292, 200));
    // It starts at (20, 62), the first point of the pass path.
    Image2 = picture("Image2", formLogonPointerPicture(), QPoint(20, 62));
    Image2->raise();
}

void TFormLogon::ApplySkin()
{
    // Without a skin the title bands get a light look of their own.
    const TUserProfile *profile = UserProfile;
    // A profile whose Skin is empty counts as unskinned, the same as having no profile.
    const bool skinned = profile && !profile->Skin.isEmpty();
    // Unskinned, the panel colour is the window's current one and the content colour is white.
    const QColor panel = skinned ? toQColor(profile->PanelColor) : palette().color(QPalette::Window);
    const QColor content = skinned ? toQColor(profile->ContentColor) : QColor(255, 255, 255);
    const std::optional<QColor> text =
        skinned ? std::optional<QColor>(toQColor(profile->TextColor)) : std::nullopt;
    // Titles take the skin's text colour when skinned and a dark blue otherwise.
    const std::optional<QColor> title = skinned ? text : std::optional<QColor>(QColor(24, 40, 96));

    // The bands are found by property, so each page's header is coloured without being listed.
    for (QWidget *band : findChildren<QWidget *>())
        if (band->property("titleBand").toBool())
            setColors(band, content, std::nullopt);
    for (QLabel *box : {lStep0, lStep0Descr, lStep1, lStep1Descr, lStep2, lStep2Descr, JvStaticText1, JvStaticText2})
        setColors(box, content, title);
    // Unskinned, only the bands and title boxes change; every other widget keeps its style's
    // colours.
    if (!skinned)
        return;
    // The window, the stack, the pages and the animation panel get the panel colour with autoFill
    // on, so it shows behind everything else.
    for (QWidget *w : std::initializer_list<QWidget *>{this, pcSteps, tsStep0, tsStep1, tsStep2, tsNeedUpdate, Panel1})
        setColors(w, panel, text);
    for (QWidget *w : std::initializer_list<QWidget *>{lStep0Info, lStep2Info, lStep2ErrorInfo, JvLabel1, JvLabel2,
                                                       JvLinkLabel1, lUpdTextEnd, cbRememberPassword, cbUseProxy,
                                                       lUserName, lPassword, lHost, lProxyServer, lProxyPort,
                                                       lProxyUsername, lProxyPassword, lProxyNote})
        setColors(w, panel, text);
    // The proxy box's own text, its title, takes Text2Color. The labels and check box inside it
    // set their text colour above, and roles a child sets itself are not replaced by its parent's.
    setColors(gbProxy, panel, toQColor(profile->Text2Color));
    // Input fields get the content colour in Base, their editing area, instead of Window.
    for (QWidget *w : std::initializer_list<QWidget *>{eProxyserver, eProxyPort, eProxyUsername, eProxyPassword, eHost,
                                                       cbUserName, ePassword})
        setColors(w, content, text, QPalette::Base);
}

} // namespace qor
