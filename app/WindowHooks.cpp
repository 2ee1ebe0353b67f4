// Where the program connects the logon wizard to the windows it hands over
// to: the single-instance guard, and the main window (until the main window
// is joined here the program runs with a small logged-on window of its own).
#include "app/WindowHooks.h"

#include "app/ProgramDialogs.h"

#include "engine/QorClient.h"
#include "ui/FormLogon.h"
#include "ui/FormLogonHooks.h"
#include "ui/OneInstance.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qor {

namespace {

// A plain window that shows who is logged on and offers the two ways out a
// main window has: back to the logon wizard, or quit.
class LoggedOnWindow : public QWidget {
public:
    explicit LoggedOnWindow(TFormLogon *wizard) : FWizard(wizard)
    {
        setWindowTitle(QStringLiteral("QOR - Snapquill"));
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        auto *back = new QPushButton(QStringLiteral("&Back"), this);
        auto *quit = new QPushButton(QStringLiteral("E&xit"), this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(back);
        layout->addWidget(quit);
        connect(back, &QPushButton::clicked, this, [this] {
            FBackToWizard = true;
            close();
        });
        connect(quit, &QPushButton::clicked, this, [this] { close(); });
        resize(320, 140);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        label->setText(QStringLiteral("Logged on as %1.")
                           .arg(QorClient ? QorClient->GetUserName() : QStringLiteral("<not connected>")));
        if (QorClient)
            QorClient->OnDisconnected = [this](TQorClient *) {
                // Back to the wizard unless it has taken over already; after
                // the engine's event has returned.
                if (!WizardActive) {
                    FBackToWizard = true;
                    QTimer::singleShot(0, this, [this] { close(); });
                }
            };
    }

    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        if (QorClient)
            QorClient->OnDisconnected = nullptr;
        if (!FWizard)
            return;
        if (FBackToWizard) {
            FBackToWizard = false;
            if (QorClient)
                QorClient->Disconnect();
            FWizard->RestartWizard();
        } else {
            FWizard->close();
        }
    }

private:
    QLabel *label = nullptr;
    QPointer<TFormLogon> FWizard;
    bool FBackToWizard = false;
};

} // namespace

bool isSecondCopy(const TFormLogon &wizard)
{
    const auto *guard = qobject_cast<const TOneInstance *>(wizard.InstanceGuard());
    return guard && !guard->IsFirstInstance() && guard->Terminate;
}

void installWindowHooks()
{
    FormLogonHooks &hooks = formLogonHooks();
    hooks.CreateMainWindow = [](TFormLogon *wizard) -> QWidget * { return new LoggedOnWindow(wizard); };
    hooks.CreateInstanceGuard = [](TFormLogon *wizard) -> QObject * {
        auto *guard = new TOneInstance(wizard);
        try {
            guard->Start();
        } catch (const EOneInstance &e) {
            showErrorBox(e.Message());
        }
        return guard;
    };
}

} // namespace qor
