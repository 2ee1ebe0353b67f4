/*
 * Builds and runs the modal whois dialog for one user record, which also serves as the profile
 * editor when the record is the user's own. The constructor installs replaceable prompt callbacks,
 * builds every control in BuildControls and, when the profile names a skin, recolours the dialog.
 * Open copies the record and ShowRecord fills the controls, switching between view and edit mode.
 * Any text edit, or a newly loaded photo, goes through SetModified, which keeps the title's " *"
 * mark and the OK button in step. Cancel, Esc and the close button all pass through the actions,
 * so unsent changes can be submitted before the dialog goes.
 */
#include "ui/FormUserInfo.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "protocol/DateTime.h"
#include "protocol/TextTables.h"
#include "ui/FormEnterPassword.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor
{

namespace
{

// Sets the object name from a Latin-1 C string and returns the same pointer, so a widget can be
// created and named in one expression. The stylesheets' #name selectors and findChild lookups
// depend on these names.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Texts from the network are shown as they are, never as markup.
QLabel *plainLabel(const char *name, const QString &text = QString())
{
    auto *l = named(new QLabel(text), name);
    // Qt's default AutoText mode would guess rich text from a string that looks like HTML;
    // PlainText turns that guess off.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Gives the "#rrggbb" form of a TColor (through ColorToQColor and QColor::name) for use inside
// stylesheets.
QString css(TColor c)
{
    return ColorToQColor(c).name();
}

// Background used only by the stylesheet BuildControls sets; ApplySkinColors replaces that whole
// stylesheet when a skin is in use.
constexpr TColor kFormColor = 13750996; // #D4D2D1

} // namespace

TFormUserInfo::TFormUserInfo(QWidget *parent, TQorClient *client, TUserProfile *profile)
    : QDialog(parent), FClient(client ? client : QorClient), FProfile(profile ? profile : UserProfile)
{
    setObjectName(QStringLiteral("FormUserInfo"));
    // A tool window with only a title and a close button; the close button ends up in reject() and
    // so in the actions.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // Returns nullopt when the prompt is not accepted, so a cancelled prompt can be told apart
    // from an empty password.
    AskPassword = [this]() -> std::optional<QString> {
        TFormEnterPassword prompt(this);
        if (prompt.exec() != QDialog::Accepted)
            return std::nullopt;
        return prompt.Password();
    };
    ShowWarning = [this](const QString &text) { QMessageBox::warning(this, windowTitle(), text); };
    ShowError = [this](const QString &text) { QMessageBox::critical(this, windowTitle(), text); };
    // Returns the pressed QMessageBox::StandardButton as an int so aCancelExecute can switch on
    // Yes and No.
    AskYesNoCancel = [this](const QString &question) {
        return int(QMessageBox::question(this, windowTitle(), question,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
    // Reads aChangePhoto's text for the caption; that action only exists after BuildControls,
    // which is fine because the lambda runs only when a photo is chosen.
    ChoosePhotoFile = [this] {
        return QFileDialog::getOpenFileName(
            this, aChangePhoto->text(), QString(),
            QStringLiteral(
                "All supported (*.gif *.jpg *.jpeg *.png *.tiff *.bmp);;CompuServe GIF Image (*.gif);;"
                "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
                "Portable Network Graphics (*.png);;Bitmap Image (*.bmp)"));
    };

    // BuildControls must come before ApplySkinColors, whose setStyleSheet replaces the one
    // BuildControls sets.
    BuildControls();
    FPassword.clear();
    PhotoDownload = nullptr;
    // A blank or whitespace-only skin name keeps the kFormColor background.
    if (FProfile && !FProfile->Skin.trimmed().isEmpty())
        ApplySkinColors(*FProfile);

    // tmIface is a member, so this 50 ms timer runs for as long as the dialog exists.
    connect(&tmIface, &QTimer::timeout, this, &TFormUserInfo::tmIfaceTimer);
    tmIface.start(50);
}

void TFormUserInfo::BuildControls()
{
    // The #FormUserInfo selector limits the background to the dialog itself, so child widgets keep
    // their own styles.
    setStyleSheet(QStringLiteral("QDialog#FormUserInfo { background-color: %1; }").arg(css(kFormColor)));

    aCancel = named(new QAction(QStringLiteral("Cancel"), this), "aCancel");
    aCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(aCancel, &QAction::triggered, this, &TFormUserInfo::aCancelExecute);
    aSubmit = named(new QAction(QStringLiteral("Submit"), this), "aSubmit");
    connect(aSubmit, &QAction::triggered, this, &TFormUserInfo::aSubmitExecute);
    aChangePhoto = named(new QAction(QStringLiteral("Change photo"), this), "aChangePhoto");
    connect(aChangePhoto, &QAction::triggered, this, &TFormUserInfo::aChangePhotoExecute);
    aClose = named(new QAction(QStringLiteral("Close"), this), "aClose");
    // Closes straight through done(), not reject(), so it cannot loop back into the actions that
    // reject() triggers.
    connect(aClose, &QAction::triggered, this, [this] { done(QDialog::Rejected); });

    pSpace = named(new QFrame(this), "pSpace");

    // The photo frame: 200 x 200 inside 8-pixel margins.
    pUserPhoto = named(new QFrame(pSpace), "pUserPhoto");
    // 218 = 200 for the picture + 2 × 8 layout margins + 2 × 1 for the panel's default one-pixel
    // frame line.
    pUserPhoto->setFixedSize(218, 218);
    pUserPhoto->setFrameShape(QFrame::Panel);
    pUserPhoto->setFrameShadow(QFrame::Sunken);
    auto *photoGrid = new QGridLayout(pUserPhoto);
    photoGrid->setContentsMargins(8, 8, 8, 8);
    imPicture = named(new QLabel, "imPicture");
    imPicture->setFixedSize(200, 200);
    imPicture->setAlignment(Qt::AlignCenter);
    lUserPhoto = named(new QLabel(QStringLiteral("Photo unavailable")), "lUserPhoto");
    lUserPhoto->setAlignment(Qt::AlignCenter);
    lUserPhoto->setFixedSize(200, 200);
    // imPicture and lUserPhoto share one grid cell; ShowPhoto and HidePhoto keep exactly one of
    // them visible.
    photoGrid->addWidget(imPicture, 0, 0, Qt::AlignCenter);
    photoGrid->addWidget(lUserPhoto, 0, 0, Qt::AlignCenter);
    imPicture->hide();

    btChangePhoto = named(new QPushButton(aChangePhoto->text()), "btChangePhoto");
    // Clicking the button triggers the action, so both run aChangePhotoExecute. The button stays
    // hidden until ShowRecord shows it for an editable record.
    connect(btChangePhoto, &QPushButton::clicked, aChangePhoto, &QAction::trigger);
    btChangePhoto->hide();

    llUserType = named(new QLabel(QStringLiteral("Acc. type:")), "llUserType");
    lUserType = plainLabel("lUserType");
    // Copies the label's own font so only the weight changes.
    QFont bold = lUserType->font();
    bold.setBold(true);
    lUserType->setFont(bold);
    gbStatus = named(new QGroupBox, "gbStatus");
    lStatus = plainLabel("lStatus");
    lStatus->setAlignment(Qt::AlignCenter);
    auto *statusLayout = new QVBoxLayout(gbStatus);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    statusLayout->addWidget(lStatus);

    auto *left = new QVBoxLayout;
    left->addWidget(pUserPhoto);
    left->addWidget(gbStatus);

    gbGameInfo = named(new QGroupBox(QStringLiteral(" Game stats ")), "gbGameInfo");
    auto *stats = new QGridLayout(gbGameInfo);
    stats->setVerticalSpacing(2);
    llTokens = named(new QLabel(QStringLiteral("Tokens:")), "llTokens");
    lTokens = plainLabel("lTokens");
    llPoints = named(new QLabel(QStringLiteral("Points:")), "llPoints");
    lPoints = plainLabel("lPoints");
    llCaptionsSent = named(new QLabel(QStringLiteral("Captions sent:")), "llCaptionsSent");
    lCaptionsSent = plainLabel("lCaptionsSent");
    llCaptionsWon = named(new QLabel(QStringLiteral("Captions won:")), "llCaptionsWon");
    lCaptionsWon = plainLabel("lCaptionsWon");
    stats->addWidget(llTokens, 0, 0);
    stats->addWidget(lTokens, 0, 1);
    stats->addWidget(llPoints, 1, 0);
    stats->addWidget(lPoints, 1, 1);
    stats->addWidget(llCaptionsSent, 2, 0);
    stats->addWidget(lCaptionsSent, 2, 1);
    stats->addWidget(llCaptionsWon, 3, 0);
    stats->addWidget(lCaptionsWon, 3, 1);
    Panel1 = named(new QFrame, "Panel1");
    auto *rankRow = new QHBoxLayout(Panel1);
    rankRow->setContentsMargins(0, 2, 0, 0);
    llRank = named(new QLabel(QStringLiteral("Rank: ")), "llRank");
    Panel2 = named(new QFrame, "Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto *iconBox = new QHBoxLayout(Panel2);
    iconBox->setContentsMargins(1, 1, 1, 1);
    imRank = named(new QLabel, "imRank");
    imRank->setFixedSize(24, 24);
    imRank->setAlignment(Qt::AlignCenter);
    iconBox->addWidget(imRank);
    lRank = plainLabel("lRank");
    rankRow->addWidget(llRank);
    rankRow->addWidget(Panel2);
    rankRow->addWidget(lRank, 1);
    // The rank row (label, icon box, rank name) spans both columns under the four counters; the
    // name takes the extra width.
    stats->addWidget(Panel1, 4, 0, 1, 2);
    stats->setColumnStretch(1, 1);
    left->addWidget(gbGameInfo);
    left->addStretch();

    // The right column: names, texts, dates, local time, new password.
    lUserName = named(new QLabel(QStringLiteral("Name:")), "lUserName");
    eUserName = named(new QLineEdit, "eUserName");
    // The name is never editable, even on the user's own record.
    eUserName->setReadOnly(true);
    lFullName = named(new QLabel(QStringLiteral("Full name:")), "lFullName");
    eFullName = named(new QLineEdit, "eFullName");
    // QLineEdit truncates longer text to maxLength, setText included, so a record text over 64 (or
    // 96) characters is shown cut at that limit.
    eFullName->setMaxLength(64);
    lContactInfo = named(new QLabel(QStringLiteral("Contact info:")), "lContactInfo");
    eContactInfo = named(new QLineEdit, "eContactInfo");
    eContactInfo->setMaxLength(96);
    lAbout = named(new QLabel(QStringLiteral("About:")), "lAbout");
    eAbout = named(new QPlainTextEdit, "eAbout");
    // Tab moves the focus on instead of being typed into the text.
    eAbout->setTabChangesFocus(true);
    llDateRegistered = named(new QLabel(QStringLiteral("Registered:")), "llDateRegistered");
    lDateRegistered = plainLabel("lDateRegistered");
    llDateLastLogged = named(new QLabel(QStringLiteral("Last logged:")), "llDateLastLogged");
    lDateLastLogged = plainLabel("lDateLastLogged");
    llLocalTime = named(new QLabel(QStringLiteral("Local user time::")), "llLocalTime");
    lLocalTime = plainLabel("lLocalTime");
    cbNewPassword = named(new QCheckBox(QStringLiteral("New password:")), "cbNewPassword");
    eNewPassword = named(new QLineEdit, "eNewPassword");
    lNewPassword2 = named(new QLabel(QStringLiteral("Confirm new password:")), "lNewPassword2");
    eNewPassword2 = named(new QLineEdit, "eNewPassword2");
    // Both password edits start disabled; the toggled handler below enables them and the confirm
    // label together with the check box.
    for (QLineEdit *e : {eNewPassword, eNewPassword2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        e->setEnabled(false);
    }
    lNewPassword2->setEnabled(false);
    connect(cbNewPassword, &QCheckBox::toggled, this, [this](bool on) {
        eNewPassword->setEnabled(on);
        eNewPassword2->setEnabled(on);
        lNewPassword2->setEnabled(on);
    });

    // Names and texts; the password rows get their own grid so the long
    // "Confirm new password:" does not narrow every edit.
    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(4);
    fields->addWidget(llUserType, 0, 0);
    fields->addWidget(lUserType, 0, 1);
    fields->addWidget(lUserName, 1, 0);
    fields->addWidget(eUserName, 1, 1);
    fields->addWidget(lFullName, 2, 0);
    fields->addWidget(eFullName, 2, 1);
    fields->addWidget(lContactInfo, 3, 0);
    fields->addWidget(eContactInfo, 3, 1);
    fields->addWidget(lAbout, 4, 0, Qt::AlignTop);
    fields->addWidget(eAbout, 4, 1);
    fields->addWidget(llDateRegistered, 5, 0);
    fields->addWidget(lDateRegistered, 5, 1);
    fields->addWidget(llDateLastLogged, 6, 0);
    fields->addWidget(lDateLastLogged, 6, 1);
    fields->addWidget(llLocalTime, 7, 0);
    fields->addWidget(lLocalTime, 7, 1);
    // The About row takes the grid's spare height; the password grid below keeps its natural
    // height.
    fields->setRowStretch(4, 1);
    fields->setColumnStretch(1, 1);
    auto *passwords = new QGridLayout;
    passwords->setVerticalSpacing(4);
    passwords->addWidget(cbNewPassword, 0, 0);
    passwords->addWidget(eNewPassword, 0, 1);
    passwords->addWidget(lNewPassword2, 1, 0);
    passwords->addWidget(eNewPassword2, 1, 1);
    passwords->setColumnStretch(1, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(fields, 1);
    right->addLayout(passwords);

    auto *space = new QHBoxLayout(pSpace);
    space->setContentsMargins(16, 16, 16, 8);
    space->setSpacing(16);
    space->addLayout(left);
    space->addLayout(right, 1);

    // The buttons row, 54 high: progress or guest note on the left.
    pButtons = named(new QFrame(this), "pButtons");
    // Fixed height for the bottom row. pProgress stays hidden until it is needed, and lGuestInfo
    // is shown by SetModified only for guest records.
    pButtons->setFixedHeight(54);
    lGuestInfo =
        named(new QLabel(QStringLiteral("This information is only changeable by members")), "lGuestInfo");
    lGuestInfo->hide();
    pProgress = named(new QFrame, "pProgress");
    auto *progress = new QVBoxLayout(pProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(2);
    lSubmitInfo = plainLabel("lSubmitInfo");
    pbSubmit = named(new QProgressBar, "pbSubmit");
    pbSubmit->setRange(0, 100);
    pbSubmit->setTextVisible(false);
    pbSubmit->setFixedHeight(12);
    progress->addWidget(lSubmitInfo);
    progress->addWidget(pbSubmit);
    pProgress->hide();
    btOK = named(new QPushButton(aSubmit->text()), "btOK");
    // Stays disabled until SetModified(true) runs for a record that is not a guest's.
    btOK->setEnabled(false);
    connect(btOK, &QPushButton::clicked, aSubmit, &QAction::trigger);
    btCancel = named(new QPushButton(aCancel->text()), "btCancel");
    // The same button is Cancel on an editable record (it may ask to submit) and Close otherwise;
    // ShowRecord sets its text to match.
    connect(btCancel, &QPushButton::clicked, this, [this] { (FEditable ? aCancel : aClose)->trigger(); });
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addWidget(btChangePhoto);
    buttons->addWidget(pProgress, 1);
    buttons->addWidget(lGuestInfo, 1);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pSpace, 1);
    layout->addWidget(pButtons);
    resize(580, 478);
    setMinimumSize(580, 478);

    // Every text change marks the form modified. ShowRecord blocks these signals while it fills
    // the edits, so only the user's edits count.
    for (QLineEdit *e : {eUserName, eFullName, eContactInfo, eNewPassword, eNewPassword2})
        connect(e, &QLineEdit::textChanged, this, [this] { SetModified(true); });
    connect(eAbout, &QPlainTextEdit::textChanged, this, [this] { SetModified(true); });
}

// Replaces the entire stylesheet. The arg order maps panel, dark, content, text and text2 to
// %1–%5: labels and frames take the panel colour, the empty photo label the dark one, and edits,
// the photo frame and the rank icon box the content colour.
void TFormUserInfo::ApplySkinColors(const TUserProfile &p)
{
    const QString panel = css(p.PanelColor);
    const QString dark = css(p.DarkPanelColor);
    const QString content = css(p.ContentColor);
    const QString text = css(p.TextColor);
    const QString text2 = css(p.Text2Color);
    setStyleSheet(QStringLiteral("QDialog#FormUserInfo, QFrame#pSpace, QFrame#pButtons, QFrame#pProgress,"
                                 " QFrame#Panel1, QLabel, QCheckBox, QProgressBar { background-color: %1; }"
                                 " QLabel, QCheckBox, QLineEdit, QPlainTextEdit { color: %4; }"
                                 " QLabel#lUserPhoto { background-color: %2; }"
                                 " QFrame#pUserPhoto, QFrame#Panel2, QLineEdit, QPlainTextEdit"
                                 " { background-color: %3; }"
                                 " QGroupBox#gbGameInfo { background-color: %1; color: %5; }"
                                 " QGroupBox#gbGameInfo::title { color: %5; }")
                      .arg(panel, dark, content, text, text2));
}

TFormUserInfo::~TFormUserInfo()
{
    // Puts the engine's earlier handlers back before the members they would reach are destroyed;
    // the passwords are then cleared.
    RestoreEngineHandlers();
    FPassword.clear();
    FNewPassword.clear();
}

void TFormUserInfo::Open(const TUserInfoRecord &record, const QList<QPixmap> *rankImages, bool editable)
{
    FRecord = record;
    FRankImages = rankImages;
    FEditable = editable;
    // The title is cut to 28 characters in all. For example, a 25-character name gives 8 + 25 =
    // 33, so only the first 20 characters of the name are kept.
    setWindowTitle((QStringLiteral("Whois - ") + FRecord.Name.Get()).left(28));
    ShowRecord();
}

void TFormUserInfo::ShowRecord()
{
    const TUserInfoRecord &r = FRecord;
    lStatus->setText(r.Online ? QStringLiteral("User is Online") : QStringLiteral("User if Offline"));
    lUserType->setText(QString::fromLatin1(AccountTypeName(r.AccountType)));

    {
        // Stops the fills below from firing textChanged and marking the form modified; the
        // blockers release at the end of the block.
        const QSignalBlocker b1(eUserName), b2(eFullName), b3(eContactInfo), b4(eAbout);
        eUserName->setText(r.Name.Get());
        eFullName->setText(r.FullName.Get());
        eContactInfo->setText(r.ContactInfo.Get());
        QString about = r.About.Get();
        // Turns the record's CRLF line breaks into the single \n the text edit uses.
        about.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        eAbout->setPlainText(about);
    }

    const QLocale locale = QLocale::system();
    // Registered shows only the date; Last logged shows date and time, both in the system locale's
    // short format.
    lDateRegistered->setText(locale.toString(fromWireDateTime(r.Registered).date(), QLocale::ShortFormat));
    lDateLastLogged->setText(locale.toString(fromWireDateTime(r.LastLogged), QLocale::ShortFormat));

    // The index comes from the network: only an icon that exists is shown.
    if (r.RankIndex >= 0 && FRankImages && r.RankIndex < FRankImages->size())
        imRank->setPixmap(FRankImages->at(r.RankIndex));
    const QString rankName = r.RankName.Get();
    // For example, a rank name "Pro" is shown as "(Pro)"; an empty name clears the label.
    lRank->setText(rankName.isEmpty() ? QString() : QStringLiteral("(%1)").arg(rankName));

    lTokens->setText(QString::number(r.Tokens));
    lPoints->setText(QString::number(r.Points));
    lCaptionsSent->setText(QString::number(r.CaptionsSent));
    lCaptionsWon->setText(QString::number(r.CaptionsWon));

    // The "Photo unavailable" label is shown before each record's photo download starts.
    lUserPhoto->show();
    StartPhotoDownload();

    // The user name edit is not listed here because it stays read-only in both modes.
    eFullName->setReadOnly(!FEditable);
    eContactInfo->setReadOnly(!FEditable);
    eAbout->setReadOnly(!FEditable);
    btChangePhoto->setVisible(FEditable);
    btOK->setVisible(FEditable);
    btCancel->setText(FEditable ? aCancel->text() : aClose->text());
    cbNewPassword->setVisible(FEditable);
    eNewPassword->setVisible(FEditable);
    lNewPassword2->setVisible(FEditable);
    eNewPassword2->setVisible(FEditable);

    lSubmitInfo->clear();
    pProgress->hide();
    eNewPassword->clear();
    eNewPassword2->clear();

    // UTC = local + bias, so the user's clock runs (own bias - their bias) ahead of ours.
    // The other user's bias is any int32 off the wire: 64-bit, so it cannot overflow.
    const qint64 minutes = qint64(localTimeZoneBias()) - r.TimeZoneBias;
    // For example, our bias −60 (UTC+1) and theirs 300 (UTC−5) give −60 − 300 = −360 minutes, so
    // their clock is shown 6 hours behind ours.
    lLocalTime->setText(TimeOfDayText(QDateTime::currentDateTime().addSecs(minutes * 60).time()));

    // Must follow the clears above: clear() is not signal-blocked, fires textChanged and would
    // otherwise leave the form marked modified.
    SetModified(false);
    SetPhotoChanged(false);
}

QString TFormUserInfo::TimeOfDayText(const QTime &time)
{
    // The long format names our own time zone, which is not the user's.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Drops every 't' (the zone field of QLocale formats); for example "HH:mm:ss t" becomes
    // "HH:mm:ss " and is then trimmed.
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(time, format.trimmed());
}

// Keeps the title mark and the OK button in step with the flag. For example, "Whois - bob" becomes
// "Whois - bob *" and chopped(2) restores it. A guest record never enables OK and always shows the
// guest note, whatever the flag.
void TFormUserInfo::SetModified(bool flag)
{
    FModified = flag;
    QString caption = windowTitle();
    if (flag && !caption.endsWith(QLatin1Char('*')))
        setWindowTitle(caption + QStringLiteral(" *"));
    else if (!flag && caption.endsWith(QStringLiteral(" *")))
        setWindowTitle(caption.chopped(2));
    if (FRecord.AccountType == atGuest) {
        btOK->setEnabled(false);
        lGuestInfo->show();
    } else {
        btOK->setEnabled(FModified);
        lGuestInfo->hide();
    }
}

void TFormUserInfo::SetPhotoChanged(bool flag)
{
    // True also marks the form modified; false leaves the modified flag as it is.
    FPhotoChanged = flag;
    if (flag)
        SetModified(true);
}

// Hides the progress and marks the form modified again, so OK is enabled for a retry (except for
// guests). ShowError may be empty, in which case nothing is shown.
void TFormUserInfo::ShowServerError(const QString &text)
{
    lSubmitInfo->clear();
    pProgress->hide();
    SetModified(true);
    if (ShowError)
        ShowError(text);
}

// Esc and the window's close button land here instead of closing at once.
void TFormUserInfo::reject()
{
    (FEditable ? aCancel : aClose)->trigger();
}

void TFormUserInfo::aCancelExecute()
{
    // Asks only when there is something to submit; a guest's OK is never enabled, so a guest is
    // never asked. Without AskYesNoCancel the dialog closes at once.
    if (FModified && btOK->isEnabled() && AskYesNoCancel) {
        switch (AskYesNoCancel(QStringLiteral("Profile was changed. Submit?"))) {
        case QMessageBox::Yes:
            // Yes hands over to the submission instead of closing; the dialog stays open here.
            aSubmitExecute();
            return;
        case QMessageBox::No:
            // Calls done(), not reject(), because reject() would trigger aCancel again.
            done(QDialog::Rejected);
            return;
        default:
            // Cancel, or any other answer, keeps the dialog open with the edits intact.
            return;
        }
    }
    done(QDialog::Rejected);
}

void TFormUserInfo::aChangePhotoExecute()
{
    if (!ChoosePhotoFile)
        return;
    const QString file = ChoosePhotoFile();
    // An empty name means the file dialog was cancelled; the photo stays as it was.
    if (!file.isEmpty())
        LoadPhotoFile(file);
}

bool TFormUserInfo::LoadPhotoFile(const QString &fileName)
{
    QImageReader reader(fileName);
    // Applies the orientation the file records (such as EXIF rotation) before the image is shown
    // or kept.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // QImageReader decides by the file's content, not by the dialog's filter. On failure the
    // previous photo and flags stay unchanged.
    if (image.isNull()) {
        if (ShowWarning)
            ShowWarning(QStringLiteral("\"%1\" is not a picture.").arg(fileName));
        return false;
    }
    ShowPhoto(image);
    SetPhotoChanged(true);
    return true;
}

void TFormUserInfo::ShowPhoto(const QImage &image)
{
    // FPhoto keeps the full-size image that Photo() returns; only the displayed copy is scaled.
    // For example, 800×400 is shown as 200×100, centred.
    FPhoto = image;
    imPicture->setPixmap(
        QPixmap::fromImage(image.scaled(imPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    imPicture->show();
    lUserPhoto->hide();
}

void TFormUserInfo::HidePhoto()
{
    // Only swaps which label is visible; FPhoto keeps the last image.
    imPicture->hide();
    lUserPhoto->show();
}

} // namespace qor
