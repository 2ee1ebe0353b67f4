// TFormMain: the chat view, the input line with its history and the send
// button. Texts from the network are shown as plain text: nothing in them is
// taken as markup, and only http, https and "www." addresses become links.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormMainStyle.h"
#include "ui/widgets/FocusFrame.h"
#include "ui/widgets/ImageButton.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace qor
{

using namespace ui;

namespace
{

// Keys of the input line: history with Up and Down, Enter sends.
class InputKeyFilter : public QObject
{
  public:
    explicit InputKeyFilter(std::function<bool(int)> onKey, QObject *parent)
        : QObject(parent), FOnKey(std::move(onKey))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::KeyPress && FOnKey(static_cast<QKeyEvent *>(event)->key());
    }

  private:
    std::function<bool(int)> FOnKey;
};

// The addresses that become links; everything else stays plain text.
const QRegularExpression &linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?:\bhttps?://|\bwww\.)[^\s<>"']+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Whether `text` may hold an address linkPattern() finds ("http" or "www.",
// in any case): one pass over the text, as every line of a history is asked.
bool mayHoldAddress(QStringView text)
{
    const auto lower = [](QChar c) { return char16_t(c.unicode() | 0x20); }; // ASCII letters only
    for (qsizetype i = 0; i + 3 < text.size(); ++i) {
        const char16_t c = lower(text[i]);
        if (c == u'h' && lower(text[i + 1]) == u't' && lower(text[i + 2]) == u't' && lower(text[i + 3]) == u'p')
            return true;
        if (c == u'w' && lower(text[i + 1]) == u'w' && lower(text[i + 2]) == u'w' && text[i + 3] == u'.')
            return true;
    }
    return false;
}

// Only web addresses are opened, and only in the browser.
bool isWebUrl(const QUrl &url)
{
    return url.scheme() == u"http" || url.scheme() == u"https";
}

// Keeps the view to the newest `keep` lines. The oldest go a quarter of
// `keep` at a time: every removal at the top has the view lay out the whole
// document again, which one line at a time would cost each new line dearly.
void trimToNewest(QTextDocument *document, int keep)
{
    keep = std::max(1, keep);
    if (document->blockCount() <= keep + keep / 4)
        return;
    QTextCursor cut(document);
    cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, document->blockCount() - keep);
    cut.removeSelectedText();
}

// The character format of the last line, reused while the next line looks
// the same: a history of thousands of lines shares a handful of formats.
struct ChatLineFormat {
    QTextCharFormat format;
    QRgb color = 0;
    bool bold = false, italic = false, valid = false;

