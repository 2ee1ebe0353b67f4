// The settings dialog's colour box: a clickable box painted in a chat colour
// and captioned with the colour's name, in black or white, whichever reads.
// GUI thread only.
#pragma once

#include "profile/ProfileFont.h"

#include <QFrame>

namespace qor
{

class SettingsColorBox : public QFrame
{
    Q_OBJECT
  public:
    explicit SettingsColorBox(QWidget *parent = nullptr);

    TColor Color() const { return FColor; }
    // Takes the colour and redraws the box (caption and text colour).
    void SetColor(TColor color);
    QString Caption() const { return FCaption; }
    QColor TextColor() const { return FTextColor; }

    // A standard colour's name ("Black", "Navy", ...) or the numeric form "#RRGGBB".
    static QString ColorName(TColor color);
    // Black when the largest of red, green and blue is above 130, else white.
    static QColor ReadableTextColor(TColor color);

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    TColor FColor = 0;
    QString FCaption;
    QColor FTextColor;
};

} // namespace qor
