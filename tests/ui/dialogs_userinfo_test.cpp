// The user info dialog: what it shows of a record, the editing state, and
// the profile submission through the engine to the scripted loopback server.
#include "ui/FormEnterPassword.h"
#include "ui/FormUserInfo.h"

#include "protocol/DateTime.h"
#include "support/dialogs_engine.h"
#include "support/dialogs_modal.h"
#include "support/engine_event_log.h" // readable QString in failures
#include "support/profile_fakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <gtest/gtest.h>

using namespace qor;
using qor::test::DialogsEngine;

namespace
{

// The Id used both in the record and in the expected submitted command and server reply.
constexpr int32_t kOwnId = 42;

// A full registered-user record that each test then adjusts; the account type is a parameter so
// that the guest, administrator and unknown types can be tried.
TUserInfoRecord makeRecord(uint8_t accountType = atRegistered)
{
    TUserInfoRecord r{};
    r.Id = kOwnId;
    r.AccountType = accountType;
    r.Name.Set("ann");
    r.FullName.Set("Ann Example");
    r.ContactInfo.Set("ann@example.org");
    // The wire text uses CRLF, and the dialog is expected to show it with plain newlines and to
    // send CRLF back.
    r.About.Set("first line\r\nsecond line");
    r.Tokens = 25;
    r.Points = 310;
    // Index 1 selects the second icon from rankIcons, the green one.
    r.RankIndex = 1;
    r.RankName.Set("Mortal");
    r.Online = 1;
    r.CaptionsSent = 77;
    r.CaptionsWon = 9;
    // Dates travel in the wire format, so the expected texts are built back from the same QDate
    // and QDateTime values.
    r.Registered = toWireDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    r.LastLogged = toWireDateTime(QDateTime(QDate(2026, 12, 1), QTime(18, 30)));
    // Using our own bias makes the user's local time equal to ours unless a test shifts it.
    r.TimeZoneBias = localTimeZoneBias();
    return r;
}

// Two distinct solid pixmaps, so a cacheKey comparison shows exactly which icon the dialog chose.
QList<QPixmap> rankIcons()
{
    QList<QPixmap> icons;
    for (QColor c : {QColor(Qt::red), QColor(Qt::green)}) {
        QPixmap p(16, 16);
        p.fill(c);
        icons << p;
    }
    return icons;
}

class UserInfoDialog : public ::testing::Test
{
  protected:
    // Unlike the photo fixture, no web host is set, so these tests never reach an HTTP server.
    UserInfoDialog()
    {
        profile = qor::testing::makeTestProfile(dir.path());
        profile->StoreFolder = dir.path() + "/";
        engine.client.Profile = profile.get();
    }

    // Warnings and errors are collected instead of shown, so tests can assert on their exact texts
    // and counts.
    std::unique_ptr<TFormUserInfo> makeDialog(const TUserInfoRecord &record, bool editable)
    {
        auto d = std::make_unique<TFormUserInfo>(nullptr, &engine.client, profile.get());
        d->CloseDelayMs = 0;
        d->ShowWarning = [this](const QString &t) { warnings << t; };
        d->ShowError = [this](const QString &t) { errors << t; };
        d->Open(record, &icons, editable);
        d->show();
        return d;
    }

    // Copies the payload into a profile record only when its size matches exactly; on a mismatch
    // the failure is recorded and a zeroed record is returned, so later field checks fail instead
    // of reading past the payload.
    static TProfileRecord profileOf(const TQorCommand &command)
    {
        TProfileRecord p{};
        EXPECT_EQ(command.PayloadSize(), qsizetype(sizeof p));
        if (command.PayloadSize() == qsizetype(sizeof p))
            std::memcpy(&p, command.Payload(), sizeof p);
        return p;
    }

