// TFocusFrame: a two-pixel frame around one control (the chat input line,
// the rooms list, the caption editor), dark blue while the control has the
// focus and the content colour otherwise. The window's heartbeat and the
// focus changes repaint it. Owned by its parent; main thread only.
#pragma once

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace qor
{

class TFocusFrame : public QWidget
{
    Q_OBJECT
  public:
    explicit TFocusFrame(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(0);
    }

    void SetControl(QWidget *control)
    {
        FControl = control;
        layout()->addWidget(control);
    }
    QWidget *Control() const { return FControl; }
    void SetIdleColor(const QColor &color)
    {
        FIdle = color;
        update();
    }
    bool Focused() const { return FControl && FControl->hasFocus(); }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor color = Focused() ? QColor(0x00, 0x38, 0x73) : FIdle;
        p.setPen(color);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

  private:
    QPointer<QWidget> FControl;
    QColor FIdle{0xEE, 0xED, 0xED};
};

} // namespace qor
