// The desktop client's globals from start-up to shutdown: the sound manager
// `Sounds`, the user profile `UserProfile` and the engine `QorClient`,
// created in that order before any window and released in the reverse
// order at the end (the engine saves its settings and lists, the profile is
// saved with errors silenced, the sound manager frees everything).
//
// Main thread only; one instance, alive for the whole run.
#pragma once

#include "app/ProgramOptions.h"

#include <QString>

#include <functional>
#include <memory>

namespace qor {

class TQorClient;
class TSounds;
class TUserProfile;

class AudioLibrary;

// What the program is made of; each part left empty is the real one (the
// system's audio, the user's own profile, a message box). Tests fill them.
struct QorProgramParts {
    std::function<std::shared_ptr<AudioLibrary>()> MakeAudio;
    std::function<std::unique_ptr<TUserProfile>()> MakeProfile;
    std::function<void(const QString &text)> ShowError;
};

class QorProgram {
public:
    explicit QorProgram(QorProgramParts parts = {});
    ~QorProgram();
    QorProgram(const QorProgram &) = delete;
    QorProgram &operator=(const QorProgram &) = delete;

    // Creates the globals; on a failure of the profile or the engine the
    // error box has been shown and the result is false: the program ends.
    bool Start(const ProgramOptions &options);

private:
    void ShowError(const QString &text) const;

    QorProgramParts m_parts;
    std::unique_ptr<TSounds> m_sounds;
    std::unique_ptr<TUserProfile> m_profile;
    std::unique_ptr<TQorClient> m_client;
};

} // namespace qor
