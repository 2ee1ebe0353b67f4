// TFormMain: the captions grid of the voting and results pages, its drawing
// and voting with the mouse.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormMainStyle.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace qor
{

using namespace ui;

namespace
{

constexpr int kCaptionRole = Qt::UserRole; // the caption's index: the cell holds a caption
constexpr int kMinRowHeight = 18;

QFont captionFont(const QFont &gridFont, int points)
{
    QFont font = gridFont;
    font.setPointSize(points);
    return font;
}

} // namespace

// Paints the grid's cells: hover, the marked row's caption in white until the
// vote is confirmed and in the winner colour after, author names smaller.
class CaptionsDelegate : public QStyledItemDelegate
{
  public:
    explicit CaptionsDelegate(TFormMain *form) : QStyledItemDelegate(form->sgCaptions), FForm(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QTableWidget *grid = FForm->sgCaptions;
        const int row = index.row(), col = index.column();
        QColor background = grid->palette().color(QPalette::Base);
        if (row == FForm->HoverRow())
            background = QColor(0xF7, 0xF7, 0xF8);
        const TQorClientRoom *room = FForm->FClient->GetCurrentRoom();
        const int state = room ? room->GameState() : -1;
        if (row == FForm->MarkedRow() && col == FForm->CaptionCol()) {
            if (state == gsVoting)
                background = FForm->VoteConfirmed() ? FForm->WinnerColor() : QColor(Qt::white);
            else if (state == gsCaptions)
                background = FForm->WinnerColor();
        }
        painter->fillRect(option.rect, background);
        const QString text = index.data().toString();
        if (text.isEmpty())
            return;
        QFont font = captionFont(grid->font(), col == 1 ? 10 : 12);
        QRect r = option.rect.adjusted(4, col == 1 ? 1 : 0, -4, 0);
        if (col == FForm->CaptionCol()) {
            const QFontMetrics metrics(font);
            const QRect measure(r.left(), r.top(), r.width(), 10000);
            if (metrics.boundingRect(measure, Qt::TextWordWrap, text).height() > metrics.height() * 1.5) {
                font.setPointSize(8); // two lines and more are written smaller
                r.translate(0, 1);
            }
        }
        painter->setFont(font);
        painter->setPen(grid->palette().color(QPalette::Text));
        painter->drawText(r,
                          Qt::TextWordWrap | Qt::AlignVCenter |
                              (col == FForm->CaptionCol() ? Qt::AlignLeft : Qt::AlignHCenter),
                          text);
        painter->setPen(QColor(0xDD, 0xDB, 0xDA));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }

  private:
    TFormMain *FForm;
};

void TFormMain::BuildCaptionsGrid()
{
    QTableWidget *g = sgCaptions;
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setShowGrid(false);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g->setFrameShape(QFrame::NoFrame);
    g->setFocusPolicy(Qt::NoFocus);
    g->setFont(arialPx(11));
    g->setMouseTracking(true);
    g->viewport()->installEventFilter(this);
    g->setItemDelegate(new CaptionsDelegate(this));
    g->setColumnCount(1);
    g->setRowCount(1);
    g->setProperty("Tag", -1);
    tsCaptions->installEventFilter(this);
    connect(g, &QTableWidget::cellClicked, this, [this](int row, int) { sgCaptionsCellClicked(row); });
}

int TFormMain::MarkedRow() const
{
    return sgCaptions->property("Tag").toInt();
}

QColor TFormMain::WinnerColor() const
{
    return FProfile->Skin.trimmed().isEmpty() ? QColor(0xFF, 0xFF, 0xDD)
                                              : ColorToQColor(FProfile->WinnerColor);
}

int TFormMain::CaptionRowHeight(const QString &text, int width) const
{
    if (text.isEmpty())
        return kMinRowHeight;
    const QRect r(0, 0, qMax(20, width - 8), 10000);
    const QFontMetrics big(captionFont(sgCaptions->font(), 12));
    QRect needed = big.boundingRect(r, Qt::TextWordWrap, text);
    if (needed.height() > big.height() * 1.5) {
        // Two lines and more are written smaller.
        const QFontMetrics small(captionFont(sgCaptions->font(), 8));
        needed = small.boundingRect(r, Qt::TextWordWrap, text);
        needed.setHeight(needed.height() + 1 + (needed.height() > small.height() * 1.5 ? 1 : 0));
    }
    return qMax(kMinRowHeight, needed.height() + 4);
}

void TFormMain::FillCaptionsGrid(bool voting)
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room) {
        sgCaptions->viewport()->update();
        return;
    }
    const int count = room->CaptionCount();
    sgCaptions->clearContents();
    sgCaptions->setRowCount(qMax(1, count));
    FCaptionCol = voting ? 0 : 2;
    sgCaptions->setColumnCount(voting ? 1 : 3);
    sgCaptions->setProperty("Tag", -1);
    for (int i = 0; i < count; ++i) {
        const TQorCaption *caption = room->GetCaption(i);
        if (!voting) {
            sgCaptions->setItem(i, 0, new QTableWidgetItem(QString::number(caption->Votes)));
            sgCaptions->setItem(i, 1, new QTableWidgetItem(caption->Author));
        }
        auto *cell = new QTableWidgetItem(caption->Text);
        cell->setData(kCaptionRole, i);
        sgCaptions->setItem(i, FCaptionCol, cell);
        if (voting && room->IsVotedCaption(*caption))
            sgCaptions->setProperty("Tag", i);
    }
    ResizeCaptionColumns();
}

void TFormMain::ResizeCaptionColumns()
{
    const int width = sgCaptions->viewport()->width();
    if (FCaptionCol == 0) {
        sgCaptions->setColumnWidth(0, width);
    } else {
        sgCaptions->setColumnWidth(0, 30);
        sgCaptions->setColumnWidth(1, 90);
        sgCaptions->setColumnWidth(2, qMax(40, width - 120));
    }
    for (int row = 0; row < sgCaptions->rowCount(); ++row) {
        const QTableWidgetItem *cell = sgCaptions->item(row, FCaptionCol);
        const int height =
            CaptionRowHeight(cell ? cell->text() : QString(), sgCaptions->columnWidth(FCaptionCol));
        if (sgCaptions->rowHeight(row) != height)
            sgCaptions->setRowHeight(row, height);
    }
    sgCaptions->viewport()->update();
}

void TFormMain::sgCaptionsCellClicked(int row)
{
    const QTableWidgetItem *cell = sgCaptions->item(row, FCaptionCol);
    // A vote names its caption in one byte: rows past 255 cannot be voted for.
    if (!sgCaptions->isEnabled() || !cell || !cell->data(kCaptionRole).isValid() || row > 255)
        return;
    FPrevVoteRow = MarkedRow();
    FPrevVoteConfirmed = FVoteConfirmed;
    sgCaptions->setProperty("Tag", row);
    sgCaptions->setEnabled(false); // locked until the server answers
    FVoteConfirmed = false;
    sgCaptions->viewport()->update();
    aSendVote->trigger();
    FocusInputLine(true);
}

void TFormMain::OnVoteAnswer(bool accepted)
{
    if (accepted) {
        FVoteConfirmed = true;
    } else {
        sgCaptions->setProperty("Tag", FPrevVoteRow);
        FVoteConfirmed = FPrevVoteConfirmed;
    }
    if (pcCaptions->currentWidget() == tsCaptions) {
        const TQorClientRoom *room = FClient->GetCurrentRoom();
        if (room && room->GameState() == gsVoting)
            sgCaptions->setEnabled(true);
        sgCaptions->viewport()->update();
    }
}

} // namespace qor
