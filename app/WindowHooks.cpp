// Where the program connects the logon wizard to the windows it hands over
// to: the single-instance guard it owns, and the main window it creates
// after a logon, which finds its way back through the wizard's operations.
#include "app/WindowHooks.h"

#include "app/ProgramDialogs.h"
#include "ui/FormLogon.h"
#include "ui/FormLogonHooks.h"
#include "ui/FormMain.h"
#include "ui/OneInstance.h"

#include <QPointer>

namespace qor {

bool isSecondCopy(const TFormLogon &wizard)
{
    const auto *guard = qobject_cast<const TOneInstance *>(wizard.InstanceGuard());
    return guard && !guard->IsFirstInstance() && guard->Terminate;
}

void installWindowHooks()
{
    FormLogonHooks &hooks = formLogonHooks();
    hooks.CreateInstanceGuard = [](TFormLogon *wizard) -> QObject * {
        auto *guard = new TOneInstance(wizard);
        try {
            guard->Start();
        } catch (const EOneInstance &e) {
            showErrorBox(e.Message());
        }
        return guard;
    };
    hooks.CreateMainWindow = [](TFormLogon *wizard) -> QWidget * {
        // The engine, profile and sound manager are the program's globals.
        auto *main = new TFormMain();
        const QPointer<TFormLogon> owner(wizard);
        main->RestartWizard = [owner] {
            if (owner)
                owner->RestartWizard();
        };
        main->CloseWizard = [owner] {
            if (owner)
                owner->close();
        };
        main->HideWizard = [owner] {
            if (owner)
                owner->hide();
        };
        main->WizardActive = [] { return WizardActive; };
        main->Resume = &wizard->Resume;
        return main;
    };
}

} // namespace qor
