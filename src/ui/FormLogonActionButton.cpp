#include "ui/FormLogonActionButton.h"

#include <QAction>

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
    disconnect(m_changed);
    m_action = action;
    if (action)
        m_changed = connect(action, &QAction::changed, this, &TFormLogonActionButton::follow);
    follow();
}

void TFormLogonActionButton::follow()
{
    if (!m_action)
        return;
    setText(m_action->text());
    setEnabled(m_action->isEnabled());
}

} // namespace qor
