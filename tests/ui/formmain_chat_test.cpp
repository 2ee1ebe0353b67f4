// The chat view, the input line and the users list.
#include "formmain_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace qor;
using namespace qor::test;

namespace
{

// One run of uniformly formatted text from the chat view, so tests can check colour, weight and
// link target separately for each run.
struct Fragment {
    QString text;
    QColor color;
    bool bold = false;
    QString href; // empty unless the fragment is a link
};

// Walks every block and fragment in document order. A line holding a link therefore yields
// separate fragments before, on and after the link.
std::vector<Fragment> fragments(QTextBrowser *view)
{
    std::vector<Fragment> out;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            // Bold means any weight at or above QFont::Bold. href is filled only for anchor
            // fragments, and links relies on that to pick them out.
            out.push_back({f.text(), format.foreground().color(), format.fontWeight() >= QFont::Bold,
                           format.isAnchor() ? format.anchorHref() : QString()});
        }
    return out;
}

// Keeps only anchor targets, in document order, which is what the link tests compare.
QStringList links(QTextBrowser *view)
{
    QStringList out;
    for (const Fragment &f : fragments(view))
        if (!f.href.isEmpty())
            out << f.href;
    return out;
}

QByteArray chat(uint8_t kind, int32_t roomId, const QString &from, const QString &text)
{
    // Wraps a chat record of sender and text in a ChatMessage frame. roomId and kind are passed as
    // the frame's first and fourth extra arguments.
    return serverFrame(ServerCode::ChatMessage, MakeChatRecord(from, QString(), text), roomId, 0, 0, kind);
}

} // namespace

TEST_F(FormMainFixture, ChatLinesAreShownAsPlainTextWithWebLinksOnly)
{
    openWindow();
    enterGarden();
    // The text mixes tags, an anchor, an image tag, an entity, web addresses with trailing
    // punctuation and non-web schemes. The view must show it verbatim after "<ann> ". Only the
    // http, https and www addresses become links; the trailing comma and full stop stay out, and
    // www gets an http prefix.
    const QString hostile =
        "<b>bold</b> <a href=\"javascript:alert(1)\">x</a> <img src=file:///etc/passwd> &amp; "
        "http://example.com/a?b=1, https://secure.example.org/x www.example.net. "
        "ftp://files.example.com javascript:alert(2) file:///etc/passwd";
    serve(chat(mkRoom, 5, "ann", hostile));

    EXPECT_EQ(form->mMessages->toPlainText(), "<ann> " + hostile);
    EXPECT_EQ(links(form->mMessages), QStringList({"http://example.com/a?b=1", "https://secure.example.org/x",
                                                   "http://www.example.net"}));
    for (const Fragment &f : fragments(form->mMessages))
        EXPECT_FALSE(f.bold) << f.text.toStdString(); // "<b>" stayed text
    // The HTML is checked as well, because an embedded image would not appear in the plain text.
    EXPECT_FALSE(form->mMessages->document()->toHtml().contains("<img"));
}

TEST_F(FormMainFixture, AddressesInCapitalsAreLinksToo)
{
    openWindow();
    enterGarden();
    // Schemes and www are matched in any case, and links keep the text's capitals. A www address
    // gets a lowercase http prefix. The second message has words that contain or equal "www" with
    // no address after them, and none of them becomes a link.
    serve({chat(mkRoom, 5, "ann", "see HTTP://EXAMPLE.COM/X and Www.Example.org"),
           chat(mkRoom, 5, "ann", "WHAT about THAT, or hwww, or www")}); // the letters, no address
    EXPECT_EQ(links(form->mMessages), QStringList({"HTTP://EXAMPLE.COM/X", "http://Www.Example.org"}));
}

TEST_F(FormMainFixture, MessagesByKindRoomAndColour)
{
    openWindow();
    enterGarden();
    // The colours are set after entering the room, so they are read per message. Of the five
    // frames and the local line, four lines come out: room 7's public line and the message of
    // unknown kind 9 are dropped, but room 7's system notice stays.
    profile->JoinLeaveColor = RgbToColor(0, 128, 0);
    profile->ServerColor = RgbToColor(0, 0, 200);
    profile->ErrorsColor = RgbToColor(200, 0, 0);
    profile->MeColor = RgbToColor(128, 0, 128);
    profile->MeItalic = true;
    serve({chat(mkSystem, 7, "server", "*** Joins: zoe"), // another room: notices are shown all the same
           chat(mkRoom, 7, "kim", "a line of the attic"), // a public line of another room is not
           chat(mkAction, 5, "ann", "waves"), chat(mkError, 5, "server", "No such user"),
           chat(9, 5, "ann", "an unknown kind")});
    form->AddChatMessage(mkLocal, nullptr, "/help is here", "parser", 5);

    const QStringList lines = form->mMessages->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4) << lines.join(" | ").toStdString();
    // A system line gets a bracketed time stamp and a "*** " prefix before its own text, hence the
    // doubled asterisks.
    EXPECT_TRUE(lines[0].startsWith("[") && lines[0].endsWith("*** *** Joins: zoe"))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "* ann waves");
    EXPECT_EQ(lines[2], "[QOR server] No such user");
    EXPECT_EQ(lines[3], "/help is here");

    const std::vector<Fragment> f = fragments(form->mMessages);
    // Four fragments means each line is a single run of one colour; the parser's local line uses
    // the server colour.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].color, ColorToQColor(profile->JoinLeaveColor));
    EXPECT_EQ(f[1].color, ColorToQColor(profile->MeColor));
    EXPECT_EQ(f[2].color, ColorToQColor(profile->ErrorsColor));
    EXPECT_EQ(f[3].color, ColorToQColor(profile->ServerColor));
    EXPECT_TRUE(f[3].bold); // parser output that starts with "/"

    // "/clear" empties the room's lines; the view follows.
    form->eMessage->setText("/clear");
    // "/clear" is run from the input line, and the view drops the room's lines with it.
    QTest::keyClick(form->eMessage, Qt::Key_Return);
    EXPECT_FALSE(form->mMessages->toPlainText().contains("ann waves"));
}

