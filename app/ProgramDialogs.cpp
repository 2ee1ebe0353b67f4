/*
 * Fills the profile's and engine's callback slots with Qt dialogs. Each question or error becomes
 * a modal box that blocks until it is answered, with the application display name as its caption
 * and its text shown as plain text.
 */
#include "app/ProgramDialogs.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace qor {

void showErrorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    // Plain text, so text holding angle brackets or markup is shown as written instead of being
    // read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void installProfilePrompts(TUserProfile &profile)
{
    profile.Prompts.AskYesNo = [](const QString &text) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                        QMessageBox::Yes | QMessageBox::No);
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Yes;
    };
    profile.Prompts.ChooseFolder = []() -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select folder"));
        // An empty path means the dialog was cancelled, so it is reported as no folder rather than
        // as an empty string.
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    };
}

void installEngineErrorBox(TQorClient &client)
{
    client.ShowErrorBox = [](const QString &text) { showErrorBox(text); };
}

} // namespace qor
