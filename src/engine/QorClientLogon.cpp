// Server discovery (the hosts list), logon and logout, and the LogonReply
// handler. Main thread only: the waits loop in short sleeps raising OnWork,
// whose handler lets the dispatch tick run.
#include "engine/QorClient.h"

#include "engine/HostsList.h"
#include "engine/QorError.h"
#include "engine/QorGetHttpThread.h"
#include "protocol/LogonPayload.h"
#include "protocol/LogonReply.h"

#include <cmath>

namespace qor {

QString TQorClient::WebBaseUrl() const
{
    QString base = WebHost.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    // A web host written with its scheme keeps it (https keeps the upload's
    // password off the wire in the clear); a bare host is plain http.
    if (base.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return base;
    return QStringLiteral("http://") + base;
}

QString TQorClient::EncodeSpaces(const QString &url)
{
    QString out = url;
    return out.replace(u' ', QLatin1String("%20"));
}

double TQorClient::RoundVersion(double x)
{
    const double scaled = x * 1000.0;
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    double rounded;
    // A decimal half (1.2345) is rarely exact in binary: treat a fraction
    // within rounding noise of .5 as the half it was written as.
    if (std::fabs(fraction - 0.5) < 1e-6)
        rounded = std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
    else
        rounded = std::round(scaled);
    return rounded / 1000.0;
}

bool TQorClient::ResolveServer()
{
    const QString url = WebBaseUrl() + QStringLiteral("/qor/hostsa.txt");
    const QString eurl = EncodeSpaces(url);
    Host.clear();
    // A StopReader during this wait cancels it (the wizard's Exit); one
    // before it, or a lost connection's stop, does not.
    m_cancelRequested = false;
    TQorGetHttpThread *download = nullptr;
    try {
        download = LoadUrl(eurl, false, 1, kMaxHostsListBytes);
        do {
            m_clock->sleepMs(10);
            Work();
            if (m_cancelRequested) {
                ReleaseDownload(download);
                throw QorError(QStringLiteral("User cancel"));
            }
        } while (!DownloadDone(download));
        const QString error = DownloadError(download);
        if (!error.isEmpty())
            throw QorError(error);
        const QByteArray bytes = DownloadResult(download).value_or(QByteArray());
        const THostsList list = ParseHostsList(bytes);
        if (list.HasLines) {
            Host = list.Host;
            Port = list.Port;
        }
        if (list.ClientVersion)
            ClientVersion = *list.ClientVersion;
        if (list.ServerVersion)
            ServerVersion = *list.ServerVersion;
        ReleaseDownload(download);
        return list.HasLines;
    } catch (const QorError &e) {
        if (e.message() == QLatin1String("User cancel"))
            throw;
        FailResolve(download, url, eurl, e.message());
    } catch (const std::exception &e) {
        FailResolve(download, url, eurl, QString::fromStdString(e.what()));
    }
}

void TQorClient::FailResolve(TQorGetHttpThread *download, const QString &url, const QString &eurl,
                             const QString &error)
{
    if (download)
        ReleaseDownload(download);
    Host.clear();
    throw QorError(QStringLiteral("Error during reception server hostname\r"
                                  "url: \"%1\"\r"
                                  "eurl: \"%2\"\r"
                                  "error msg: %3\r"
                                  "maybe used incorrect proxy settings?")
                       .arg(url, eurl, error));
}

void TQorClient::CheckWait() const
{
    if (StopRequested()) {
        // A lost connection stops the reader too; it is no cancel of the user's.
        if (!IsConnected())
            throw QorError(DisconnectReason());
        throw QorError(QStringLiteral("User cancel"));
    }
    const QString error = LastError();
    if (!error.isEmpty())
        throw QorError(error);
}

void TQorClient::Logon(const QString &userName, const QString &password, uint8_t accountType)
{
    if (!IsConnected())
        return;
    SaveIgnoreList();
    if (LoggedOn)
        Logout();
    m_clock->sleepMs(Timings.RequestPauseMs);
    m_inbound.Clear();
    m_outbound.Clear();

    TQorCommandHeader header = MakeHeader(ClientCode::Logon);
    header.PayloadLength = sizeof(TLogonRecord);
    const TLogonRecord record = MakeLogonRecord(accountType, userName, password);
    Enqueue(BuildCommand(header, &record));

    const int64_t start = m_clock->nowMs();
    while (!LoggedOn) {
        m_clock->sleepMs(10);
        Work();
        if (LoggedOn)
            break;
        CheckWait();
        if (m_clock->nowMs() - start >= Timings.LogonWaitMs)
            throw QorError(QStringLiteral("Logon reply timeout"));
    }
    // The lists of the user who is now logged on.
    LoadIgnoreList();
    LoadBuddies();
}

void TQorClient::Logout()
{
    if (!IsConnected() || !LoggedOn)
        return;
    SaveIgnoreList();
    m_clock->sleepMs(Timings.RequestPauseMs);

    std::unique_ptr<TQorCommand> command = BuildCommand(MakeHeader(ClientCode::Logout));
    const double stamp = command->Stamp();
    Enqueue(std::move(command));

    const int64_t start = m_clock->nowMs();
    while (!WasConfirmed(stamp)) {
        m_clock->sleepMs(50);
        Work();
        if (WasConfirmed(stamp))
            break;
        CheckWait();
        if (m_clock->nowMs() - start > Timings.LogonWaitMs)
            throw QorError(QStringLiteral("Logout reply timeout"));
    }
    LoggedOn = false;
}

void TQorClient::HandleLogonReply(const TQorCommand &command)
{
    // Checked whole before anything changes: a short or overrunning payload
    // logs on nobody.
    LogonReplyData reply;
    if (!ReadLogonReply(command, reply)) {
        LogError(QStringLiteral("LogonReply: payload of %1 bytes is shorter than its records")
                     .arg(command.PayloadSize()));
        return;
    }
    LoggedOn = true;
    UserInfo.LoadBrief(command);
    ServerTimeBias = reply.Fixed.ServerTimeBias;
    LogonValue1 = reply.Fixed.Kept1;
    LogonValue2 = reply.Fixed.Kept2;
    LogonValue3 = reply.Fixed.Kept3;
    LogonText = reply.KeptText;
    StaffMessage = reply.StaffMessage;
    if (OnLogon)
        OnLogon(this);
    FirstLogon = false;
}

} // namespace qor
