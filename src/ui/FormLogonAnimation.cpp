/*
 * Drives the pointer animation from a worker thread that only sleeps and posts work to the GUI
 * thread. run hides the start pictures once. For each pass it posts every point of PassPath with
 * StepMs between them, then posts the pass's end point and picture, records the pass and sleeps
 * PauseMs. Stop sets a flag that Wait reads every 10 ms, so the destructor's Stop and wait end the
 * thread within about one slice.
 */
#include "ui/FormLogonAnimation.h"

#include <QLabel>
#include <QMetaObject>

#include <chrono>

namespace qor {

TFormLogonAnimation::TFormLogonAnimation(const Pictures &pictures, QObject *parent)
    : QThread(parent), m_pictures(pictures), m_panel(pictures.panel)
{
}

TFormLogonAnimation::~TFormLogonAnimation()
{
    Stop();
    wait();
}

// Worked through: 7 points go up from (20, 62) to (44, 38), 59 run along the bar from 48 to 280,
// and 5 go down from (284, 42) to (300, 58), 71 in all.
std::vector<QPoint> TFormLogonAnimation::PassPath()
{
    std::vector<QPoint> path;
    // Up and to the right onto the address bar.
    for (int top = 62, left = 20; top >= 38; top -= 4, left += 4)
        path.emplace_back(left, top);
    // Along the address bar.
    for (int left = 44 + 4; left <= 280; left += 4)
        path.emplace_back(left, 38);
    // Down to the download button.
    for (int top = 38 + 4, left = 280 + 4; top <= 58; top += 4, left += 4)
        path.emplace_back(left, top);
    return path;
}

QPoint TFormLogonAnimation::PassEnd(int pass)
{
    if (pass == 1)
        return {304, 62};
    if (pass == 2)
        return {302, 60};
    return {300, 224};
}

void TFormLogonAnimation::Stop() { m_stop = true; }

void TFormLogonAnimation::Post(std::function<void()> change)
{
    // Queued on the panel: dropped unread when the panel is already gone.
    if (m_panel)
        QMetaObject::invokeMethod(m_panel.data(), std::move(change), Qt::QueuedConnection);
}

bool TFormLogonAnimation::Wait(int ms)
{
    // Small slices, so stopping never waits for a whole pause.
    for (int waited = 0; waited < ms && !m_stop; waited += 10)
        QThread::msleep(std::min(10, ms - waited));
    return !m_stop;
}

void TFormLogonAnimation::run()
{
    // The posted lambdas capture this copy, so they carry their own pointers instead of reading
    // this object's members.
    const Pictures pics = m_pictures;
    Post([pics] {
        pics.panel->setAttribute(Qt::WA_OpaquePaintEvent, false);
        for (QLabel *label : pics.hiddenAtStart)
            if (label)
                label->hide();
    });
    const std::vector<QPoint> path = PassPath();
    for (int pass = 1; !m_stop; ++pass) {
        for (const QPoint &at : path) {
            Post([pics, at] {
                pics.pointer->move(at);
                pics.panel->repaint();
                if (at.x() == kRefreshLeft)
                    pics.page->update();
            });
            if (!Wait(StepMs))
                return;
        }
        QLabel *shown = pass == 1 ? pics.first : pass == 2 ? pics.second : pics.later;
        const QPoint end = PassEnd(pass);
        Post([pics, shown, end] {
            pics.pointer->move(end);
            if (shown) {
                shown->show();
                pics.pointer->raise();
            }
            pics.page->repaint();
        });
        m_passes = pass;
        if (!Wait(PauseMs))
            return;
    }
}

} // namespace qor
