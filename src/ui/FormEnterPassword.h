// TFormEnterPassword: the modal prompt for the user's current password,
// shown by the user info dialog before it submits a profile change. The
// field is emptied every time the prompt is shown and its text is never
// shown, logged or kept after the prompt is freed.
//
// Owns its controls; GUI thread only.
#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor
{

class TFormEnterPassword : public QDialog
{
    Q_OBJECT
  public:
    explicit TFormEnterPassword(QWidget *parent = nullptr);
    ~TFormEnterPassword() override;

    // The text typed in the field.
    QString Password() const;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    QLabel *lPassword;
    QLineEdit *ePassword;
    QPushButton *btOK;
    QAction *aOK;
    QAction *aCancel;
};

} // namespace qor
