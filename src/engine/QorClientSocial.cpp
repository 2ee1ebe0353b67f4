// The social side of chat: the ignore list (kept in "qor.ini"), the buddy
// list (kept in "buddies.ini"), the history of typed lines and the own-user
// values the windows show. Main thread only, except the history list, which
// has its own lock.
#include "engine/QorClient.h"

#include "profile/IniFile.h"
#include "protocol/NameKey.h"

#include <QFileInfo>

namespace qor {
namespace {

const QString kBuddiesFile = QStringLiteral("buddies.ini");
const QString kMainSection = QStringLiteral("MAIN");

// One rule with the server: names that are one user there are one entry here.
QString normalName(const QString &name) { return nameKey(name); }

QStringList splitNames(const QString &value)
{
    QStringList names;
    for (const QString &piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = normalName(piece);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// The key of one user's list. A key ends at its first "=", so a name's "="
// is written as "<", which no user name holds: "a=b" keeps a key of its own
// instead of being read back as "a" and added again at every save.
QString listKey(const QString &prefix, QString userName)
{
    return prefix + userName.replace(QLatin1Char('='), QLatin1Char('<'));
}

QStringList readNameList(const QString &path, const QString &key)
{
    IniFile ini(path);
    if (!ini.load())
        return {};
    return splitNames(ini.readString(kMainSection, key));
}

} // namespace

// Neither list belongs to anybody before a logon ("none") or while the
// engine shows a placeholder name ("<not connected>").
bool TQorClient::SocialListsApply() const
{
    const QString name = UserInfo.GetName();
    return ActiveProfile() && name != QLatin1String("none") && !name.startsWith(QLatin1Char('<'));
}

// --- Ignore list -----------------------------------------------------------------

QString TQorClient::AddIgnore(const QString &name)
{
    const QString n = normalName(name);
    if (IgnoreList.contains(n))
        return QStringLiteral("User %1 already ignored.").arg(n);
    IgnoreList.append(n);
    return QStringLiteral("User %1 is ignored.").arg(n);
}

QString TQorClient::RemoveIgnore(const QString &name)
{
    const QString n = normalName(name);
    if (!IgnoreList.contains(n))
        return QStringLiteral("User %1 not found in ignored list.").arg(n);
    IgnoreList.removeAll(n);
    return QStringLiteral("User %1 is ignored off.").arg(n);
}

bool TQorClient::IsIgnored(const QString &name) const { return IgnoreList.contains(normalName(name)); }

void TQorClient::LoadIgnoreList()
{
    if (!SocialListsApply())
        return;
    TUserProfile *profile = ActiveProfile();
    IgnoreList = readNameList(profile->StoreFolder + TUserProfile::kFileName,
                              listKey(QStringLiteral("ignoredusers_"), UserInfo.GetName()));
}

void TQorClient::SaveIgnoreList()
{
    if (!SocialListsApply() || UserInfo.AccountType == atGuest)
        return;
    TUserProfile *profile = ActiveProfile();
    const QString path = profile->StoreFolder + TUserProfile::kFileName;
    // A settings file starts from the profile's default text, never from this one key.
    if (!QFileInfo::exists(path))
        profile->WriteDefaults(TUserProfile::kFileName);
    IniFile ini(path);
    if (!ini.load()) {
        LogError(QStringLiteral("Ignore list not saved: %1").arg(ini.errorString()));
        return;
    }
    ini.writeString(kMainSection, listKey(QStringLiteral("ignoredusers_"), UserInfo.GetName()), IgnoreList.join(','));
    // "qor.ini" may hold secrets: it stays readable by its owner only.
    if (!ini.save(TUserProfile::kFilePermissions))
        LogError(QStringLiteral("Ignore list not saved: %1").arg(ini.errorString()));
}

// --- Buddy list --------------------------------------------------------------------

QString TQorClient::AddBuddy(const QString &name)
{
    const QString n = normalName(name);
    if (BuddyList.contains(n))
        return QStringLiteral("User %1 is already in buddys list.").arg(n);
    BuddyList.append(n);
    if (const QString error = SaveBuddies(); !error.isEmpty())
        return QStringLiteral("User %1 added to your buddys list for this session only: %2").arg(n, error);
    return QStringLiteral("User %1 successfully added to your buddys list.").arg(n);
}

QString TQorClient::RemoveBuddy(const QString &name)
{
    const QString n = normalName(name);
    if (!BuddyList.contains(n))
        return QStringLiteral("User %1 not found in your buddys list.").arg(n);
    BuddyList.removeAll(n);
    if (const QString error = SaveBuddies(); !error.isEmpty())
        return QStringLiteral("User %1 removed from your buddys list for this session only: %2").arg(n, error);
    return QStringLiteral("User %1 removed from your buddys list.").arg(n);
}

bool TQorClient::IsBuddy(const QString &name) const { return BuddyList.contains(normalName(name)); }

void TQorClient::LoadBuddies(const QString &userName)
{
    const QString name = userName.isEmpty() ? UserInfo.GetName() : userName;
    if (!ActiveProfile() || name == QLatin1String("none") || name.startsWith(QLatin1Char('<')))
        return;
    BuddyList = readNameList(ActiveProfile()->StoreFolder + kBuddiesFile, listKey(QStringLiteral("buddies_"), name));
}

QString TQorClient::SaveBuddies()
{
    if (!SocialListsApply() || UserInfo.AccountType == atGuest || UserInfo.AccountType == 4)
        return {};
    IniFile ini(ActiveProfile()->StoreFolder + kBuddiesFile);
    if (ini.load()) {
        ini.writeString(kMainSection, listKey(QStringLiteral("buddies_"), UserInfo.GetName()), BuddyList.join(','));
        if (ini.save())
            return {};
    }
    const QString error = QStringLiteral("Buddy list not saved: %1").arg(ini.errorString());
    LogError(error);
    return error;
}

// --- History -------------------------------------------------------------------------

void TQorClient::AddHistory(const QString &line)
{
    std::lock_guard lock(m_historyLock);
    m_history.append(line);
    m_historyPosition = int(m_history.size());
}

QString TQorClient::HistoryPrevious()
{
    std::lock_guard lock(m_historyLock);
    if (m_historyPosition <= 0)
        return QString();
    --m_historyPosition;
    return m_history.value(m_historyPosition);
}

QString TQorClient::HistoryNext()
{
    std::lock_guard lock(m_historyLock);
    if (m_historyPosition >= int(m_history.size()) - 1)
        return QString();
    ++m_historyPosition;
    return m_history.value(m_historyPosition);
}

QStringList TQorClient::History() const
{
    std::lock_guard lock(m_historyLock);
    return m_history;
}

// --- Chat view and own user -------------------------------------------------------------

void TQorClient::ClearChat()
{
    if (!CurrentRoom)
        return;
    CurrentRoom->ClearMessages();
    if (OnChatCleared)
        OnChatCleared(this);
}

uint8_t TQorClient::GetAccountType() const { return IsConnected() ? UserInfo.AccountType : 0; }

QString TQorClient::GetRankName() const
{
    return IsConnected() ? UserInfo.RankName : QStringLiteral("<not connected>");
}

QString TQorClient::GetPhotoAddress() const { return IsConnected() ? UserInfo.Info.Photo : QString(); }

} // namespace qor
