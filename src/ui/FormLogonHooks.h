// The wizard's calls into windows that live in other files: the main window
// it hands over to after a logon and the single-instance guard it owns. The
// program fills these in at start-up (tests with windows of their own);
// left empty, the wizard shows no main window and runs without a guard.
//
// Main thread only.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace qor {

class TFormLogon;

struct FormLogonHooks {
    // Creates the main window after the first successful logon. The wizard
    // owns the result (a top-level window) and deletes it when it is
    // destroyed. The creator gives the main window its way back: when it
    // closes towards the wizard it calls wizard->RestartWizard().
    std::function<QWidget *(TFormLogon *wizard)> CreateMainWindow;
    // Creates the single-instance guard with the wizard as its owner (Qt
    // parent). A second copy of the program ends inside this call.
    std::function<QObject *(TFormLogon *wizard)> CreateInstanceGuard;
};

// The hooks every new wizard uses.
FormLogonHooks &formLogonHooks();

} // namespace qor