TEST_F(FormMainFixture, ALongSessionKeepsTheNewestLinesInTheRoomAndTheView)
{
    // The view may run a quarter over before its oldest lines go in one cut.
    constexpr int kKeep = 8, kMostShown = kKeep + kKeep / 4;
    profile->ChatHistoryLines = kKeep;
    openWindow();
    enterGarden();
    std::vector<QByteArray> lines;
    for (int i = 1; i <= 23; ++i)
        lines.push_back(chat(mkRoom, 5, "ann", QStringLiteral("line %1").arg(i)));
    serve(lines);

    QStringList newest;
    for (int i = 23 - kKeep + 1; i <= 23; ++i)
        newest << QStringLiteral("<ann> line %1").arg(i);
    ASSERT_TRUE(client.CurrentRoom);
    EXPECT_EQ(client.CurrentRoom->MessageCount(), kKeep);
    const QStringList shown = form->mMessages->toPlainText().split('\n');
    EXPECT_GE(shown.size(), kKeep);
    EXPECT_LE(shown.size(), kMostShown);
    EXPECT_EQ(shown.mid(shown.size() - kKeep), newest);

    // A re-render (a room change, new options) shows the room's newest lines.
    form->RenderChatHistory();
    // A re-render builds the view from the room alone, so it has exactly kKeep blocks.
    EXPECT_EQ(form->mMessages->document()->blockCount(), kKeep);
    EXPECT_EQ(form->mMessages->toPlainText().split('\n'), newest);

    // Lines the room does not keep (local output) are bounded by the view too.
    for (int i = 1; i <= 30; ++i) {
        // The room does not keep local lines, so only the view's trimming limits them: after each
        // line the view holds at most 10 blocks and at least min(8, i). After 30 lines the last 8
        // are local 23 to 30. "local 20" would be 11th from the end, past the 10-line bound.
        form->AddChatMessage(mkLocal, nullptr, QStringLiteral("local %1").arg(i), "parser", 5);
        ASSERT_LE(form->mMessages->document()->blockCount(), kMostShown) << i;
        ASSERT_GE(form->mMessages->document()->blockCount(), std::min(kKeep, i)) << i;
    }
    const QStringList last = form->mMessages->toPlainText().split('\n');
    EXPECT_EQ(last.back(), "local 30");
    EXPECT_EQ(last.at(last.size() - kKeep), "local 23");
    EXPECT_FALSE(last.contains("local 20"));
}

TEST_F(FormMainFixture, TheInputLineSendsThroughTheEngineAndKeepsAHistory)
{
    openWindow();
    enterGarden();
    QLineEdit *input = form->eMessage;
    form->activateWindow();
    input->setFocus();
    // Send is enabled only when the text is not blank, and Return on a blank line sends nothing. A
    // real line goes out as one SendChat for room 5 with its text unchanged, markup characters
    // included, and the input clears. The history keeps that line for Up and Down.
    EXPECT_FALSE(form->btSend->isEnabled());
    QTest::keyClicks(input, "   ");
    EXPECT_FALSE(form->btSend->isEnabled());
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(sentCommands().empty()); // a blank line is never sent
    input->clear();

    QTest::keyClicks(input, "hello <room>");
    EXPECT_TRUE(form->btSend->isEnabled());
    QTest::keyClick(input, Qt::Key_Return);
    auto sent = sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]->IsCode(uint8_t(ClientCode::SendChat)));
    EXPECT_EQ(sent[0]->ParamA(), 5);
    PayloadReader reader = sent[0]->Reader();
    ChatData data;
    ASSERT_TRUE(ReadChatRecord(reader, data));
    EXPECT_EQ(data.Text, "hello <room>");
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_FALSE(form->btSend->isEnabled());

    // Up brings the line back; Down past the last line empties the input.
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(input->text(), "hello <room>");
    QTest::keyClick(input, Qt::Key_Up); // already at the first line: unchanged
    EXPECT_EQ(input->text(), "hello <room>");
    QTest::keyClick(input, Qt::Key_Down);
    EXPECT_EQ(input->text(), "");

    // A pasted text longer than 2000 characters is cut.
    input->setText(QString(2100, 'x'));
    EXPECT_EQ(input->text().size(), 2000);
    EXPECT_EQ(input->cursorPosition(), 2000);
}

