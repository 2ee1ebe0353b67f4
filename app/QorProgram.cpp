#include "app/QorProgram.h"

#include "app/ProgramDialogs.h"
#include "engine/QorClient.h"
#include "engine/QorError.h"
#include "media/Sounds.h"
#include "profile/UserProfile.h"

#include <QDir>

namespace qor {

QorProgram::QorProgram(QorProgramParts parts) : m_parts(std::move(parts)) {}

void QorProgram::ShowError(const QString &text) const
{
    if (m_parts.ShowError)
        m_parts.ShowError(text);
    else
        showErrorBox(text);
}

QorProgram::~QorProgram()
{
    // The engine first: it saves its settings and the social lists into the
    // profile's folder, so the profile must still be there.
    m_client.reset();
    if (m_profile) {
        m_profile->Save(QString::fromLatin1(TUserProfile::kFileName), false);
        UserProfile = nullptr;
        m_profile.reset();
    }
    if (m_sounds) {
        Sounds = nullptr;
        m_sounds.reset();
    }
}

bool QorProgram::Start(const ProgramOptions &options)
{
    m_sounds = std::make_unique<TSounds>(m_parts.MakeAudio ? m_parts.MakeAudio() : AudioLibrary::createSystem());
    Sounds = m_sounds.get();

    const QString fileName = QString::fromLatin1(TUserProfile::kFileName);
    try {
        if (m_parts.MakeProfile) {
            m_profile = m_parts.MakeProfile();
        } else {
            m_profile = std::make_unique<TUserProfile>();
            installProfilePrompts(*m_profile);
        }
        if (!options.storeFolder.isEmpty()) {
            // For this run only; the remembered folder stays as it is.
            QDir().mkpath(options.storeFolder);
            m_profile->StoreFolder = QDir(options.storeFolder).absolutePath() + QLatin1Char('/');
        }
        UserProfile = m_profile.get();
        m_profile->Load(fileName);
    } catch (const std::exception &e) {
        // The file is there but unreadable: writing the defaults over it
        // would lose the user's settings, so it is left as it is.
        const auto *p = dynamic_cast<const ProfileError *>(&e);
        ShowError(p ? p->Message() : QString::fromLocal8Bit(e.what()));
        UserProfile = nullptr;
        m_profile.reset();
        return false;
    }
    m_profile->Save(fileName, true);

    try {
        m_client = std::make_unique<TQorClient>();
        if (m_parts.ShowError)
            m_client->ShowErrorBox = m_parts.ShowError;
        else
            installEngineErrorBox(*m_client);
        QorClient = m_client.get();
        m_client->LoadSettings();
        if (!options.webHost.isEmpty())
            m_client->WebHost = options.webHost;
    } catch (const std::exception &e) {
        const auto *q = dynamic_cast<const QorError *>(&e);
        ShowError(q ? q->message() : QString::fromLocal8Bit(e.what()));
        QorClient = nullptr;
        m_client.reset();
        return false;
    }
    return true;
}

} // namespace qor
