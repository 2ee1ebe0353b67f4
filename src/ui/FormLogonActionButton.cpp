/*
 * Shows one QAction on a push button: setAction ties the action's changed signal to follow, which
 * copies the action's text and enabled state, and a click, or Enter or Return with no modifier,
 * triggers the action only while it is enabled.
 */
#include "ui/FormLogonActionButton.h"

#include <QAction>
#include <QKeyEvent>

namespace qor {

TFormLogonActionButton::TFormLogonActionButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action && m_action->isEnabled())
            m_action->trigger();
    });
}

void TFormLogonActionButton::setAction(QAction *action)
{
    // Drops the link to the previous action, so its later changes no longer reach this button.
    disconnect(m_changed);
    m_action = action;
    if (action)
        m_changed = connect(action, &QAction::changed, this, &TFormLogonActionButton::follow);
    follow();
}

void TFormLogonActionButton::keyPressEvent(QKeyEvent *event)
{
    // Keys with modifiers, and all other keys, keep QPushButton's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (isEnabled())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TFormLogonActionButton::follow()
{
    if (!m_action)
        return;
    setText(m_action->text());
    setEnabled(m_action->isEnabled());
}

} // namespace qor
