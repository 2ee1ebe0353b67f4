// A push button that shows one QAction at a time, the way the wizard's
// buttons change their action between steps (Continue/Retry, Cancel/Next):
// it takes the action's text and enabled state, follows later changes of
// both, and triggers the action when clicked, also by Enter while it has
// the focus (the wizard is no dialog, where Qt would do that itself).
// Main thread only.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

class QAction;

namespace qor {

class TFormLogonActionButton : public QPushButton {
    Q_OBJECT
public:
    explicit TFormLogonActionButton(QWidget *parent = nullptr);

    void setAction(QAction *action);
    QAction *action() const { return m_action; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow();

    QPointer<QAction> m_action;
    QMetaObject::Connection m_changed;
};

} // namespace qor
