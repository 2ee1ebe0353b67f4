// Small helpers the main window's panels share for colours and fonts.
// Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace qor::ui
{

// Background (and, when valid, text) colour of a widget, through its palette.
inline void setColors(QWidget *w, const QColor &background, const QColor &text = QColor())
{
    QPalette pal = w->palette();
    if (background.isValid()) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            pal.setColor(role, background);
        w->setAutoFillBackground(true);
    }
    if (text.isValid())
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, text);
    w->setPalette(pal);
}

inline void setTextColor(QWidget *w, const QColor &text)
{
    setColors(w, QColor(), text);
}

// "Arial" at a pixel size, as the window's design gives its fonts.
inline QFont arialPx(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

inline const QColor kFocusColor(0x00, 0x38, 0x73);

} // namespace qor::ui