    QTemporaryDir dir;
    std::unique_ptr<TUserProfile> profile;
    DialogsEngine engine;
    // Built once per test, so the cache keys compared in the checks belong to these very pixmaps.
    QList<QPixmap> icons = rankIcons();
    QStringList warnings;
    QStringList errors;
};

TEST_F(UserInfoDialog, ShowsTheRecordOfAnotherUser)
{
    TUserInfoRecord r = makeRecord(atAdministrator);
    // "Whois - " has 8 characters, so a 20-character name gives the 28-character title checked
    // below, with nothing cut off.
    r.Name.Set("abcdefghijklmnopqrst"); // 20 characters
    // The markup must come back as literal text, not rendered, in the edit.
    r.FullName.Set("<b>not bold</b>");
    auto d = makeDialog(r, false);

    EXPECT_EQ(d->windowTitle(), "Whois - abcdefghijklmnopqrst");
    EXPECT_EQ(d->windowTitle().size(), 28);
    EXPECT_EQ(d->lStatus->text(), "User is Online");
    EXPECT_EQ(d->lUserType->text(), "Administrator");
    EXPECT_EQ(d->eFullName->text(), "<b>not bold</b>");
    EXPECT_EQ(d->eContactInfo->text(), "ann@example.org");
    EXPECT_EQ(d->eAbout->toPlainText(), "first line\nsecond line");
    EXPECT_EQ(d->lRank->text(), "(Mortal)");
    // The icon shown is the list's own pixmap at RankIndex 1, matched by cache key.
    EXPECT_EQ(d->imRank->pixmap().cacheKey(), icons.at(1).cacheKey());
    EXPECT_EQ(d->lTokens->text(), "25");
    EXPECT_EQ(d->lPoints->text(), "310");
    EXPECT_EQ(d->lCaptionsSent->text(), "77");
    EXPECT_EQ(d->lCaptionsWon->text(), "9");
    // The registration date is shown as a date only, in the system locale's short format.
    EXPECT_EQ(d->lDateRegistered->text(),
              QLocale::system().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
    EXPECT_EQ(d->lDateLastLogged->text(),
              QLocale::system().toString(QDateTime(QDate(2026, 12, 1), QTime(18, 30)), QLocale::ShortFormat));
    EXPECT_TRUE(d->lUserPhoto->isVisible());
    EXPECT_FALSE(d->imPicture->isVisible());

    // Viewing only: nothing to edit or submit.
    EXPECT_TRUE(d->eFullName->isReadOnly());
    EXPECT_TRUE(d->eAbout->isReadOnly());
    // Hidden controls report false from isVisible even though they exist, which is how the
    // view-only mode is checked.
    EXPECT_FALSE(d->btOK->isVisible());
    EXPECT_FALSE(d->btChangePhoto->isVisible());
    EXPECT_FALSE(d->cbNewPassword->isVisible());
    EXPECT_FALSE(d->eNewPassword2->isVisible());
    EXPECT_EQ(d->btCancel->text(), "Close");
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(UserInfoDialog, OfflineUnknownTypesEmptyRankAndMissingIcons)
{
    auto d = makeDialog(makeRecord(), false);
    // The icon from a first, valid opening; the reopenings below must leave it in place.
    const qint64 shownIcon = d->imRank->pixmap().cacheKey();

    // Account type 7 is not one of the known types, so the type label is expected to stay empty.
    TUserInfoRecord r = makeRecord(7);
    r.Online = 0;
    r.RankIndex = -1;
    r.RankName.Set("");
    d->Open(r, &icons, false);
    EXPECT_EQ(d->lStatus->text(), "User if Offline");
    EXPECT_EQ(d->lUserType->text(), "");
    EXPECT_EQ(d->lRank->text(), "");
    EXPECT_EQ(d->imRank->pixmap().cacheKey(), shownIcon); // index -1 leaves the icon

    r.RankIndex = 99; // no such icon: nothing shown, nothing read out of range
    d->Open(r, &icons, false);
    EXPECT_EQ(d->imRank->pixmap().cacheKey(), shownIcon);
    // Opening with no icon list must run through without touching any icon.
    d->Open(r, nullptr, false);
}

TEST_F(UserInfoDialog, LocalTimeFollowsTheUsersBias)
{
    TUserInfoRecord r = makeRecord();
    // Lowering the bias by 120 moves the user's clock 7200 seconds ahead of ours, which is what
    // the expected time text adds.
    r.TimeZoneBias = localTimeZoneBias() - 120; // two hours east of us
    // The text is sampled both before and after the dialog is built, so a minute boundary passed
    // in between cannot fail the test.
    const QString before = TFormUserInfo::TimeOfDayText(QTime::currentTime().addSecs(7200));
    auto d = makeDialog(r, false);
    const QString after = TFormUserInfo::TimeOfDayText(QTime::currentTime().addSecs(7200));
    EXPECT_TRUE(d->lLocalTime->text() == before || d->lLocalTime->text() == after)
        << d->lLocalTime->text().toStdString();
}

TEST_F(UserInfoDialog, ChangesMarkTheCaptionAndEnableSubmitOnce)
{
    auto d = makeDialog(makeRecord(), true);
    EXPECT_EQ(d->windowTitle(), "Whois - ann");
    EXPECT_FALSE(d->btOK->isEnabled());
    EXPECT_FALSE(d->eFullName->isReadOnly());
    // The user name is never editable, even in the editing mode.
    EXPECT_TRUE(d->eUserName->isReadOnly());
    EXPECT_FALSE(d->eNewPassword->isEnabled());

    QTest::keyClicks(d->eFullName, "xy");
    EXPECT_EQ(d->windowTitle(), "Whois - ann *");
    EXPECT_TRUE(d->btOK->isEnabled());
    // Clearing the flag both drops the asterisk and disables OK, so the two always follow the
    // modified state together.
    d->SetModified(false);
    EXPECT_EQ(d->windowTitle(), "Whois - ann");
    EXPECT_FALSE(d->btOK->isEnabled());

    // Clicking the box, rather than setting it, sends the signal that enables the password fields.
    d->cbNewPassword->click();
    EXPECT_TRUE(d->eNewPassword->isEnabled());
    EXPECT_TRUE(d->lNewPassword2->isEnabled());
    EXPECT_EQ(d->eNewPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d->eNewPassword2->echoMode(), QLineEdit::Password);
}

TEST_F(UserInfoDialog, AGuestNeverSubmits)
{
    auto d = makeDialog(makeRecord(atGuest), true);
    EXPECT_EQ(d->lUserType->text(), "GUEST ACCESS");
    QTest::keyClicks(d->eFullName, "changed");
    // A guest's edits still count as changes; only the submission itself is blocked.
    EXPECT_TRUE(d->Modified());
    EXPECT_FALSE(d->btOK->isEnabled());
    EXPECT_TRUE(d->lGuestInfo->isVisible());
    EXPECT_EQ(d->lGuestInfo->text(), "This information is only changeable by members");
}

TEST_F(UserInfoDialog, SubmitsTheChangeWithTheCurrentPassword)
{
    ASSERT_TRUE(engine.logOn());
    bool mainWindowHandler = false;
    // Set before the dialog opens; the dialog takes this handler over while it lives, and the end
    // of the test shows that it is given back.
    engine.client.OnOwnUserInfo = [&](TQorClient *) { mainWindowHandler = true; };
    auto d = makeDialog(makeRecord(), true);

    d->eFullName->setText("Ann B. Example");
    d->eContactInfo->clear();
    d->eAbout->setPlainText("line one\nline two");
    d->cbNewPassword->click();
    QTest::keyClicks(d->eNewPassword, " n3w-pass ");
    QTest::keyClicks(d->eNewPassword2, " n3w-pass ");

    // The real prompt: it opens empty, the user types and presses Enter.
    bool promptWasEmpty = false;
    // The callback runs when the next TFormEnterPassword goes modal, so the real prompt is driven
    // by keystrokes instead of a stub.
    test::onNextModal<TFormEnterPassword>([&](TFormEnterPassword *prompt) {
        auto *edit = prompt->findChild<QLineEdit *>("ePassword");
        promptWasEmpty = edit->text().isEmpty();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, "s3cret");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    EXPECT_TRUE(promptWasEmpty);
    // OK is disabled once the command is out, so the same change cannot be sent twice.
    EXPECT_FALSE(d->btOK->isEnabled());
    EXPECT_EQ(d->lSubmitInfo->text(), "submit profile...");
    EXPECT_TRUE(d->pProgress->isVisible());

    const auto sent = engine.sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    const TQorCommand &command = *sent.front();
    EXPECT_EQ(command.Code(), uint8_t(ClientCode::SubmitUserInfo));
    // ParamB carries the Id of the user being changed.
    EXPECT_EQ(command.ParamB(), kOwnId);
    EXPECT_EQ(command.PayloadLength(), 466);
    const TProfileRecord p = profileOf(command);
    EXPECT_EQ(p.Id, kOwnId);
    EXPECT_EQ(p.Name.Get(), "ann");
    EXPECT_EQ(p.FullName.Get(), "Ann B. Example");
    EXPECT_EQ(p.ContactInfo.Get(), "");
    // Newlines from the edit are sent as CRLF.
    EXPECT_EQ(p.About.Get(), "line one\r\nline two");
    EXPECT_EQ(p.TimeZoneBias, localTimeZoneBias());
    // The password fields byte for byte: length, characters, zeros after.
    const QByteArray bytes(reinterpret_cast<const char *>(command.Payload()), command.PayloadSize());
    // The two password fields are each 17 bytes: one length byte followed by 16 characters padded
    // with zeros, so the first starts at 428 and the second at 428 + 17 = 445; "s3cret" has length
    // 6 and "n3w-pass" has length 8.
    EXPECT_EQ(bytes.mid(428, 17), QByteArray("\x06s3cret\0\0\0\0\0\0\0\0\0\0", 17));
    EXPECT_EQ(bytes.mid(445, 17), QByteArray("\x08n3w-pass\0\0\0\0\0\0\0\0", 17)); // sent trimmed
    // The dialog keeps the trimmed new password it sent, for use after the server's reply.
    EXPECT_EQ(d->NewPasswordSent(), "n3w-pass");

    // The server's answer closes the dialog with OK and hands the event back.
    TUserInfoBrief brief{};
    brief.Id = kOwnId;
    brief.Name.Set("ann");
    ASSERT_TRUE(engine.peer.send(test::serverFrame(
        ServerCode::OwnUserInfo, QByteArray(reinterpret_cast<const char *>(&brief), sizeof brief))));
    ASSERT_TRUE(test::waitUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->lSubmitInfo->text(), "profile is submitted");
    EXPECT_EQ(d->pbSubmit->value(), 100);
    // While the dialog is open its own handler receives the reply, so the main window's handler is
    // not called.
    EXPECT_FALSE(mainWindowHandler);
    EXPECT_EQ(d->windowTitle(), "Whois - ann");
    // Destroying the dialog puts the earlier handler back, and calling it reaches the main
    // window's flag.
    d.reset();
    ASSERT_TRUE(engine.client.OnOwnUserInfo);
    engine.client.OnOwnUserInfo(&engine.client);
    EXPECT_TRUE(mainWindowHandler);
}

TEST_F(UserInfoDialog, PasswordChecksStopTheSubmission)
{
    struct Case {
        bool ticked;
        QString first;
        QString second;
        QString warning; // empty: sent
        QString newPasswordSent;
    };
    // The identity check compares the untrimmed texts, so "abc " and "abc" differ, while
    // blank-only texts count as empty.
    const Case cases[] = {
        {true, "", "", "Empty password cannot be used!", ""},
        {true, "   ", "   ", "Empty password cannot be used!", ""},
        {true, "abc", "abd", "New passwords not identical!", ""},
        {true, "abc ", "abc", "New passwords not identical!", ""},
        {true, "abc", "abc", "", "abc"},
        {false, "abc", "xyz", "", ""}, // not ticked: no new password whatever the edits hold
    };
    ASSERT_TRUE(engine.logOn());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toStdString() + "/" + c.second.toStdString());
        warnings.clear();
        auto d = makeDialog(makeRecord(), true);
        int prompts = 0;
        // Counts prompts so each case can show whether the password checks stop the submission
        // before the password is asked for.
        d->AskPassword = [&]() -> std::optional<QString> {
            ++prompts;
            return QString("pw");
        };
        d->cbNewPassword->setChecked(c.ticked);
        d->eNewPassword->setText(c.first);
        d->eNewPassword2->setText(c.second);
        d->aSubmit->trigger();

        const auto sent = engine.sentCommands();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty());
            // Exactly one prompt and one command per successful case; a failed check asks nothing
            // and sends nothing.
            EXPECT_EQ(prompts, 1);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(profileOf(*sent.front()).NewPassword.Get(), c.newPasswordSent);
            EXPECT_EQ(profileOf(*sent.front()).Password.Get(), "pw");
        } else {
            EXPECT_EQ(warnings, QStringList({c.warning}));
            EXPECT_EQ(prompts, 0);
            EXPECT_TRUE(sent.empty());
            EXPECT_FALSE(d->pProgress->isVisible());
        }
    }
}

