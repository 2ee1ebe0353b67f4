// The new-version page's animation: a mouse pointer (Image2) walks over a
// browser picture to the download button, again and again, and each pass
// ends with a picture of its own (the click, the download, the package).
//
// The thread only counts steps and waits; every move, show and repaint is
// handed to the GUI thread through the panel's event queue, so no widget is
// touched off the main thread. Owned by the wizard, which stops it (Stop
// and wait) before its widgets go.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <vector>

class QLabel;
class QWidget;

namespace qor {

class TFormLogonAnimation : public QThread {
    Q_OBJECT
public:
    struct Pictures {
        QWidget *panel = nullptr; // Panel1
        QWidget *page = nullptr;  // tsNeedUpdate
        QLabel *pointer = nullptr; // Image2
        QLabel *first = nullptr;   // Image1, after the first pass
        QLabel *second = nullptr;  // Image6, after the second pass
        QLabel *later = nullptr;   // Image5, after every later pass
        QLabel *hiddenAtStart[3] = {};
    };
    explicit TFormLogonAnimation(const Pictures &pictures, QObject *parent = nullptr);
    ~TFormLogonAnimation() override;

    // The pointer's places in one pass, as (left, top) points.
    static std::vector<QPoint> PassPath();
    // Where a pass ends (left, top): pass 1, 2, then every later one.
    static QPoint PassEnd(int pass);
    // The left position at which the whole page is repainted too.
    static constexpr int kRefreshLeft = 92;

    // Delays; the defaults are the page's own, tests shorten them.
    int StepMs = 70;
    int PauseMs = 800;

    void Stop();
    int PassesDone() const { return m_passes.load(); }

protected:
    void run() override;

private:
    void Post(std::function<void()> change);
    bool Wait(int ms); // false once stopped

    Pictures m_pictures;
    QPointer<QWidget> m_panel;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passes{0};
};

} // namespace qor
