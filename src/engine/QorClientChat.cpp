// Chat: the chat-line entry with its slash commands, the chat and lookup
// commands sent to the server, and the handlers of received chat lines and
// of the whois, whereis and ip replies. Main thread only.
#include "engine/QorClient.h"

#include "engine/QorError.h"
#include "protocol/DateTime.h"
#include "protocol/LookupReply.h"
#include "protocol/TextTables.h"

namespace qor {
namespace {

const QString kParser = QStringLiteral("parser");

// Compares the raw UTF-16 code unit, so tabs, line ends and every other control character count as
// blank, while no unit above 0x20 does.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

// Blanks are every character up to the space (as the classic Trim has it).
QString trimBlanks(const QString &text)
{
    // Two indices close in from both ends; for "  ab\t" start stops at 2 and end at 4, giving
    // "ab", and on an empty or all-blank string they meet and mid returns an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Cuts the first word off `text`: leading blanks are skipped, and the blanks
// after the word go with it.
QString cutWord(QString &text)
{
    // Worked case: text "  kick  bob now" returns "kick" and leaves "bob now"; on empty or
    // all-blank text the word is empty and text ends up empty.
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    const qsizetype start = i;
    while (i < text.size() && !isBlank(text.at(i)))
        ++i;
    const QString word = text.mid(start, i - start);
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    text.remove(0, i);
    return word;
}

} // namespace

// --- The chat-line entry -----------------------------------------------------------

void TQorClient::SendMessage(const QString &line, int32_t roomId)
{
    // The trimmed copy only decides whether this is a command; plain chat is sent as the untrimmed
    // line, with its blanks kept.
    QString s = trimBlanks(line);
    if (!s.startsWith(QLatin1Char('/'))) {
        SendChat(mkRoom, line, QString(), roomId);
        return;
    }
    // Turning the slash into a blank lets cutWord skip it as a leading blank, so "/msg bob hi"
    // gives cmd "msg" and leaves "bob hi" in s; "/ msg" yields "msg" as well.
    s[0] = QLatin1Char(' ');
    const QString cmd = cutWord(s).toLower();
    // Errors thrown while a command runs, such as an unknown command, a missing room or a bad
    // time, become error lines in the current room and do not reach the caller.
    try {
        HandleChatCommand(cmd, s, roomId);
    } catch (const QorError &e) {
        ShowLocalLine(e.message(), kParser, mkError);
    } catch (const std::exception &e) {
        ShowLocalLine(QString::fromLocal8Bit(e.what()), kParser, mkError);
    }
}

// r is taken by value because cutWord consumes it, and the lambdas below capture it by reference,
// so each cutWord call advances the same remaining text.
void TQorClient::HandleChatCommand(const QString &cmd, QString r, int32_t roomId)
{
    const auto local = [this](const QString &text) { ShowLocalLine(text, kParser, mkLocal); };
    const auto showAdminLines = [&] {
        for (const char *text : AdminCommandLines)
            local(QString::fromLatin1(text));
    };
    // "ignore", "ignoreoff", "buddy", "buddyoff": one name changes the list,
    // no name shows it.
    const auto listCommand = [&](QString (TQorClient::*change)(const QString &), const QString &heading,
                                 const QStringList &list) {
        // Only the first word is taken as the name; any further words are dropped.
        const QString name = trimBlanks(cutWord(r));
        if (!name.isEmpty()) {
            local((this->*change)(name));
            return;
        }
        local(heading);
        for (const QString &entry : list)
            local(entry);
    };
    // Guests may not use the buddy commands.
    const auto isGuest = [this] { return UserInfo.AccountType == atGuest; };
    const QString freeloading = QStringLiteral(
        "I'm sorry, but you're freeloading. The buddy application is only available to members");

    // Help lines are shown to everyone, and admin lines are added only for administrators;
    // "/admin" from anyone else shows nothing and raises no error.
    if (cmd == QLatin1String("?")) {
        for (const char *text : ChatHelpLines)
            local(QString::fromLatin1(text));
        if (UserInfo.AccountType == atAdministrator)
            showAdminLines();
    } else if (cmd == QLatin1String("admin")) {
        if (UserInfo.AccountType == atAdministrator)
            showAdminLines();
    } else if (cmd == QLatin1String("msg")) {
        // "/msg bob hello there" sends "hello there" to bob, in the given room.
        const QString to = cutWord(r);
        SendChat(mkPrivate, r, to, roomId);
    } else if (cmd == QLatin1String("broadcast")) {
        // Broadcasts carry room -1 rather than the caller's room.
        SendChat(mkBroadcast, r, QString(), -1);
    } else if (cmd == QLatin1String("r") || cmd == QLatin1String("reply")) {
        // The addressee is the sender of the last private line or notice recorded by
        // HandleChatMessage.
        SendChat(mkPrivate, r, LastPrivateSender, roomId);
    } else if (cmd == QLatin1String("me")) {
        SendChat(mkAction, r, QString(), roomId);
    } else if (cmd == QLatin1String("whois")) {
        Whois(cutWord(r));
    } else if (cmd == QLatin1String("where") || cmd == QLatin1String("whereis")) {
        Whereis(cutWord(r));
    } else if (cmd == QLatin1String("ip")) {
        RequestIp(cutWord(r));
    } else if (cmd == QLatin1String("report")) {
        // The target word is consumed, but nothing is sent.
        cutWord(r); // reports go nowhere yet
    } else if (cmd == QLatin1String("ignore")) {
        listCommand(&TQorClient::AddIgnore, QStringLiteral("Current ignore list:"), IgnoreList);
    } else if (cmd == QLatin1String("ignoreoff")) {
        listCommand(&TQorClient::RemoveIgnore, QStringLiteral("Current ignore list:"), IgnoreList);
    } else if (cmd == QLatin1String("buddy") || cmd == QLatin1String("buddyoff")) {
        // A guest gets the notice and neither list changes, even when only asking to see it.
        if (isGuest()) {
            local(freeloading);
            return;
        }
        listCommand(cmd == QLatin1String("buddy") ? &TQorClient::AddBuddy : &TQorClient::RemoveBuddy,
                    QStringLiteral("Your current buddys list:"), BuddyList);
    } else if (cmd == QLatin1String("join")) {
        // The whole rest is the room name, so names with spaces work; matching ignores case, and
        // the first room that matches is joined.
        const QString name = trimBlanks(r);
        for (const auto &room : Rooms) {
            if (room->Name().toUpper() == name.toUpper()) {
                RequestJoin(room->Id());
                return;
            }
        }
        throw QorError(QStringLiteral("[E] Can't join to non-existent room \"%1\"").arg(name));
    } else if (cmd == QLatin1String("leave") || cmd == QLatin1String("part")) {
        // Without a current room there is nothing to leave, so this throws and SendMessage shows
        // the error.
        if (!CurrentRoom)
            throw QorError(QStringLiteral("[E] Can't leave room, because you are not in room"));
        RequestLeave(CurrentRoom->Id());
    } else if (cmd == QLatin1String("kick")) {
        Kick(cutWord(r));
    } else if (cmd == QLatin1String("ban")) {
        Ban(cutWord(r));
    } else if (cmd == QLatin1String("shutdown") || cmd == QLatin1String("restart") || cmd == QLatin1String("reboot")) {
        const ServerControlMode mode = cmd == QLatin1String("shutdown") ? ServerControlMode::Shutdown
                                       : cmd == QLatin1String("restart") ? ServerControlMode::Restart
                                                                         : ServerControlMode::Reboot;
        // 45 seconds is used when nothing follows the command.
        int32_t seconds = 45;
        // "/shutdown 30 back soon" gives seconds 30 and message "back soon"; "/restart soon"
        // throws, because "soon" is no base-10 integer.
        if (!trimBlanks(r).isEmpty()) {
            const QString word = cutWord(r);
            bool ok = false;
            seconds = word.toInt(&ok, 10);
            if (!ok)
                throw QorError(QStringLiteral("[E] incorrect %1 time specified: %2").arg(cmd, word));
        }
        // What remains after the time is the message, and the mode travels as a single byte.
        ServerControl(r, seconds, uint8_t(mode));
    } else if (cmd == QLatin1String("uptime")) {
        Uptime();
    } else if (cmd == QLatin1String("bootall")) {
        BootAll();
    } else if (cmd == QLatin1String("away")) {
        SetAway(true);
    } else if (cmd == QLatin1String("back")) {
        SetAway(false);
    } else if (cmd == QLatin1String("kban")) {
        KickBan(cutWord(r));
    } else if (cmd == QLatin1String("unban")) {
        Unban(cutWord(r));
    } else if (cmd == QLatin1String("clear")) {
        ClearChat();
    } else if (cmd == QLatin1String("bye")) {
        if (OnQuit)
            OnQuit(this);
    } else {
        // The message shows the lowered command name, not what the user typed.
        throw QorError(
            QStringLiteral("[E] \"/%1\" is not a known command. Type \"/?\" for a list of commands.").arg(cmd));
    }
}

// Lines from the parser, whereis and ip come here; they are stored only while a room is current.
void TQorClient::ShowLocalLine(const QString &text, const QString &from, uint8_t kind)
{
    TQorMessage *message = nullptr;
    if (CurrentRoom) {
        // The line is stored with no addressee and the user's own id as its sender.
        message = CurrentRoom->AddMessage(from, QString(), wireNow(), UserInfo.GetId(), kind, text);
        // The line is made here, in local time: the server's clock shift
        // that AddMessage applies to received stamps does not apply.
        message->Time = wireNow();
    }
    // OnMessage fires even with no room, then with a null message.
    if (OnMessage)
        OnMessage(this, kind, CurrentRoomId(), from, text, message);
}

// --- Commands to the server ----------------------------------------------------------

void TQorClient::SendChat(uint8_t kind, const QString &text, const QString &to, int32_t roomId)
{
    // Every sender in this section drops its command without a word when not logged on.
    if (!LoggedOn)
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::SendChat);
    // Arg8 carries the message kind and ParamA the room, which is -1 for a broadcast.
    h.Arg8 = kind;
    h.ParamA = roomId;
    QueueRequest(h, MakeChatRecord(UserInfo.GetName(), to, text));
}

// Used for the lookup and moderation commands: the name goes in a text payload sized by the
// template argument, tagged with the current room.
void TQorClient::SendNameCommand(ClientCode code, const QString &name)
{
    if (!LoggedOn)
        return;
    TQorCommandHeader h = MakeHeader(code);
    h.ParamA = CurrentRoomId();
    QueueRequest(h, MakeTextPayload<128>(name));
}

void TQorClient::SendPlainCommand(ClientCode code)
{
    if (!LoggedOn)
        return;
    TQorCommandHeader h = MakeHeader(code);
    h.ParamA = CurrentRoomId();
    QueueRequest(h);
}

// These wrappers differ only in their command code; the whois, whereis and ip replies come back
// through the handlers further down.
void TQorClient::Whois(const QString &name) { SendNameCommand(ClientCode::Whois, name); }
void TQorClient::Whereis(const QString &name) { SendNameCommand(ClientCode::Whereis, name); }
void TQorClient::RequestIp(const QString &name) { SendNameCommand(ClientCode::RequestIp, name); }
void TQorClient::Kick(const QString &name) { SendNameCommand(ClientCode::Kick, name); }
void TQorClient::Ban(const QString &name) { SendNameCommand(ClientCode::Ban, name); }
void TQorClient::KickBan(const QString &name) { SendNameCommand(ClientCode::KickBan, name); }
void TQorClient::Unban(const QString &name) { SendNameCommand(ClientCode::Unban, name); }
void TQorClient::Uptime() { SendPlainCommand(ClientCode::Uptime); }
void TQorClient::BootAll() { SendPlainCommand(ClientCode::BootAll); }

void TQorClient::SetAway(bool away)
{
    if (!LoggedOn)
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::SetAway);
    // The away flag travels in Arg8 as 1 or 0.
    h.Arg8 = away ? 1 : 0;
    h.ParamA = CurrentRoomId();
    QueueRequest(h);
}