TEST_F(UserInfoDialog, NothingIsSubmittedWhileLoggedOff)
{
    ASSERT_TRUE(engine.logOn());
    // Logging on first and then clearing the flag leaves the connection in place, so only the
    // dialog's logged-on check stops the send.
    engine.client.LoggedOn = false;
    auto d = makeDialog(makeRecord(), true);
    d->AskPassword = [] { return std::optional<QString>("pw"); };
    QTest::keyClicks(d->eFullName, "!");
    d->aSubmit->trigger();
    EXPECT_TRUE(engine.sentCommands().empty());
}

TEST_F(UserInfoDialog, ACancelledPromptSendsNothing)
{
    ASSERT_TRUE(engine.logOn());
    auto d = makeDialog(makeRecord(), true);
    QTest::keyClicks(d->eFullName, "!");
    // Escape cancels the prompt even though text has been typed; nothing typed may be used.
    test::onNextModal<TFormEnterPassword>([](TFormEnterPassword *prompt) {
        QTest::keyClicks(prompt->findChild<QLineEdit *>("ePassword"), "typed");
        QTest::keyClick(prompt, Qt::Key_Escape);
    });
    d->aSubmit->trigger();
    EXPECT_TRUE(engine.sentCommands().empty());
    EXPECT_FALSE(d->pProgress->isVisible());
    // A cancelled prompt leaves no status text and no progress, and the dialog stays open for
    // editing.
    EXPECT_EQ(d->lSubmitInfo->text(), "");
    EXPECT_TRUE(d->btOK->isEnabled());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(UserInfoDialog, AServerErrorReturnsToEditing)
{
    ASSERT_TRUE(engine.logOn());
    auto d = makeDialog(makeRecord(), true);
    d->AskPassword = [] { return std::optional<QString>("wrong"); };
    QTest::keyClicks(d->eContactInfo, "?");
    d->aSubmit->trigger();
    EXPECT_FALSE(d->btOK->isEnabled());
    // Called directly in place of a server error frame; it must show the text, hide the progress
    // and give back the OK button.
    d->ShowServerError("Wrong password");
    EXPECT_EQ(errors, QStringList({"Wrong password"}));
    EXPECT_FALSE(d->pProgress->isVisible());
    // The change stays marked as modified, so it can be submitted again after the error.
    EXPECT_TRUE(d->Modified());
    EXPECT_TRUE(d->btOK->isEnabled());
}

TEST_F(UserInfoDialog, CancelOfAChangedProfileAsks)
{
    auto d = makeDialog(makeRecord(), true);
    QStringList asked;
    int answer = QMessageBox::Cancel;
    // The tests answer this prompt themselves: Cancel keeps the dialog open, and No closes it as
    // rejected without submitting.
    d->AskYesNoCancel = [&](const QString &q) {
        asked << q;
        return answer;
    };
    QTest::keyClick(d.get(), Qt::Key_Escape); // unchanged: closes without a question
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(d->isVisible());

    d->show();
    QTest::keyClicks(d->eFullName, "z");
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList({"Profile was changed. Submit?"}));
    EXPECT_TRUE(d->isVisible());
    answer = QMessageBox::No;
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(UserInfoDialog, ANewPhotoFromFile)
{
    auto d = makeDialog(makeRecord(), true);
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString png = dir.path() + "/me.png";
    ASSERT_TRUE(picture.save(png));
    // A file with a picture's extension but text content, which must be refused with a warning.
    qor::testing::writeAll(dir.path() + "/fake.jpg", "not a picture");

    d->ChoosePhotoFile = [&] { return dir.path() + "/fake.jpg"; };
    d->aChangePhoto->trigger();
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_FALSE(d->PhotoChanged());
    EXPECT_TRUE(d->lUserPhoto->isVisible());

    d->ChoosePhotoFile = [&] { return png; };
    // The button runs the same action as aChangePhoto.
    QTest::mouseClick(d->btChangePhoto, Qt::LeftButton);
    EXPECT_TRUE(d->PhotoChanged());
    EXPECT_TRUE(d->Modified());
    EXPECT_TRUE(d->imPicture->isVisible());
    EXPECT_FALSE(d->lUserPhoto->isVisible());
    EXPECT_EQ(d->imPicture->pixmap().size(), QSize(200, 150)); // proportional
    // Only the shown pixmap is scaled; Photo() keeps the full 320×240 image.
    EXPECT_EQ(d->Photo().size(), QSize(320, 240));
}

TEST_F(UserInfoDialog, TheEngineHandlersComeBackWhenTheDialogGoes)
{
    int work = 0;
    // Set before the dialog so the test can see that the engine's other handlers pass through the
    // dialog's lifetime unchanged.
    engine.client.OnWork = [&](QObject *, int, int64_t) { ++work; };
    {
        auto d = makeDialog(makeRecord(), true);
        d->AskPassword = [] { return std::optional<QString>("pw"); };
        QTest::keyClicks(d->eFullName, "a");
        d->aSubmit->trigger(); // not logged on: nothing goes out, the handler waits
        EXPECT_TRUE(engine.client.OnOwnUserInfo);
    }
    // After the dialog is gone the own-user-info handler is empty again, which is its state from
    // before the dialog, since the fixture never sets it.
    EXPECT_FALSE(engine.client.OnOwnUserInfo);
    ASSERT_TRUE(engine.client.OnWork);
    // Work still reaches the test's counter, so the dialog left OnWork in place.
    engine.client.Work();
    EXPECT_EQ(work, 1);
}

} // namespace

namespace
{

TEST_F(UserInfoDialog, ASecondSubmitWhileTheFirstRunsIsIgnored)
{
    ASSERT_TRUE(engine.logOn());
    auto d = makeDialog(makeRecord(), true);
    QTest::keyClicks(d->eFullName, "!");
    int prompts = 0;
    d->AskPassword = [&] {
        ++prompts;
        return std::optional<QString>("pw");
    };
    // The second click waits in the queue; the first submission lets it
    // through while it shows "submit profile...".
    QTimer::singleShot(0, d.get(), [&] { d->aSubmit->trigger(); });
    d->aSubmit->trigger();
    // Lets the queued trigger run; the single prompt and single command show it was ignored.
    test::pumpEvents(20);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(engine.sentCommands().size(), 1u);
}

} // namespace
