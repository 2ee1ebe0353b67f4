// Chat: every command of the chat-line entry, received chat by kind with the
// ignore notice and the reply target, the lookup replies, the history and
// the display text of stored lines.
#include "engine_rooms_fixture.h"

#include "protocol/DateTime.h"
#include "protocol/LookupReply.h"
#include "protocol/TextTables.h"
#include "support/profile_fakes.h"

#include <QTemporaryDir>

using namespace qor;
using namespace qor::test;

namespace {

// "code/arg8 A<paramA> C<paramC> <payload>", the payload shown as
// "to|text" for chat lines and as the name or message for text[128] payloads.
QString describe(const TQorCommand &c)
{
    QString payload;
    PayloadReader reader = c.Reader();
    // Chat frames are decoded with ReadChatRecord. A record that fails to decode shows as a
    // marker, so the comparison still prints a readable line.
    if (c.IsCode(uint8_t(ClientCode::SendChat))) {
        ChatData chat;
        if (ReadChatRecord(reader, chat))
            payload = chat.To + "|" + chat.Text + (chat.From == "me" ? "" : " FROM " + chat.From);
        else
            payload = "<bad chat record>";
    } else if (c.PayloadSize() == 129) {
        // A payload of exactly 129 bytes is read as one TText<128>; the table shows such payloads
        // carrying names such as "Bob" or messages.
        TText<128> text;
        reader.read(text);
        payload = text.Get();
    } else if (c.PayloadSize() != 0) {
        payload = QStringLiteral("<%1 bytes>").arg(c.PayloadSize());
    }
    // The format always has a space before the payload, so an empty payload leaves a trailing
    // space, as in "8/0 A5 C0 ".
    return QStringLiteral("%1/%2 A%3 C%4 %5").arg(c.Code()).arg(c.Arg8()).arg(c.ParamA()).arg(c.ParamC()).arg(payload);
}

// One line typed into the chat entry, and everything it must produce in order: the describe()
// strings of the commands sent, then the events.lines() entries.
struct ChatCase {
    const char *line;
    QStringList expected; // commands sent, then the events raised
};

// Lets gtest name a failing parameter by its line instead of dumping the struct's bytes.
void PrintTo(const ChatCase &c, std::ostream *os) { *os << c.line; }

// The refused name is shown lower-cased, so "/Frobnicate now" yields "/frobnicate", and "/" alone
// yields an empty name.
const QString kUnknown = QStringLiteral("[E] \"/%1\" is not a known command. Type \"/?\" for a list of commands.");

// Every line is entered in room 5, so A is 5 except for "/broadcast" and the shutdown family,
// which send -1. Refusals use the event kind 5 and parser notices kind 6, the kinds mkError and
// mkLocal show in ReceivedLinesByKind. "/shutdown" without a time sends C45, and a time that is
// not a whole number is refused. Empty lists ("/report", "/admin") must neither send nor show
// anything.
const std::vector<ChatCase> kChatCases = {
    {"hello there", {"13/1 A5 C0 |hello there"}},
    {"  leading blanks stay ", {"13/1 A5 C0 |  leading blanks stay "}},
    {"   /ME waves", {"13/4 A5 C0 |waves"}},
    {"/msg bob hi  there", {"13/2 A5 C0 bob|hi  there"}},
    {"/msg bob", {"13/2 A5 C0 bob|"}},
    {"/msg", {"13/2 A5 C0 |"}},
    {"/broadcast All hands", {"13/7 A-1 C0 |All hands"}},
    {"/r hi", {"13/2 A5 C0 |hi"}},
    {"/reply hi", {"13/2 A5 C0 |hi"}},
    {"/me waves", {"13/4 A5 C0 |waves"}},
    {"/whois  Bob  extra", {"11/0 A5 C0 Bob"}},
    {"/where bob", {"12/0 A5 C0 bob"}},
    {"/whereis bob", {"12/0 A5 C0 bob"}},
    {"/ip bob", {"20/0 A5 C0 bob"}},
    {"/report bob spamming", {}},
    {"/ignore Bob", {"Message 6 5 parser: User bob is ignored."}},
    {"/ignoreoff bob", {"Message 6 5 parser: User bob not found in ignored list."}},
    {"/ignore", {"Message 6 5 parser: Current ignore list:"}},
    {"/ignoreoff", {"Message 6 5 parser: Current ignore list:"}},
    {"/buddy Ann", {"Message 6 5 parser: User ann successfully added to your buddys list."}},
    {"/buddyoff ann", {"Message 6 5 parser: User ann not found in your buddys list."}},
    {"/buddy", {"Message 6 5 parser: Your current buddys list:"}},
    {"/buddyoff", {"Message 6 5 parser: Your current buddys list:"}},
    {"/join attic", {"8/0 A5 C0 ", "7/0 A7 C0 "}},
    {"/join  No Such Room ", {"Message 5 5 parser: [E] Can't join to non-existent room \"No Such Room\""}},
    {"/leave", {"8/0 A5 C0 "}},
    {"/part", {"8/0 A5 C0 "}},
    {"/kick bob now", {"21/0 A5 C0 bob"}},
    {"/ban bob", {"22/0 A5 C0 bob"}},
    {"/shutdown", {"19/1 A-1 C45 "}},
    {"/shutdown 10 back in a minute", {"19/1 A-1 C10 back in a minute"}},
    {"/restart 20", {"19/0 A-1 C20 "}},
    {"/reboot 5 see you", {"19/2 A-1 C5 see you"}},
    {"/shutdown soon please", {"Message 5 5 parser: [E] incorrect shutdown time specified: soon"}},
    {"/restart x", {"Message 5 5 parser: [E] incorrect restart time specified: x"}},
    {"/reboot 1.5", {"Message 5 5 parser: [E] incorrect reboot time specified: 1.5"}},
    {"/uptime", {"24/0 A5 C0 "}},
    {"/bootall", {"25/0 A5 C0 "}},
    {"/away", {"5/1 A5 C0 "}},
    {"/back", {"5/0 A5 C0 "}},
    {"/kban bob", {"26/0 A5 C0 bob"}},
    {"/unban bob", {"27/0 A5 C0 bob"}},
    {"/clear", {"ChatCleared"}},
    {"/bye", {"Quit"}},
    {"/admin", {}}, // not an administrator
    {"/Frobnicate now", {"Message 5 5 parser: " + kUnknown.arg("frobnicate")}},
    {"/", {"Message 5 5 parser: " + kUnknown.arg("")}},
};

} // namespace

