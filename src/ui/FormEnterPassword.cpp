/*
 * A modal prompt for the current password, built from a label and a masked line edit inside a
 * sunken frame, with a Submit button. Return triggers aOK, which accepts, and Esc triggers
 * aCancel, which rejects. The caller reads the typed text through Password after exec. The field
 * is emptied each time the prompt is shown and again when it is destroyed.
 */
#include "ui/FormEnterPassword.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor
{

TFormEnterPassword::TFormEnterPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEnterPassword"));
    setWindowTitle(QStringLiteral("FormEnterPassword"));
    // Together with the fixed-size layout constraint below, this keeps the prompt from being
    // resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);

    lPassword = new QLabel(QStringLiteral("Enter current password:"), bevel);
    lPassword->setObjectName(QStringLiteral("lPassword"));
    ePassword = new QLineEdit(bevel);
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    ePassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    ePassword->setMinimumWidth(220);
    lPassword->setBuddy(ePassword);

    auto *inner = new QVBoxLayout(bevel);
    inner->addWidget(lPassword);
    inner->addWidget(ePassword);

    aOK = new QAction(QStringLiteral("Submit"), this);
    aOK->setObjectName(QStringLiteral("aOK"));
    aOK->setShortcut(QKeySequence(Qt::Key_Return));
    connect(aOK, &QAction::triggered, this, &QDialog::accept);
    aCancel = new QAction(QStringLiteral("Cancel"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    aCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(aCancel, &QAction::triggered, this, &QDialog::reject);
    // Enter reaches the default button and Esc the dialog's own reject.

    btOK = new QPushButton(QStringLiteral("Submit"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    // As the default button, it is pressed when Enter is hit while the line edit has focus.
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, aOK, &QAction::trigger);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    // The dialog's size is locked to the layout's size hint; the minimum width of 220 for the
    // field sets its breadth.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFormEnterPassword::~TFormEnterPassword()
{
    // Leave nothing of the password in the widget once the prompt goes.
    ePassword->clear();
}

// Reads the field as it is at the moment of the call, so it has to be called after exec returns
// and before the dialog is destroyed or shown again.
QString TFormEnterPassword::Password() const
{
    return ePassword->text();
}

void TFormEnterPassword::showEvent(QShowEvent *event)
{
    // Clearing on every show means a reused prompt never shows what was typed last time. The focus
    // lets the user type at once.
    ePassword->clear();
    ePassword->setFocus();
    QDialog::showEvent(event);
}

} // namespace qor