    const QTextCharFormat &get(const TUserProfile &p, const QColor &textColor, bool isBold, bool isItalic)
    {
        if (valid && color == textColor.rgba() && bold == isBold && italic == isItalic)
            return format;
        format = QTextCharFormat();
        format.setFontFamilies({p.ChatFont.Name.isEmpty() ? QStringLiteral("Arial") : p.ChatFont.Name});
        format.setFontPointSize(p.ChatFont.Size > 0 ? p.ChatFont.Size : 10);
        format.setFontWeight(isBold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(isItalic);
        format.setFontUnderline(p.ChatFont.Style.Contains(fsUnderline));
        format.setFontStrikeOut(p.ChatFont.Style.Contains(fsStrikeOut));
        format.setForeground(textColor);
        color = textColor.rgba();
        bold = isBold;
        italic = isItalic;
        valid = true;
        return format;
    }
};

// Appends one line at the cursor, which stays at the document's end; lines
// of a room the user is not in are left out.
void appendChatLine(QTextCursor &cursor, ChatLineFormat &lineFormat, const TUserProfile &p,
                    const FormMainDialogs &dialogs, uint8_t kind, TQorMessage *message, const QString &text,
                    QString sender, bool inRoom)
{
    if (sender == u"server")
        sender = QStringLiteral("QOR server");
    QString shown;
    QColor color;
    bool bold = p.ChatFont.Style.Contains(fsBold), italic = p.ChatFont.Style.Contains(fsItalic);
    bool show = true;
    switch (kind) {
    case mkSystem:
    case mkNotice:
    case mkBroadcast:
        shown = message ? message->DisplayText() : QStringLiteral("[%1] %2").arg(sender, text);
        color =
            ColorToQColor(shown.contains(u"*** Joins:") || shown.contains(u"*** Leave:") ? p.JoinLeaveColor
                                                                                         : p.ServerColor);
        break;
    case mkRoom:
        show = inRoom;
        shown = message ? message->DisplayText() : QStringLiteral("<%1> %2").arg(sender, text);
        color = ColorToQColor(p.ChatFont.Color);
        break;
    case mkPrivate:
        shown = message ? message->DisplayText() : QStringLiteral("*MSG* <%1> %2").arg(sender, text);
        color = ColorToQColor(sender == u"self" ? p.PrivateToColor : p.PrivateFromColor);
        break;
    case mkAction:
        show = inRoom;
        shown = message ? message->DisplayText() : QStringLiteral("* %1 %2").arg(sender, text);
        color = ColorToQColor(p.MeColor);
        italic = italic || p.MeItalic;
        break;
    case mkError:
        shown = message ? message->DisplayText() : QStringLiteral("[%1] %2").arg(sender, text);
        color = ColorToQColor(p.ErrorsColor);
        if (dialogs.UserInfoError)
            dialogs.UserInfoError(shown);
        break;
    case mkLocal:
        shown = text;
        color = ColorToQColor(p.ServerColor);
        bold = bold || text.startsWith(u'/');
        break;
    default:
        show = false;
        break;
    }
    if (!show)
        return;
    const QTextCharFormat &format = lineFormat.get(p, color, bold, italic);
    // The chat's blocks all have the default block format: given both formats,
    // the cursor need not look up those of the line before.
    if (!cursor.document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    // Plain text pieces and links, never markup.
    if (!mayHoldAddress(shown)) {
        cursor.insertText(shown, format); // no address in it
        return;
    }
    qsizetype at = 0;
    auto matches = linkPattern().globalMatch(shown);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        cursor.insertText(shown.mid(at, m.capturedStart() - at), format);
        QString address = m.captured();
        while (!address.isEmpty() && QStringLiteral(".,;:!?)]").contains(address.back()))
            address.chop(1);
        QTextCharFormat link = format;
        link.setAnchor(true);
        link.setAnchorHref(address.startsWith(u"www.", Qt::CaseInsensitive)
                               ? QStringLiteral("http://") + address
                               : address);
        link.setFontUnderline(true);
        cursor.insertText(address, link);
        at = m.capturedStart() + address.size();
    }
    cursor.insertText(shown.mid(at), format);
}

} // namespace

void TFormMain::BuildChat()
{
    auto *chat = new QVBoxLayout(pChat);
    chat->setContentsMargins(0, 0, 0, 0);
    splUsers = new QSplitter(Qt::Horizontal, pChat);
    splUsers->setObjectName(QStringLiteral("splUsers"));
    splUsers->setHandleWidth(8);
    splUsers->setChildrenCollapsible(false);
    chat->addWidget(splUsers);

    pMessages = new QWidget(splUsers);
    pMessages->setObjectName(QStringLiteral("pMessages"));
    auto *messages = new QVBoxLayout(pMessages);
    messages->setContentsMargins(0, 0, 0, 0);
    messages->setSpacing(0);
    mMessages = new QTextBrowser(pMessages);
    mMessages->setObjectName(QStringLiteral("mMessages"));
    mMessages->setFrameShape(QFrame::NoFrame);
    mMessages->setOpenLinks(false);
    mMessages->setOpenExternalLinks(false);
    mMessages->setUndoRedoEnabled(false);
    mMessages->setFocusPolicy(Qt::ClickFocus);
    mMessages->viewport()->installEventFilter(this);
    connect(mMessages, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (isWebUrl(url))
            QDesktopServices::openUrl(url);
    });
    messages->addWidget(mMessages, 1);

    pMessage = new QWidget(pMessages);
    pMessage->setObjectName(QStringLiteral("pMessage"));
    pMessage->setFixedHeight(30);
    auto *line = new QHBoxLayout(pMessage);
    line->setContentsMargins(1, 1, 0, 1);
    line->setSpacing(2);
    auto *frame = new TFocusFrame(pMessage);
    eMessage = new QLineEdit(frame);
    eMessage->setObjectName(QStringLiteral("eMessage"));
    eMessage->setFrame(false);
    eMessage->installEventFilter(this);
    eMessage->installEventFilter(
        new InputKeyFilter([this](int key) { return eMessageKeyDown(key); }, eMessage));
    frame->SetControl(eMessage);
    line->addWidget(frame, 1);
    connect(eMessage, &QLineEdit::textChanged, this, &TFormMain::eMessageChange);
    connect(eMessage, &QLineEdit::cursorPositionChanged, this, &TFormMain::SaveInputSelection);
    connect(eMessage, &QLineEdit::selectionChanged, this, &TFormMain::SaveInputSelection);

    pSend = new QWidget(pMessage);
    pSend->setObjectName(QStringLiteral("pSend"));
    pSend->setFixedWidth(73);
    btSend = new TImageButton(pSend);
    btSend->setObjectName(QStringLiteral("btSend"));
    btSend->setGeometry(2, 0, 70, 28);
    btSend->setToolTip(QStringLiteral("Send"));
    btSend->setEnabled(false);
    connect(btSend, &QAbstractButton::clicked, aSendMessage, &QAction::trigger);
    line->addWidget(pSend);
    messages->addWidget(pMessage);
    splUsers->addWidget(pMessages);
}

