#include "ui/widgets/ImageButton.h"

#include <QAction>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

namespace qor
{

namespace
{

// A mask pixel counts as part of the button when it is darker than mid-grey.
bool maskHolds(const QImage &mask, const QPoint &p)
{
    if (mask.isNull() || !mask.rect().contains(p))
        return true;
    return qGray(mask.pixel(p)) < 128;
}

// "E&xit" as "Exit"; "&&" stands for one "&".
QString withoutMnemonic(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    return plain;
}

} // namespace

TImageButton::TImageButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus); // a click leaves the focus where the user typed
    setCursor(Qt::PointingHandCursor);
}

void TImageButton::SetPicture(Picture which, const QImage &image)
{
    FPictures[which] = image;
    update();
}

TImageButton::Picture TImageButton::ShownPicture() const
{
    const auto have = [this](Picture p) { return !FPictures[p].isNull(); };
    if (!isEnabled())
        return have(Disabled) ? Disabled : Inactive;
    if (isDown() && have(Pushed))
        return Pushed;
    if ((FHovered || isDown()) && have(Active))
        return Active;
    return Inactive;
}

QImage TImageButton::masked(const QImage &image) const
{
    const QImage &mask = FPictures[Mask];
    if (mask.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // A mask of another pixel density (a 1x mask for a 2x picture) is
    // brought to the picture's pixels.
    QImage m = mask.convertToFormat(QImage::Format_RGB32);
    if (m.size() != out.size())
        m = m.scaled(out.size());
    for (int y = 0; y < out.height() && y < m.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *maskLine = reinterpret_cast<const QRgb *>(m.constScanLine(y));
        for (int x = 0; x < out.width() && x < m.width(); ++x)
            if (qGray(maskLine[x]) >= 128)
                line[x] = 0;
    }
    return out;
}

void TImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Picture shown = ShownPicture();
    const QImage &picture = FPictures[shown];
    if (picture.isNull())
        return;
    // Without a disabled picture of its own a disabled button fades.
    if (!isEnabled() && shown != Disabled)
        painter.setOpacity(0.45);
    painter.drawImage(rect(), masked(picture));
    painter.setOpacity(1.0);
    // Without an active picture of its own the hover still shows.
    if (FHovered && isEnabled() && shown == Inactive && FPictures[Active].isNull())
        painter.fillRect(rect(), QColor(255, 255, 255, 60));
    if (hasFocus()) {
        // Dark and light dashes: visible on every skin.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TImageButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TImageButton::focusInEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusInEvent(event);
}

void TImageButton::focusOutEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

void TImageButton::enterEvent(QEnterEvent *event)
{
    FHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TImageButton::leaveEvent(QEvent *event)
{
    FHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool TImageButton::hitButton(const QPoint &pos) const
{
    if (!rect().contains(pos))
        return false;
    const QImage &mask = FPictures[Mask];
    if (mask.isNull() || mask.size() == size())
        return maskHolds(mask, pos);
    // A picture of another size is stretched over the button.
    return maskHolds(
        mask, QPoint(pos.x() * mask.width() / qMax(1, width()), pos.y() * mask.height() / qMax(1, height())));
}

void TImageButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

QSize TImageButton::sizeHint() const
{
    const QImage &picture = FPictures[Inactive];
    return picture.isNull() ? QSize(24, 24) : picture.size();
}

void TImageButton::SetAction(QAction *action)
{
    if (FAction) {
        disconnect(FActionChanged);
        disconnect(this, &QAbstractButton::clicked, FAction, nullptr);
    }
    FAction = action;
    if (!action)
        return;
    FActionChanged = connect(action, &QAction::changed, this, &TImageButton::syncFromAction);
    connect(this, &QAbstractButton::clicked, action, [action] { action->trigger(); });
    syncFromAction();
}

void TImageButton::syncFromAction()
{
    if (!FAction)
        return;
    setEnabled(FAction->isEnabled());
    if (!FAction->toolTip().isEmpty() && toolTip().isEmpty())
        setToolTip(FAction->toolTip());
    // The action keeps its mnemonic ("E&xit" is Alt+X): a button owning the
    // same one would make the key ambiguous, and Qt would fire neither.
    setText(withoutMnemonic(FAction->text()));
}

} // namespace qor
