// TImagePanel: a picture of the window frame (the top pictures, the bevels,
// the title strip). Draws its QImage at its natural size from the top-left
// corner, or stretched over the whole widget. Mouse presses pass through to
// the parent, so pictures that belong to the title area move the window.
// Owned by its parent widget; main thread only.
#pragma once

#include <QImage>
#include <QWidget>

namespace qor {

class TImagePanel : public QWidget {
    Q_OBJECT
public:
    explicit TImagePanel(QWidget *parent = nullptr, bool stretch = false);

    void SetPicture(const QImage &image);
    QImage Picture() const { return FPicture; }
    void SetStretch(bool stretch);
    bool Stretch() const { return FStretch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FPicture;
    bool FStretch = false;
};

} // namespace qor