void TQorClient::ServerControl(const QString &message, int32_t seconds, uint8_t mode)
{
    if (!LoggedOn)
        return;
    TQorCommandHeader h = MakeHeader(ClientCode::ServerControl);
    h.Arg8 = mode;
    // As with a broadcast, room -1 is used; the delay in seconds goes in ParamC.
    h.ParamA = -1;
    h.ParamC = seconds;
    QueueRequest(h, MakeTextPayload<128>(message));
}

// --- Received chat and lookups ------------------------------------------------------------

void TQorClient::HandleChatMessage(const TQorCommand &command)
{
    PayloadReader reader = command.Reader();
    ChatData chat;
    // A payload that fails to read is logged and dropped, and no OnMessage is raised.
    if (!ReadChatRecord(reader, chat)) {
        LogError(QStringLiteral("ChatMessage: payload of %1 bytes does not hold the chat line")
                     .arg(command.PayloadSize()));
        return;
    }
    const uint8_t kind = command.Arg8();
    // This stays -1 except for room and action lines that are stored for the current room.
    int32_t roomForEvent = -1;
    TQorMessage *message = nullptr;
    // Uses the server's stamp and takes ParamB as the sender's id; callers check that CurrentRoom
    // is set before calling it.
    const auto store = [&](uint8_t storedKind) {
        return CurrentRoom->AddMessage(chat.From, chat.To, command.Stamp(), command.ParamB(), storedKind, chat.Text);
    };
    switch (kind) {
    // System and broadcast lines are stored as mkSystem, but OnMessage still reports their
    // received kind.
    case mkSystem:
    case mkBroadcast:
        if (CurrentRoom)
            message = store(mkSystem);
        break;
    case mkRoom:
    case mkAction:
        // A room or action line for another room is not stored; it is still reported, with room
        // -1.
        if (CurrentRoom && CurrentRoom->Id() == command.ParamA()) {
            message = store(kind);
            roomForEvent = command.ParamA();
        }
        break;
    case mkPrivate:
    case mkNotice:
        // Only private lines are checked. The automatic answer is sent as a notice, and notices
        // skip this check, so two users who ignore each other do not answer each other's answers.
        if (kind == mkPrivate && IsIgnored(chat.From)) {
            SendChat(mkNotice, QStringLiteral("User %1 choose to ignore you").arg(UserInfo.GetName()), chat.From,
                     CurrentRoomId());
            return;
        }
        if (CurrentRoom)
            message = store(kind);
        // Server senders are not remembered, so "/r" keeps pointing at the last real user.
        if (chat.From != QLatin1String("self") && chat.From != QLatin1String("server") &&
            chat.From != QLatin1String("QOR server"))
            LastPrivateSender = chat.From;
        break;
    default: break; // 5, 6 and unknown kinds are shown, never stored
    }
    if (OnMessage)
        OnMessage(this, kind, roomForEvent, chat.From, chat.Text, message);
}

