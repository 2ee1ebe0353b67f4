// TActionButton: a push button that stands for one QAction at a time, as the
// caption editor's send button does ("Send caption" / "Retract caption").
// Giving it an action shows the action's caption and follows its enabled
// state; the button's own visibility stays the caller's. Main thread only.
#pragma once

#include <QAction>
#include <QPointer>
#include <QPushButton>

namespace qor
{

class TActionButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit TActionButton(QWidget *parent = nullptr) : QPushButton(parent)
    {
        connect(this, &QPushButton::clicked, this, [this] {
            if (FAction && FAction->isEnabled())
                FAction->trigger();
        });
    }

    void SetAction(QAction *action)
    {
        if (FAction)
            disconnect(FAction, &QAction::changed, this, nullptr);
        FAction = action;
        if (action) {
            connect(action, &QAction::changed, this, [this] { sync(); });
            sync();
        }
    }
    QAction *Action() const { return FAction; }

  private:
    void sync()
    {
        setText(FAction->text());
        setToolTip(FAction->toolTip());
        setEnabled(FAction->isEnabled());
    }

    QPointer<QAction> FAction;
};

} // namespace qor