TEST_F(FormMainFixture, UsersListOrderAndPopup)
{
    openWindow();
    enterGarden();
    TUserListEntry ann = userEntry(3, "ann"), bob = userEntry(4, "bob"), cy = userEntry(5, "cy"),
                   me = userEntry(kOwnId, "me");
    ann.Points = 10;
    bob.Points = 30;
    cy.Points = 10;
    me.Points = 5;
    serve(serverFrame(ServerCode::RoomUsers, roomUsersPayload({me, ann, bob, cy}), 5));
    QTreeWidget *users = form->lvUsers;
    ASSERT_EQ(users->topLevelItemCount(), 4);
    QStringList order;
    for (int i = 0; i < 4; ++i)
        order << users->topLevelItem(i)->text(0);
    EXPECT_EQ(order, QStringList({"bob", "ann", "cy", "me"})); // equal points keep the room's order
    EXPECT_EQ(users->topLevelItem(0)->text(1), "30");

    // Without a selection the menu offers nothing.
    users->clearSelection();
    // With no current item, the menu's user actions are disabled. The menu is hidden after each
    // request so later steps can go on.
    users->setCurrentItem(nullptr);
    emit users->customContextMenuRequested(QPoint(2, 2));
    EXPECT_FALSE(form->pmiPrivateMessage->isEnabled());
    EXPECT_FALSE(form->pmiIgnoreUser->isEnabled());
    form->pmUsers->hide();

    // ann is ignored before the menu opens, so the ignore item offers to turn it off. Item texts
    // are set when the menu is requested, which is why they are checked after the signal.
    client.AddIgnore("ann");
    users->setCurrentItem(users->topLevelItem(1));
    emit users->customContextMenuRequested(QPoint(2, 2));
    form->pmUsers->hide();
    EXPECT_TRUE(form->pmiPrivateMessage->isEnabled());
    EXPECT_EQ(form->pmiIgnoreUser->text(), "Ignore off user 'ann'");
    EXPECT_EQ(form->pmiBuddyUser->text(), "Add 'ann' to buddys");

    form->eMessage->setText("  see you ");
    // The private message item turns the trimmed input into "/msg ann see you".
    form->pmiPrivateMessage->trigger();
    EXPECT_EQ(form->eMessage->text(), "/msg ann see you");

    form->pmiBuddyUser->trigger(); // a buddy command through the chat-line entry
    EXPECT_TRUE(client.IsBuddy("ann"));
}

TEST_F(FormMainFixture, ByeQuitsTheProgram)
{
    openWindow();
    enterGarden();
    int wizardClosed = 0;
    // "/bye" hides the window and calls CloseWizard once without restarting the wizard. It also
    // disconnects and clears the client's OnMessage handler.
    form->CloseWizard = [&] { ++wizardClosed; };
    form->eMessage->setText("/bye");
    QTest::keyClick(form->eMessage, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(wizardClosed, 1);
    EXPECT_EQ(wizardRestarts, 0);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.OnMessage);
}

TEST_F(FormMainFixture, NewOptionsApplyToTheWholeHistory)
{
    openWindow();
    enterGarden();
    profile->IncludeTimeBeforeName = false;
    serve(chat(mkRoom, 5, "ann", "first"));
    EXPECT_EQ(form->mMessages->toPlainText(), "<ann> first");
    // Applying the options re-renders the history, so the earlier line gains a bracketed time
    // before the name.
    profile->IncludeTimeBeforeName = true;
    form->ApplyProfileOptions();
    EXPECT_TRUE(form->mMessages->toPlainText().startsWith("["));
    EXPECT_TRUE(form->mMessages->toPlainText().endsWith("] <ann> first"));
}

TEST_F(FormMainFixture, CtrlHomeAndCtrlEndScrollTheChatFromTheInputLine)
{
    openWindow();
    enterGarden();
    form->eMessage->setText("typed");
    form->eMessage->setCursorPosition(2);
    expectCtrlHomeAndEndScrollTheChat(form->eMessage);
    EXPECT_EQ(form->eMessage->cursorPosition(), 2); // the line keeps its caret
}

TEST_F(FormMainFixture, ALineTheServerNeverConfirmsIsReportedInTheChat)
{
    // The test reads the SendChat frame itself and never confirms it. It then moves the manual
    // clock by one ResendMs, and waitUntil pumps events until the failure notice appears; the
    // notice must be the view's last text.
    client.Timings.MaxResends = 0; // given up one interval after the first send
    openWindow();
    enterGarden();
    client.SendMessage(QStringLiteral("hello all"), 5);
    auto sent = peer.readFrame();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->IsCode(uint8_t(ClientCode::SendChat)));
    clock.advance(client.Timings.ResendMs);
    ASSERT_TRUE(waitUntil([&] { return form->mMessages->toPlainText().contains("could not be delivered"); }));
    EXPECT_TRUE(form->mMessages->toPlainText().endsWith("Your message could not be delivered"))
        << form->mMessages->toPlainText().toStdString();
}
