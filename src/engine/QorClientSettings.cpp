// The engine's connection settings in "qor.ini": the TCP timeouts (read
// only), the proxy values (read and written back) and the web server's
// host, and the copy of the proxy values into an HTTP client.
// Main thread only.
#include "engine/QorClient.h"

#include "engine/QorError.h"
#include "profile/IniFile.h"
#include "profile/UserProfile.h"

#include <QFileInfo>

namespace qor {

QString TQorClient::SettingsPath() const
{
    TUserProfile *profile = ActiveProfile();
    // Without an active profile the path is empty; LoadSettings and SaveSettings both throw before
    // they use it.
    return profile ? profile->StoreFolder + QLatin1String(TUserProfile::kFileName) : QString();
}

void TQorClient::LoadSettings()
{
    TUserProfile *profile = ActiveProfile();
    if (!profile)
        throw QorError(QStringLiteral("No user profile to read the settings from"));
    // The defaults are written only when the file is missing; an existing file is never reset.
    if (!QFileInfo::exists(SettingsPath()))
        profile->WriteDefaults(QLatin1String(TUserProfile::kFileName));
    // WriteDefaults may have moved the store folder.
    IniFile ini(SettingsPath());
    // Load failures throw QorError to the caller; only SaveSettings catches its own errors.
    if (!ini.load())
        throw QorError(QStringLiteral("Error while reading %1 with message: %2").arg(ini.path(), ini.errorString()));

    // These two values are read here but never written back; they fall back to -1 and 0 when the
    // keys are absent.
    ReadTimeout = ini.readInteger("TCP_PARAMS", "read_timeout", -1);
    ConnectTimeout = ini.readInteger("TCP_PARAMS", "connect_timeout", 0);

    UseProxy = ini.readBool("PROXY_PARAMS", "use_proxy", false);
    ProxyServer = ini.readString("PROXY_PARAMS", "proxy_server");
    // The port falls back to 3128 when the key is missing.
    ProxyPort = ini.readInteger("PROXY_PARAMS", "proxy_port", 3128);
    ProxyUsername = ini.readString("PROXY_PARAMS", "proxy_username");
    // The keyring keeps the password when one answered at the last save;
    // the file holds it only when none did.
    ProxyPassword =
        profile->ReadSecret(QLatin1String(kProxyPasswordKey), ini.readString("PROXY_PARAMS", "proxy_password"));

    // A blank or whitespace-only host in the profile keeps the engine's current WebHost.
    if (!profile->WebHost.trimmed().isEmpty())
        WebHost = profile->WebHost.trimmed();
    // The flag is set only after every value has been read, so a throw leaves it unchanged.
    m_settingsLoaded = true;
}

void TQorClient::SaveSettings()
{
    try {
        TUserProfile *profile = ActiveProfile();
        if (!profile)
            throw QorError(QStringLiteral("No user profile to write the settings to"));
        IniFile ini(SettingsPath());
        if (!ini.load())
            throw QorError(
                QStringLiteral("Error while reading %1 with message: %2").arg(ini.path(), ini.errorString()));
        // The file gets StoreSecret's result rather than ProxyPassword itself, which matches how
        // LoadSettings reads it back through ReadSecret.
        const QString filePassword = profile->StoreSecret(QLatin1String(kProxyPasswordKey), ProxyPassword);
        ini.writeBool("proxy_params", "use_proxy", UseProxy);
        ini.writeString("proxy_params", "proxy_server", ProxyServer);
        ini.writeInteger("proxy_params", "proxy_port", ProxyPort);
        ini.writeString("proxy_params", "proxy_username", ProxyUsername);
        ini.writeString("proxy_params", "proxy_password", filePassword);
        // The profile's file permissions apply because this file can hold the proxy password.
        if (!ini.save(TUserProfile::kFilePermissions))
            throw QorError(
                QStringLiteral("Error while writing %1 with message: %2").arg(ini.path(), ini.errorString()));
    } catch (const std::exception &e) {
        // Failures are reported rather than thrown: the text is logged and, when a handler is set,
        // shown.
        const QString text = QString::fromStdString(e.what());
        LogError(text);
        if (ShowErrorBox)
            ShowErrorBox(text);
    }
}

void TQorClient::ApplyProxy(HttpClient &http) const
{
    if (UseProxy) {
        http.ProxyServer = ProxyServer;
        http.ProxyPort = ProxyPort;
        http.ProxyUsername = ProxyUsername;
        http.ProxyPassword = ProxyPassword;
        // Basic authentication is used only when both the name and the password are non-blank.
        http.BasicAuthentication = !ProxyUsername.trimmed().isEmpty() && !ProxyPassword.trimmed().isEmpty();
    } else {
        // Turning the proxy off clears every proxy value, so an HttpClient that is reused keeps
        // none from an earlier call.
        http.ProxyServer.clear();
        http.ProxyPort = 0;
        http.BasicAuthentication = false;
        http.ProxyUsername.clear();
        http.ProxyPassword.clear();
    }
    // The timings are copied whether or not a proxy is used.
    http.StallTimeoutMs = Timings.HttpStallMs;
    http.DeadlineMs = Timings.HttpDeadlineMs;
}

} // namespace qor
