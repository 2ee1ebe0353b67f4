// TFormMain: the captions grid of the voting and results pages, its drawing
// and voting with the mouse (the keys are in FormMainGameCues.cpp). While
// voting the rows are numbered and the user's own caption is marked and
// cannot be chosen; the line under the grid says what the vote did.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormMainStyle.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <utility>

namespace qor
{

using namespace ui;

namespace
{

// Set only on caption cells. sgCaptionsCellClicked ignores a cell without it, so the vote and
// author cells and the empty placeholder row cannot be voted for.
constexpr int kCaptionRole = Qt::UserRole; // the caption's index: the cell holds a caption
// Minimum row height in pixels, also used for rows with no text.
constexpr int kMinRowHeight = 18;

// A copy of the grid font at a given point size. The delegate and CaptionRowHeight both use it (12
// for captions, 10 for authors, 8 for long captions), so the measured and painted sizes agree.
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
    // Parented to the grid, which therefore owns the delegate.
    explicit CaptionsDelegate(TFormMain *form) : QStyledItemDelegate(form->sgCaptions), FForm(form) {}

    // The background is chosen in rising priority: base, hover, the user's own row while voting,
    // and last the marked caption cell. While voting, that cell is white until the vote is
    // confirmed and takes the winner colour after. On the results page it is always the winner
    // colour.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QTableWidget *grid = FForm->sgCaptions;
        const int row = index.row(), col = index.column();
        QColor background = grid->palette().color(QPalette::Base);
        if (row == FForm->HoverRow())
            background = QColor(0xF7, 0xF7, 0xF8);
        const TQorClientRoom *room = FForm->FClient->GetCurrentRoom();
        const int state = room ? room->GameState() : -1;
        // Voting also requires caption column 0, which only FillCaptionsGrid(true) sets up.
        const bool voting = state == gsVoting && FForm->CaptionCol() == 0;
        const bool own = voting && row == FForm->OwnCaptionRow();
        if (own)
            background = QColor(0xE2, 0xE2, 0xE2);
        if (row == FForm->MarkedRow() && col == FForm->CaptionCol()) {
            if (state == gsVoting)
                background = FForm->VoteConfirmed() ? FForm->WinnerColor() : QColor(Qt::white);
            else if (state == gsCaptions)
                background = FForm->WinnerColor();
        }
        painter->fillRect(option.rect, background);
        if (grid->hasFocus() && row == grid->currentRow()) {
            // The keyboard's row: a dashed frame that shows on any colour.
            painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        }
        QString text = index.data().toString();
        if (text.isEmpty())
            return;
        if (voting && col == 0) {
            // Row index 2 with "Hello" is drawn as "3. Hello".
            text = QStringLiteral("%1. %2").arg(row + 1).arg(text);
            if (own)
                text += QStringLiteral("   (your caption)");
        }
        QFont font = captionFont(grid->font(), col == 1 ? 10 : 12);
        QRect r = option.rect.adjusted(4, col == 1 ? 1 : 0, -4, 0);
        if (col == FForm->CaptionCol()) {
            const QFontMetrics metrics(font);
            const QRect measure(r.left(), r.top(), r.width(), 10000);
            // Taller than one and a half lines means the text wraps. This test must match
            // CaptionRowHeight or the row height and the text size will disagree.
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

// Sets up the grid once. The "Tag" property holds the marked row, and -1 means none. Event filters
// on the grid (keys), its viewport (hover and leave) and tsCaptions (resize) feed this window's
// event handling. Clicks reach sgCaptionsCellClicked.
void TFormMain::BuildCaptionsGrid()
{
    QTableWidget *g = sgCaptions;
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setShowGrid(false);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Nothing is ever selected: the marked row is painted by the delegate instead.
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g->setFrameShape(QFrame::NoFrame);
    g->setFocusPolicy(Qt::StrongFocus); // voting from the keyboard
    g->installEventFilter(this);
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
    // A blank or whitespace-only skin name falls back to a fixed colour instead of the profile's
    // winner colour.
    return FProfile->Skin.trimmed().isEmpty() ? QColor(0xFF, 0xFF, 0xDD)
                                              : ColorToQColor(FProfile->WinnerColor);
}

// Measures the text at 12 points in the cell width less the painter's 4-pixel margins on each
// side, with a floor of 20. Text past 1.5 lines is measured again at 8 points, plus 1 pixel for
// the painter's shift and 1 more if it still wraps. Four pixels of padding are added and the
// result is never below 18.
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

// Refills the grid from the room. Voting shows a single caption column. Results show votes, author
// and caption in columns 0 to 2. The mark is reset, then set to the caption the room reports as
// voted, and a found mark counts as already confirmed. At least one row stays even with no
// captions.
void TFormMain::FillCaptionsGrid(bool voting)
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    // Without a room the old contents stay and are only repainted.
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
    if (voting && MarkedRow() >= 0) {
        FVoteConfirmed = true; // the server's own status names it
        lVoteInfo->setText(QStringLiteral("You voted for: %1").arg(room->GetCaption(MarkedRow())->Text));
    }
    // The keyboard cursor starts on the marked row, or on the first row when none is marked.
    if (count > 0)
        sgCaptions->setCurrentCell(qMax(0, MarkedRow()), FCaptionCol);
    ResizeCaptionColumns();
}

// Results columns take 30 and 90 pixels, and the caption gets the rest less 120, but at least 40:
// a 400-pixel viewport gives it 280. Row heights come from the caption column alone and are set
// only when they change.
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
    const bool fromKey = std::exchange(FKeyboardVote, false);
    if (!sgCaptions->isEnabled() || !cell || !cell->data(kCaptionRole).isValid() || row > 255)
        return;
    if (row == OwnCaptionRow()) {
        lVoteInfo->setText(QStringLiteral("That is your own caption: vote for another one."));
        return;
    }
    // The vote is shown before the answer arrives. The previous mark and confirmation are saved so
    // OnVoteAnswer can restore them if the vote is refused.
    FVoteRowSent = row;
    FPrevVoteRow = MarkedRow();
    FPrevVoteConfirmed = FVoteConfirmed;
    sgCaptions->setProperty("Tag", row);
    sgCaptions->setEnabled(false); // locked until the server answers
    FVoteConfirmed = false;
    sgCaptions->viewport()->update();
    aSendVote->trigger();
    // A keyboard vote gets grid focus back after the answer; a mouse vote sends focus to the input
    // line.
    FRefocusGrid = fromKey;
    if (!fromKey)
        FocusInputLine(true);
}

// Settles the vote sent by sgCaptionsCellClicked. Acceptance confirms the mark. Refusal restores
// the previous mark and confirmation and gives a reason: voting is over, it is your own caption,
// or a general refusal.
void TFormMain::OnVoteAnswer(bool accepted)
{
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    // The bounds check keeps a stale row or a missing room from indexing past the captions; the
    // text is then empty.
    const bool known = room && FVoteRowSent >= 0 && FVoteRowSent < room->CaptionCount();
    const QString caption = known ? room->GetCaption(FVoteRowSent)->Text : QString();
    if (accepted) {
        FVoteConfirmed = true;
        lVoteInfo->setText(QStringLiteral("You voted for: %1").arg(caption));
    } else {
        sgCaptions->setProperty("Tag", FPrevVoteRow);
        FVoteConfirmed = FPrevVoteConfirmed;
        QString why = QStringLiteral("the server did not take it");
        if (!room || room->GameState() != gsVoting)
            why = QStringLiteral("voting is over");
        else if (known && FVoteRowSent == OwnCaptionRow())
            why = QStringLiteral("it is your own caption");
        lVoteInfo->setText(QStringLiteral("Your vote was refused: %1.").arg(why));
    }
    FVoteRowSent = -1;
    if (pcCaptions->currentWidget() == tsCaptions) {
        // The grid is unlocked only while voting continues. After voting ends it stays disabled.
        if (room && room->GameState() == gsVoting)
            sgCaptions->setEnabled(true);
        if (std::exchange(FRefocusGrid, false) && sgCaptions->isEnabled())
            sgCaptions->setFocus(Qt::OtherFocusReason);
        sgCaptions->viewport()->update();
    }
}

} // namespace qor
