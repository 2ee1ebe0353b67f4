// TImagePanel: a picture of the window (the top pictures, the bevels, the
// title strip, the round's picture). Draws its QImage at its natural size
// from the top-left corner, stretched over the whole widget, or scaled to
// fit and centred; a brightness below 100 darkens it towards black. Mouse presses pass through to
// the parent, so pictures that belong to the title area move the window.
// Owned by its parent widget; main thread only.
#pragma once

#include <QImage>
#include <QWidget>

namespace qor
{

class TImagePanel : public QWidget
{
    Q_OBJECT
  public:
    explicit TImagePanel(QWidget *parent = nullptr, bool stretch = false);

    void SetPicture(const QImage &image);
    QImage Picture() const { return FPicture; }
    void SetStretch(bool stretch);
    bool Stretch() const { return FStretch; }
    // Scaled proportionally to fit, centred (takes precedence over stretch).
    void SetFit(bool fit);
    // 0 (black) .. 100 (the picture unchanged).
    void SetBrightness(int brightness);
    int Brightness() const { return FBrightness; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QImage FPicture;
    bool FStretch = false;
    bool FFit = false;
    int FBrightness = 100;
};

} // namespace qor