// Each parameter runs on a fresh fixture that has logged on and entered the garden, which the
// lines address as room 5.
class ChatCommands : public RoomsFixture, public ::testing::WithParamInterface<ChatCase> {};

TEST_P(ChatCommands, SendOrShow)
{
    logOn();
    enterGarden();
    // The line goes in exactly as written. Trimming, case folding and the leading slash are left
    // to the client.
    client.SendMessage(QString::fromUtf8(GetParam().line), 5);
    QStringList outcome;
    for (const auto &command : sentCommands())
        outcome << describe(*command);
    // Commands come first, then events, so a case such as "/join attic" checks both its two frames
    // and that no event was raised.
    outcome << events.lines();
    EXPECT_EQ(outcome, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ChatCommands, ::testing::ValuesIn(kChatCases));

using Chat = RoomsFixture;

// Help output depends on the account type. A registered user or a guest gets 36 lines from "/?",
// an administrator 45. "/ADMIN" gives an administrator only the admin lines, and a guest's
// "/admin" gives nothing.
TEST_F(Chat, HelpAndAdministratorLines)
{
    struct Case {
        uint8_t accountType;
        const char *line;
        int lines;
    };
    logOn();
    enterGarden();
    // 36 and 9 are the sizes this test assumes for ChatHelpLines and AdminCommandLines; 45 is
    // their sum. The lines field also selects which lists are expected.
    for (const Case &c : {Case{atRegistered, "/?", 36}, Case{atGuest, "/?", 36}, Case{atAdministrator, "/?", 45},
                          Case{atAdministrator, "/ADMIN", 9}, Case{atGuest, "/admin", 0}}) {
        SCOPED_TRACE(c.line);
        client.UserInfo.AccountType = c.accountType;
        // Cleared per case so that each comparison sees only that line's output.
        events.entries.clear();
        client.SendMessage(c.line, 5);
        QStringList expected;
        // Traced: 36 gives the help lines only, 45 both lists, 9 the admin lines only, and 0
        // starts like 45 and is then cleared.
        if (c.lines != 9)
            for (const char *text : ChatHelpLines)
                expected << QStringLiteral("Message 6 5 parser: ") + text;
        if (c.lines != 36)
            for (const char *text : AdminCommandLines)
                expected << QStringLiteral("Message 6 5 parser: ") + text;
        if (c.lines == 0)
            expected.clear();
        EXPECT_EQ(events.lines(), expected);
    }
    // The last case, a guest's "/admin", leaves no event.
    EXPECT_EQ(events.lines().isEmpty(), true);
    EXPECT_TRUE(sentCommands().empty());
    // Shown lines are also stored in the room. Index 11 falls in the first listing, the registered
    // user's "/?", since it has 36 lines.
    ASSERT_GE(client.CurrentRoom->MessageCount(), 45);
    EXPECT_EQ(client.CurrentRoom->GetMessage(11)->Text,
              "Replaces \"/me\" with your user name and tells the room your message.");
}

// Names are trimmed and lower-cased before they are stored, so " Bob ", "BOB" and "bob" are one
// entry and a second add is reported as a duplicate. Lookups fold blanks and case the same way.
TEST_F(Chat, ListsShowTheirNames)
{
    logOn();
    enterGarden();
    client.SendMessage("/ignore  Bob ", 5);
    client.SendMessage("/ignore BOB", 5);
    client.SendMessage("/ignore cy", 5);
    client.SendMessage("/ignore", 5);
    client.SendMessage("/ignoreoff Cy", 5);
    client.SendMessage("/buddy ann", 5);
    client.SendMessage("/buddy Ann", 5);
    client.SendMessage("/buddy", 5);
    // A bare list command prints a header, then one line per name in the order added.
    EXPECT_EQ(events.lines(), (QStringList{"Message 6 5 parser: User bob is ignored.",
                                           "Message 6 5 parser: User bob already ignored.",
                                           "Message 6 5 parser: User cy is ignored.",
                                           "Message 6 5 parser: Current ignore list:", "Message 6 5 parser: bob",
                                           "Message 6 5 parser: cy", "Message 6 5 parser: User cy is ignored off.",
                                           "Message 6 5 parser: User ann successfully added to your buddys list.",
                                           "Message 6 5 parser: User ann is already in buddys list.",
                                           "Message 6 5 parser: Your current buddys list:",
                                           "Message 6 5 parser: ann"}));
    EXPECT_TRUE(client.IsIgnored(" BOB "));
    EXPECT_TRUE(client.IsBuddy("ANN"));
}

// For a guest, every buddy command, with or without a name, gets the same refusal, and the list
// stays empty.
TEST_F(Chat, AGuestGetsNoBuddies)
{
    logOn();
    enterGarden();
    client.UserInfo.AccountType = atGuest;
    client.SendMessage("/buddy ann", 5);
    client.SendMessage("/buddyoff", 5);
    const QString refusal =
        "Message 6 5 parser: I'm sorry, but you're freeloading. The buddy application is only available to members";
    EXPECT_EQ(events.lines(), (QStringList{refusal, refusal}));
    EXPECT_TRUE(client.BuddyList.isEmpty());
}

// Room -1 means no room. Room-bound commands are refused, yet a plain line is still sent with A-1.
// Once LoggedOn is false, nothing is sent at all.
TEST_F(Chat, LinesWithoutARoom)
{
    logOn();
    client.SendMessage("/leave", -1);
    client.SendMessage("/nope", -1);
    client.SendMessage("hello", -1);
    EXPECT_EQ(events.lines(),
              (QStringList{"Message 5 -1 parser: [E] Can't leave room, because you are not in room",
                           "Message 5 -1 parser: " + kUnknown.arg("nope")}));
    // With no room, the parser lines are not stored, so no last message is recorded.
    EXPECT_EQ(events.lastMessage, nullptr);
    QStringList sent;
    for (const auto &c : sentCommands())
        sent << describe(*c);
    EXPECT_EQ(sent, QStringList{"13/1 A-1 C0 |hello"});

    // The flag is set directly rather than by a logout, so only the flag's effect is tested.
    client.LoggedOn = false;
    client.SendMessage("nobody hears this", -1);
    client.SendMessage("/whois bob", -1);
    EXPECT_TRUE(sentCommands().empty());
}

// --- Received chat ---------------------------------------------------------------------------

TEST_F(Chat, ReceivedLinesByKind)
{
    // Each received kind maps to one event line and, for some kinds, a stored message. Room and
    // action lines for another room (7) show with room -1 and are not stored. Broadcasts are
    // stored as system messages. Errors, local lines and the unknown kind 9 are never stored.
    struct Case {
        uint8_t kind;
        int32_t room;
        const char *event;  // the OnMessage line
        int storedKind;     // -1: not stored
    };
    logOn();
    enterGarden();
    // A storedKind of -1 marks the lines that must leave the room's message count unchanged.
    for (const Case &c : {Case{mkSystem, 0, "Message 0 -1 server: line", mkSystem},
                          Case{mkBroadcast, 0, "Message 7 -1 server: line", mkSystem},
                          Case{mkRoom, 5, "Message 1 5 server: line", mkRoom},
                          Case{mkRoom, 7, "Message 1 -1 server: line", -1},
                          Case{mkAction, 5, "Message 4 5 server: line", mkAction},
                          Case{mkAction, 7, "Message 4 -1 server: line", -1},
                          Case{mkPrivate, 7, "Message 2 -1 server: line", mkPrivate},
                          Case{mkNotice, 7, "Message 3 -1 server: line", mkNotice},
                          Case{mkError, 5, "Message 5 -1 server: line", -1},
                          Case{mkLocal, 5, "Message 6 -1 server: line", -1},
                          Case{9, 5, "Message 9 -1 server: line", -1}}) {
        SCOPED_TRACE(c.event);
        events.entries.clear();
        const int before = client.CurrentRoom->MessageCount();
        // The 13 after the room comes back as the stored message's FromId.
        serve(serverFrame(ServerCode::ChatMessage, MakeChatRecord("server", "", "line"), c.room, 13, 0, c.kind));
        EXPECT_EQ(events.lines(), QStringList{c.event});
        if (c.storedKind < 0) {
            EXPECT_EQ(client.CurrentRoom->MessageCount(), before);
            EXPECT_EQ(events.lastMessage, nullptr);
        } else {
            ASSERT_EQ(client.CurrentRoom->MessageCount(), before + 1);
            TQorMessage *m = client.CurrentRoom->GetMessage(before);
            EXPECT_EQ(events.lastMessage, m);
            EXPECT_EQ(m->Kind, c.storedKind);
            EXPECT_EQ(m->FromId, 13);
        }
    }
    // Even the private case leaves the reply target empty, because the sender is "server".
    EXPECT_EQ(client.LastPrivateSender, ""); // "server" is never a reply target
}

// Ignoring is case-insensitive. The private "psst" from "BoB" is neither shown nor stored and is
// answered with a notice (arg8 3). The notice from "bob" is still shown and stored.
TEST_F(Chat, IgnoredSendersGetTheNotice)
{
    logOn();
    enterGarden();
    client.SendMessage("/ignore Bob", 5);
    client.SendMessage("/ignore BOB", 5);
    EXPECT_EQ(events.lines(), (QStringList{"Message 6 5 parser: User bob is ignored.",
                                           "Message 6 5 parser: User bob already ignored."}));
    events.entries.clear();
    const int before = client.CurrentRoom->MessageCount();

    serve({serverFrame(ServerCode::ChatMessage, MakeChatRecord("BoB", "me", "psst"), 5, 9, 0, mkPrivate),
           serverFrame(ServerCode::ChatMessage, MakeChatRecord("bob", "me", "a notice"), 5, 9, 0, mkNotice)});
    EXPECT_EQ(events.lines(), QStringList{"Message 3 -1 bob: a notice"});
    EXPECT_EQ(client.CurrentRoom->MessageCount(), before + 1);
    QStringList sent;
    for (const auto &c : sentCommands())
        sent << describe(*c);
    // The answer goes to the sender's name as written, "BoB", and names the client's own user
    // "me".
    EXPECT_EQ(sent, QStringList{"13/3 A5 C0 BoB|User me choose to ignore you"});
    EXPECT_EQ(client.LastPrivateSender, "bob");
}

// Only the private from "ann" to "me" sets the target. The private sent by "self" and the notice
// from "QOR server" leave it at "ann".
TEST_F(Chat, RepliesGoToTheLastPrivateSender)
{
    logOn();
    enterGarden();
    serve({serverFrame(ServerCode::ChatMessage, MakeChatRecord("ann", "me", "hi"), 0, 3, 0, mkPrivate),
           serverFrame(ServerCode::ChatMessage, MakeChatRecord("self", "ann", "hi"), 0, 3, 0, mkPrivate),
           serverFrame(ServerCode::ChatMessage, MakeChatRecord("QOR server", "me", "x"), 0, 3, 0, mkNotice)});
    EXPECT_EQ(client.LastPrivateSender, "ann");
    // It survives leaving the room.
    serve(serverFrame(ServerCode::UserLeftRoom, {}, 5, kOwnId));
    // The blank after "/r" is dropped, so the sent text is "back to you".
    client.SendMessage("/r  back to you", -1);
    QStringList sent;
    for (const auto &c : sentCommands())
        sent << describe(*c);
    EXPECT_EQ(sent, QStringList{"13/2 A-1 C0 ann|back to you"});
}

// Each whereis or ip reply prints a header and a result as local lines from "whereis" or "ip" in
// the current room, then raises its own event.
TEST_F(Chat, LookupReplies)
{
    logOn();
    enterGarden();
    events.entries.clear();
    serve({serverFrame(ServerCode::WhereisReply, MakeLookupReply("ann", true, "Attic")),
           serverFrame(ServerCode::WhereisReply, MakeLookupReply("bob", false, "")),
           serverFrame(ServerCode::IpReply, MakeLookupReply("cy", true, "10.1.2.3"))});
    EXPECT_EQ(events.lines(),
              (QStringList{"Message 6 5 whereis: WHEREIS:", "Message 6 5 whereis: ONLINE: ann is in room Attic.",
                           "Whereis", "Message 6 5 whereis: WHEREIS:", "Message 6 5 whereis: bob is not online.",
                           "Whereis", "Message 6 5 ip: REQUEST USER IP:",
                           "Message 6 5 ip: user: cy from ip: 10.1.2.3 now", "UserIp"}));

    // A WhoisReply carries a raw TUserInfoRecord, which goes to the OnUserInfo callback instead of
    // the chat.
    TUserInfoRecord record{};
    record.Id = 3;
    record.Name.Set("cy");
    record.About.Set("About me");
    QString seen;
    client.OnUserInfo = [&](TQorClient *, const TUserInfoRecord *r) { seen = r->Name.Get() + "/" + r->About.Get(); };
    serve(serverFrame(ServerCode::WhoisReply, rawBytes(record)));
    EXPECT_EQ(seen, "cy/About me");
}

// Lines the client makes itself are stamped with the local clock, so a server bias two hours off
// must not move them. Server stamps are shifted.
TEST_F(Chat, LocalLinesKeepLocalTime)
{
    logOn();
    enterGarden();
    // Biases are in minutes: the difference of 120 minutes is 120/1440 ≈ 0.0833 of a day.
    client.ServerTimeBias = client.LocalTimeBias + 120; // the server is two hours behind
    const double before = wireNow();
    client.SendMessage("/nope", 5);
    const double after = wireNow();
    ASSERT_EQ(client.CurrentRoom->MessageCount(), 1);
    const TQorMessage *m = client.CurrentRoom->GetMessage(0);
    EXPECT_GE(m->Time, before);
    EXPECT_LE(m->Time, after);
    EXPECT_EQ(m->FromId, kOwnId);
    EXPECT_EQ(m->From, "parser");

    // A server's stamp is shifted into local time.
    serve(serverFrame(ServerCode::ChatMessage, MakeChatRecord("ann", "", "hi"), 5, 3, 0, mkRoom));
    // The expected time adds that 0.0833 day to 45000.5, giving about 45000.5833.
    EXPECT_DOUBLE_EQ(client.CurrentRoom->GetMessage(1)->Time, 45000.5 + 120 / 1440.0);
}

TEST_F(Chat, ExtremeServerBiasDoesNotWrap)
{
    // The bias is whatever the server's LogonReply said; the shift must not overflow.
    logOn();
    enterGarden();
    const struct {
        int32_t server, local;
    } cases[] = {{INT32_MIN, 60}, {INT32_MAX, -60}};
    for (const auto &c : cases) {
        client.ServerTimeBias = c.server;
        client.LocalTimeBias = c.local;
        serve(serverFrame(ServerCode::ChatMessage, MakeChatRecord("ann", "", "hi"), 5, 3, 0, mkRoom));
        // Reads the newest message, since the room keeps the one from the earlier case.
        const TQorMessage *m = client.CurrentRoom->GetMessage(client.CurrentRoom->MessageCount() - 1);
        EXPECT_DOUBLE_EQ(m->Time, 45000.5 + (double(c.server) - c.local) / 1440.0) << c.server;
    }
}

// Without a room, ClearChat raises no event. In a room, it removes the stored parser line and
// raises ChatCleared.
TEST_F(Chat, ClearChatEmptiesTheRoom)
{
    logOn();
    client.ClearChat(); // no room: nothing
    EXPECT_TRUE(events.lines().isEmpty());
    enterGarden();
    client.SendMessage("/nope", 5);
    client.SendMessage("/clear", 5);
    EXPECT_EQ(client.CurrentRoom->MessageCount(), 0);
    EXPECT_EQ(events.lines().last(), "ChatCleared");
}

// --- History and display ------------------------------------------------------------------------

TEST(ChatHistory, Browsing)
{
    // Traced: with three lines the position is 3, past the end. Previous returns c, b, a and then
    // "" at position 0, staying there. Next from 0 returns b, c and then "" at position 2, so both
    // ends return "" without moving.
    TQorClient client;
    EXPECT_EQ(client.HistoryPrevious(), "");
    EXPECT_EQ(client.HistoryNext(), "");
    for (const char *line : {"a", "b", "c"})
        client.AddHistory(line);
    EXPECT_EQ(client.HistoryPosition(), 3);
    QStringList walked;
    for (int i = 0; i < 4; ++i)
        walked << client.HistoryPrevious();
    EXPECT_EQ(walked, (QStringList{"c", "b", "a", ""}));
    EXPECT_EQ(client.HistoryPosition(), 0);
    walked.clear();
    for (int i = 0; i < 3; ++i)
        walked << client.HistoryNext();
    EXPECT_EQ(walked, (QStringList{"b", "c", ""}));
    EXPECT_EQ(client.HistoryPosition(), 2);
    // AddHistory moves the position past the new end (4), so Previous returns "d".
    client.AddHistory("d"); // a new line puts the position after the end again
    EXPECT_EQ(client.HistoryPrevious(), "d");
    EXPECT_EQ(client.History(), (QStringList{"a", "b", "c", "d"}));
}

// Room and action lines get the time prefix only when the profile asks for it; system, notice and
// broadcast lines always get it. A private from "self" reads "to <To>", one from the own name "me"
// reads "from self", and others read "from <From>". Errors, local lines and unknown kinds show the
// bare text. The sender "server" is shown as "QOR server".
TEST(ChatDisplay, DisplayTextByKind)
{
    struct Case {
        uint8_t kind;
        const char *from;
        const char *to;
        bool withTime;
        const char *expected;
    };
    QTemporaryDir folder;
    auto profile = qor::testing::makeTestProfile(folder.path());
    TQorClient client;
    client.UserInfo.Info.Name = "me";
    client.Profile = profile.get();
    for (const Case &c : {
             Case{mkRoom, "ann", "", false, "<ann> hello"},
             Case{mkRoom, "ann", "", true, "[09:05] <ann> hello"},
             Case{mkAction, "ann", "", false, "* ann hello"},
             Case{mkAction, "server", "", true, "[09:05] * QOR server hello"},
             Case{mkSystem, "server", "", false, "[09:05] *** hello"},
             Case{mkNotice, "ann", "", false, "[09:05] *** hello"},
             Case{mkBroadcast, "ann", "", true, "[09:05] *** hello"},
             Case{mkPrivate, "self", "bob", false, "*MSG* to <bob> hello"},
             Case{mkPrivate, "me", "bob", true, "[09:05] *MSG* from self hello"},
             Case{mkPrivate, "ann", "me", false, "*MSG* from <ann> hello"},
             Case{mkPrivate, "server", "me", false, "*MSG* from <QOR server> hello"},
             Case{mkError, "parser", "", true, "hello"},
             Case{mkLocal, "parser", "", true, "hello"},
             Case{42, "ann", "", true, "hello"},
         }) {
        SCOPED_TRACE(c.expected);
        profile->IncludeTimeBeforeName = c.withTime;
        TQorMessage m;
        m.Client = &client;
        // 9 * 60 + 5.5 = 545.5 minutes, as a fraction of 1440 per day, is 09:05:30, which the
        // prefix shows as 09:05.
        m.Time = 45000.0 + (9 * 60 + 5.5) / 1440.0; // 09:05:30
        m.Kind = c.kind;
        m.From = c.from;
        m.To = c.to;
        m.Text = "hello";
        EXPECT_EQ(m.DisplayText(), c.expected);
    }
    // A time a hair before the next day shows as [00:00], and 0.75 of a day shows as [18:00].
    EXPECT_EQ(MessageTimePrefix(45000.99999999999), "[00:00] ");
    EXPECT_EQ(MessageTimePrefix(45000.75), "[18:00] ");
}