void TFormMain::AddChatMessage(uint8_t kind, TQorMessage *message, const QString &text, QString sender,
                               int32_t roomId)
{
    QTextCursor cursor(mMessages->document());
    cursor.movePosition(QTextCursor::End);
    ChatLineFormat format;
    appendChatLine(cursor, format, *FProfile, Dialogs, kind, message, text, std::move(sender),
                   FClient->IsCurrentRoom(roomId));
    trimToNewest(mMessages->document(), FProfile->ChatHistoryLines);
    ScrollChatToEnd();
}

void TFormMain::RenderChatHistory()
{
    // One edit block: the view lays the document out once, and scrolls once.
    mMessages->clear();
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room)
        return;
    QTextCursor cursor(mMessages->document());
    cursor.beginEditBlock();
    const bool inRoom = FClient->IsCurrentRoom(room->Id());
    ChatLineFormat format;
    for (int i = 0; i < room->MessageCount(); ++i) {
        TQorMessage *m = room->GetMessage(i);
        appendChatLine(cursor, format, *FProfile, Dialogs, m->Kind, m, m->Text, m->From, inRoom);
    }
    trimToNewest(mMessages->document(), FProfile->ChatHistoryLines);
    cursor.endEditBlock();
    ScrollChatToEnd();
}

void TFormMain::ScrollChat(int action)
{
    // Posted, so the view scrolls after the current event has been handled.
    QMetaObject::invokeMethod(
        mMessages,
        [bar = mMessages->verticalScrollBar(), action] {
            bar->triggerAction(QAbstractSlider::SliderAction(action));
        },
        Qt::QueuedConnection);
}

void TFormMain::ScrollChatToEnd()
{
    ScrollChat(QAbstractSlider::SliderToMaximum);
}

void TFormMain::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        ScrollChat(delta > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
}

void TFormMain::FocusInputLine(bool restore)
{
    eMessage->setFocus();
    if (restore) {
        const int start = FInputSelStart, length = FInputSelLength;
        if (length > 0)
            eMessage->setSelection(start, length);
        else
            eMessage->setCursorPosition(start);
    } else {
        eMessage->setCursorPosition(int(eMessage->text().size()));
    }
}

void TFormMain::SaveInputSelection()
{
    if (eMessage->hasSelectedText()) {
        FInputSelStart = eMessage->selectionStart();
        FInputSelLength = int(eMessage->selectedText().size());
    } else {
        FInputSelStart = eMessage->cursorPosition();
        FInputSelLength = 0;
    }
}

void TFormMain::SetInputCommand(const QString &command)
{
    eMessage->setText(QStringLiteral("/%1 %2").arg(command, eMessage->text().trimmed()));
    FocusInputLine(false);
}

void TFormMain::eMessageChange()
{
    btSend->setEnabled(!eMessage->text().trimmed().isEmpty());
    if (eMessage->text().size() > 2000) {
        eMessage->setText(eMessage->text().left(2000));
        eMessage->setCursorPosition(2000);
    }
    SaveInputSelection();
}

bool TFormMain::eMessageKeyDown(int key)
{
    SaveInputSelection();
    switch (key) {
    case Qt::Key_Up: {
        const QString line = FClient->HistoryPrevious();
        if (!line.isEmpty()) {
            eMessage->setText(line);
            eMessage->setCursorPosition(int(line.size()));
        }
        return true;
    }
    case Qt::Key_Down: {
        const QString line = FClient->HistoryNext();
        eMessage->setText(line);
        eMessage->setCursorPosition(int(line.size()));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        aSendMessage->trigger();
        return true;
    default:
        return false;
    }
}

void TFormMain::aSendMessageExecute()
{
    const QString text = eMessage->text();
    if (text.trimmed().isEmpty())
        return;
    FClient->SendMessage(text, FClient->CurrentRoomId());
    FClient->AddHistory(text);
    eMessage->clear();
    FocusInputLine(true);
    eMessage->update();
    btSend->setEnabled(false);
}

} // namespace qor
