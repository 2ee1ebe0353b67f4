// TImageButton: a button drawn entirely from pictures, the way the main
// window's skins describe it: an inactive picture at rest, an active one
// while the mouse is over it (the hover highlight), a pushed one while it is
// held down, a disabled one when it cannot be used, and a mask whose dark
// pixels are the button's shape (light pixels stay see-through and do not
// take clicks). A missing picture falls back to the inactive one.
//
// It can follow a QAction (enabled, visible, tool tip; a click triggers it).
// It takes the focus from the keyboard only (Tab), shows it with a dotted
// frame, and Enter or Space press it.
// Owned by its parent widget; main thread only.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

#include <array>

class QAction;

namespace qor
{

class TImageButton : public QAbstractButton
{
    Q_OBJECT
  public:
    enum Picture { Active = 0, Inactive, Pushed, Mask, Disabled, PictureCount };

    explicit TImageButton(QWidget *parent = nullptr);

    void SetPicture(Picture which, const QImage &image);
    QImage GetPicture(Picture which) const { return FPictures[which]; }
    // The picture that paintEvent draws now (before the mask is applied).
    Picture ShownPicture() const;
    bool IsHovered() const { return FHovered; }

    // Follows the action from now on; null detaches.
    void SetAction(QAction *action);
    QAction *Action() const { return FAction; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    void syncFromAction();
    // The picture with the mask's light pixels made transparent.
    QImage masked(const QImage &image) const;

    std::array<QImage, PictureCount> FPictures;
    QPointer<QAction> FAction;
    QMetaObject::Connection FActionChanged;
    bool FHovered = false;
};

} // namespace qor
