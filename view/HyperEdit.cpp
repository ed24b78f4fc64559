#include "HyperEdit.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "CommandKeys.h"
#include "EditTextMap.h"
#include "HyperLinkColorizer.h"
#include "OutlineItem.h"
#include "SpellChecker.h"
#include "TextLimitNotice.h"
#include "ViewFonts.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTime>

#include <algorithm>

CHyperEdit::CHyperEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    colorizer = CHyperLinkColorizer::For(this);
    const CTarvikAppSettings& settings = GetAppSettings();
    colorizer->SetColours(settings.GetUrlColor(), settings.GetUrlHoverColor());
    connect(this, &QPlainTextEdit::textChanged, this, &CHyperEdit::OnTextChanged);
}

void CHyperEdit::SetText(const std::string& text)
{
    {
        // Loading is not a change of the user's.
        const QSignalBlocker blocker(this);
        setPlainText(NoteToPlainText(text));
    }
    shown = GetText();
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
}

std::string CHyperEdit::GetText() const
{
    return CEditTextMap(toPlainText(), true).Bytes();
}

void CHyperEdit::OnTextChanged()
{
    const CEditTextMap map(toPlainText(), true);
    const std::string& text = map.Bytes();
    if (limit > 0 && text.size() > static_cast<std::size_t>(limit) && text.size() > shown.size()) {
        // Refused: back to the text before the edit, the caret where the edit began.
        const int grown = static_cast<int>(text.size() - shown.size());
        const int caret = std::max(0, map.ToByte(textCursor().position()) - grown);
        const int scroll = verticalScrollBar()->value();
        {
            const QSignalBlocker blocker(this);
            setPlainText(NoteToPlainText(shown));
        }
        QTextCursor cursor = textCursor();
        cursor.setPosition(CEditTextMap(toPlainText(), true).ToPosition(caret));
        setTextCursor(cursor);
        verticalScrollBar()->setValue(scroll);
        SignalTextLimit();
        return;
    }
    shown = text;
    emit Changed();
}

std::string CHyperEdit::DateOrTimeText(bool time)
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    std::string text;
    if (time)
        text = QLocale::system()
                   .toString(QTime(now.GetHour(), now.GetMinute(), now.GetSecond()), QLocale::ShortFormat)
                   .toStdString();
    else
        FormatItemDate(now.DatePart(), text);
    if (GetAppSettings().GetSpaceAfterTime())
        text += ' ';
    return text;
}

void CHyperEdit::InsertDateOrTime(bool time)
{
    if (isReadOnly())
        return;
    insertPlainText(AnsiToQString(DateOrTimeText(time)));
}

void CHyperEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_F7: {
            int words = 0;
            GetSpellChecker().CheckTextControl(this, words, false);
            return;
        }
        case Qt::Key_D:
            InsertDateOrTime(false);
            return;
        case Qt::Key_T:
            InsertDateOrTime(true);
            return;
        default:
            break;
        }
    }
    // A key with Alt (a dialog's mnemonic that matched nothing, say) types nothing into the text.
    if (PassWithoutCharacter(*event, [this](QKeyEvent* bare) { QPlainTextEdit::keyPressEvent(bare); }))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void CHyperEdit::insertFromMimeData(const QMimeData* source)
{
    if (limit <= 0 || source == nullptr || !source->hasText() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The room the limit leaves beside the text that stays (all of the selection's); a loaded text that is
    // already longer may take back no more than the selection gives up.
    const CEditTextMap now(toPlainText(), true);
    const QTextCursor cursor = textCursor();
    const std::size_t selected =
        static_cast<std::size_t>(now.ToByte(cursor.selectionEnd()) - now.ToByte(cursor.selectionStart()));
    const std::size_t stays = now.Bytes().size() - selected;
    const std::size_t most = std::max(static_cast<std::size_t>(limit), now.Bytes().size());
    const std::size_t room = most > stays ? most - stays : 0;
    // Line breaks as the editor will hold them, each two bytes in the text.
    const QString pasted = EditorLineBreaks(source->text());
    const CEditTextMap map(pasted, true);
    if (map.Bytes().size() <= room) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // What fits, cut where a character or a line break begins.
    std::size_t keep = PrefixOnCharBoundary(map.Bytes(), room);
    if (keep > 0 && map.Bytes()[keep - 1] == '\r')
        --keep;
    insertPlainText(pasted.left(map.ToPosition(static_cast<int>(keep))));
    SignalTextLimit();
}

void CHyperEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Tabbing in never selects the whole text.
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    ensureCursorVisible();
}