void TQorClient::HandleWhoisReply(const TQorCommand &command)
{
    PayloadReader reader = command.Reader();
    TUserInfoRecord record;
    if (!reader.read(record)) {
        LogError(QStringLiteral("WhoisReply: payload of %1 bytes holds no user record").arg(command.PayloadSize()));
        return;
    }
    // The record is local, so the pointer is valid only for the length of the callback.
    if (OnUserInfo)
        OnUserInfo(this, &record);
}

void TQorClient::HandleWhereisReply(const TQorCommand &command)
{
    LookupReply reply;
    if (!ReadLookupReply(command.Payload(), command.PayloadSize(), reply)) {
        LogError(QStringLiteral("WhereisReply: payload of %1 bytes holds no complete reply")
                     .arg(command.PayloadSize()));
        return;
    }
    const QString from = QStringLiteral("whereis");
    ShowLocalLine(QStringLiteral("WHEREIS:"), from, mkLocal);
    // When the user is online, reply.Text holds the room name.
    ShowLocalLine(reply.Online ? QStringLiteral("ONLINE: %1 is in room %2.").arg(reply.Name, reply.Text)
                               : QStringLiteral("%1 is not online.").arg(reply.Name),
                  from, mkLocal);
    // The handler receives the raw command so it can read the reply itself.
    if (OnWhereis)
        OnWhereis(this, &command);
}

void TQorClient::HandleIpReply(const TQorCommand &command)
{
    LookupReply reply;
    if (!ReadLookupReply(command.Payload(), command.PayloadSize(), reply)) {
        LogError(QStringLiteral("IpReply: payload of %1 bytes holds no complete reply").arg(command.PayloadSize()));
        return;
    }
    const QString from = QStringLiteral("ip");
    ShowLocalLine(QStringLiteral("REQUEST USER IP:"), from, mkLocal);
    ShowLocalLine(QStringLiteral("user: %1 from ip: %2 now").arg(reply.Name, reply.Text), from, mkLocal);
    if (OnUserIp)
        OnUserIp(this, &command);
}

} // namespace qor
