// The message boxes and the folder dialog behind the questions and errors
// of the profile and the engine, which must not show windows themselves.
// Main thread only.
#pragma once

#include <QString>

namespace qor {

class TQorClient;
class TUserProfile;

// An error box with an OK button.
void showErrorBox(const QString &text);
// Yes/No confirmation and folder selection for the profile.
void installProfilePrompts(TUserProfile &profile);
// The engine's error box (settings it cannot write at the end).
void installEngineErrorBox(TQorClient &client);

} // namespace qor
