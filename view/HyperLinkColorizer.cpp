/*
 * Colours and underlines the links of a plain-text editor, opens one on a click, marks misspelled
 * words and corrects a word once it is finished. Three paths lead in: the document asks for a
 * paragraph's formats, the viewport's events pass through the filter, and contentsChange reports
 * typed characters. Links are not stored; painting and mouse handling scan the paragraph afresh.
 * The scanner and the checker count bytes while Qt counts QString positions, so offsets cross
 * between them through CEditTextMap. Links work without a spell checker; the spelling parts wait
 * until SetSpellChecking supplies one.
 */
#include "HyperLinkColorizer.h"

#include "EditTextMap.h"
#include "HyperLinks.h"
#include "LinkOpener.h"
#include "SpellChecker.h"
#include "ViewFonts.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

namespace {

// The paragraph and the position in it under a viewport point; false below the text or beside a line.
bool BlockAt(const QPlainTextEdit* edit, const QPoint& point, QTextBlock& block, int& inBlock)
{
    const QTextCursor cursor = edit->cursorForPosition(point);
    block = cursor.block();
    if (!block.isValid())
        return false;
    const QRect caret = edit->cursorRect(cursor);
    // cursorForPosition answers the nearest place: the point must lie on that line.
    if (point.y() < caret.top() || point.y() > caret.bottom())
        return false;
    inBlock = cursor.positionInBlock();
    return true;
}

}  // namespace

// Gives each editor one colorizer: the first call creates it, later calls find it among the
// editor's direct children. The editor owns the result.
CHyperLinkColorizer* CHyperLinkColorizer::For(QPlainTextEdit* edit)
{
    if (edit == nullptr)
        return nullptr;
    if (auto* existing = edit->findChild<CHyperLinkColorizer*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new CHyperLinkColorizer(edit);
}

CHyperLinkColorizer::CHyperLinkColorizer(QPlainTextEdit* edit) : QSyntaxHighlighter(edit->document()), edit(edit)
{
    // The base constructor makes the document the parent; the lookup in For needs the editor there
    // instead.
    setParent(edit);
    viewportWidget = edit->viewport();
    viewportWidget->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and links would not react to
    // hovering.
    edit->viewport()->setMouseTracking(true);
    connect(edit->document(), &QTextDocument::contentsChange, this, &CHyperLinkColorizer::OnContentsChange);
}

void CHyperLinkColorizer::SetColours(std::uint32_t link, std::uint32_t hover)
{
    const QColor l = FromColorRef(link);
    const QColor h = FromColorRef(hover);
    // A rehighlight scans the whole document again, so unchanged colours skip it.
    if (l == linkColour && h == hoverColour)
        return;
    linkColour = l;
    hoverColour = h;
    rehighlight();
}

void CHyperLinkColorizer::SetSpellChecking(CSpellChecker* checker, bool withPopup)
{
    // Set before the early return, so the menu can be switched on or off while the checker stays
    // the same.
    popup = checker != nullptr && withPopup;
    if (spelling == checker)
        return;
    spelling = checker;
    rehighlight();
}

void CHyperLinkColorizer::highlightBlock(const QString& text)
{
    if (text.isEmpty())
        return;
    const CEditTextMap map(text, false);
    CHyperLinkLocations links;
    links.ScanLinks(map.Bytes());
    const int block = currentBlock().blockNumber();
    for (std::size_t i = 0; i < links.size(); ++i) {
        const CHyperLinkPosition& link = links[i];
        const int from = map.ToPosition(link.byteOffset);
        const int to = map.ToPosition(link.byteOffset + link.byteLength);
        QTextCharFormat format;
        format.setFontUnderline(true);
        // The hovered link is known by paragraph number and its index in the scan, the same pair
        // the mouse handling passes to SetHover.
        format.setForeground(block == hoverBlock && static_cast<int>(i) == hoverLink ? hoverColour : linkColour);
        setFormat(from, to - from, format);
    }
    if (spelling == nullptr)
        return;
    CSpellChecker& checker = *spelling;
    if (!checker.IsCheckingAsYouType() || !checker.GetOptions().checkWhileTyping)
        return;
    for (const CSpellIssue& issue : checker.FindIssues(map.Bytes())) {
        const int from = map.ToPosition(static_cast<int>(issue.start));
        const int to = map.ToPosition(static_cast<int>(issue.start + issue.length));
        // One character at a time, because setFormat replaces the whole format: reading each
        // character's own first keeps the link colour where a misspelling overlaps a link.
        for (int i = from; i < to; ++i) {
            QTextCharFormat f = format(i);
            f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
            f.setUnderlineColor(Qt::red);
            setFormat(i, 1, f);
        }
    }
}

std::string CHyperLinkColorizer::LinkAt(const QPoint& point) const
{
    QTextBlock block;
    int inBlock = 0;
    if (!BlockAt(edit, point, block, inBlock))
        return {};
    const CEditTextMap map(block.text(), false);
    CHyperLinkLocations links;
    links.ScanLinks(map.Bytes());
    const int index = links.FindByByteOffset(map.ToByte(inBlock));
    return index < 0 ? std::string() : links[static_cast<std::size_t>(index)].text;
}

// Moves the hover colour to another link; -1, -1 clears it. The fields change before the repaint
// because highlightBlock reads them. Going from link 0 to link 1 of paragraph 3 repaints that
// paragraph once, through the old number.
void CHyperLinkColorizer::SetHover(int block, int link)
{
    if (block == hoverBlock && link == hoverLink)
        return;
    const int old = hoverBlock;
    hoverBlock = block;
    hoverLink = link;
    if (old >= 0)
        rehighlightBlock(document()->findBlockByNumber(old));
    if (block >= 0 && block != old)
        rehighlightBlock(document()->findBlockByNumber(block));
}

bool CHyperLinkColorizer::eventFilter(QObject* watched, QEvent* event)
{
    // Only the viewport's events, and none while the editor is going away (it is hidden then).
    if (watched != viewportWidget || !static_cast<QWidget*>(watched)->isVisible())
        return QSyntaxHighlighter::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        QTextBlock block;
        int inBlock = 0;
        int link = -1;
        if (BlockAt(edit, point, block, inBlock)) {
            const CEditTextMap map(block.text(), false);
            CHyperLinkLocations links;
            links.ScanLinks(map.Bytes());
            link = links.FindByByteOffset(map.ToByte(inBlock));
        }
        edit->viewport()->setCursor(link >= 0 ? Qt::PointingHandCursor : Qt::IBeamCursor);
        SetHover(link >= 0 ? block.blockNumber() : -1, link);
        break;
    }
    case QEvent::Leave:
        SetHover(-1, -1);
        break;
    case QEvent::MouseButtonPress:
        // Remembered for the release, which opens a link only if it ends on the same text; empty
        // when the press hit no link.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressedLink = LinkAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const std::string link = LinkAt(mouse->position().toPoint());
        const std::string pressed = pressedLink;
        pressedLink.clear();
        // A drag that selected text, or a release on another link, opens nothing.
        if (!link.empty() && link == pressed && !edit->textCursor().hasSelection())
            QTimer::singleShot(0, this, [link] { OpenLinkTarget(link); });
        break;
    }
    case QEvent::ContextMenu:
        // True swallows the event, so the editor's standard menu appears only when no spelling
        // menu was shown.
        if (popup && ShowSpellingMenu(static_cast<QContextMenuEvent*>(event)->pos()))
            return true;
        break;
    default:
        break;
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

// Returns true once a menu was shown, even if it was dismissed, and false when there is no checker
// or no misspelled word at the point.
bool CHyperLinkColorizer::ShowSpellingMenu(const QPoint& viewportPoint)
{
    const CEditTextMap map(edit->toPlainText(), false);
    const QTextCursor at = edit->cursorForPosition(viewportPoint);
    int position = map.ToByte(at.position());
    std::string word;
    if (spelling == nullptr)
        return false;
    CSpellChecker& checker = *spelling;
    if (!checker.FindMisspelledWordAt(map.Bytes(), position, word))
        return false;
    std::vector<std::string> suggestions;
    checker.GetSuggestions(word, suggestions);
    QMenu menu(edit);
    // Each action carries its index into suggestions, which is read back when one is chosen.
    for (std::size_t i = 0; i < suggestions.size() && i < CSpellChecker::kMaxMenuSuggestions; ++i)
        menu.addAction(AnsiToQString(suggestions[i]))->setData(static_cast<int>(i));
    menu.addSeparator();
    QAction* add = menu.addAction(tr("&Add to Dictionary"));
    QAction* ignore = menu.addAction(tr("&Ignore All"));
    QPointer<QPlainTextEdit> guard(edit);
    QAction* chosen = menu.exec(edit->viewport()->mapToGlobal(viewportPoint));
    if (chosen == nullptr || !guard)
        return true;
    if (chosen == add) {
        checker.AddWord(word);
        // The word may occur in other paragraphs too, so all of them are checked again.
        rehighlight();
    } else if (chosen == ignore) {
        checker.IgnoreAll(word);
        rehighlight();
    } else {
        // Only when the text there is still that word.
        const CEditTextMap now(edit->toPlainText(), false);
        if (now.Bytes().compare(static_cast<std::size_t>(position), word.size(), word) != 0)
            return true;
        QTextCursor cursor(edit->document());
        cursor.setPosition(now.ToPosition(position));
        cursor.setPosition(now.ToPosition(position + static_cast<int>(word.size())), QTextCursor::KeepAnchor);
        cursor.insertText(AnsiToQString(suggestions[static_cast<std::size_t>(chosen->data().toInt())]));
    }
    return true;
}

void CHyperLinkColorizer::OnContentsChange(int position, int removed, int added)
{
    // Only a single inserted character counts, so deletions and longer pastes correct nothing. The
    // correction's own insert signals while correcting is set and is ignored.
    if (spelling == nullptr || correcting || removed != 0 || added != 1)
        return;
    const QChar typed = document()->characterAt(position);
    const bool delimiter = typed.isSpace() || typed == QChar::ParagraphSeparator ||
                           QStringLiteral(".,;:!?)").contains(typed);
    if (!delimiter)
        return;
    // After the editor has finished the change that typed the delimiter.
    QPointer<CHyperLinkColorizer> self(this);
    QTimer::singleShot(0, this, [self, position] {
        if (self)
            self->AutoCorrectBefore(position);
    });
}

// Here position is that of the delimiter, so the word ends just before it. For a paragraph
// separator, findBlock still gives the paragraph it closes.
void CHyperLinkColorizer::AutoCorrectBefore(int position)
{
    if (spelling == nullptr)
        return;
    CSpellChecker& checker = *spelling;
    if (!checker.IsCheckingAsYouType())
        return;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return;
    const QString text = block.text();
    const int end = position - block.position();
    // Walks back over letters, digits and apostrophes, so "don't" is one word. In "see teh." with
    // the full stop at 7, start stops at 4.
    int start = end;
    while (start > 0 && (text[start - 1].isLetterOrNumber() || text[start - 1] == QLatin1Char('\'')))
        --start;
    // No word stands before the delimiter, as after a second blank. Past this point the
    // replacement has a first character to test.
    if (start == end)
        return;
    const CEditTextMap map(text, false);
    const int byteStart = map.ToByte(start);
    const int byteEnd = map.ToByte(end);
    std::string correction = checker.AutoCorrectWord(map.Bytes(), byteStart, byteEnd - byteStart);
    // Falls back to the word as typed, so it can still be capitalised when the checker offers no
    // correction.
    QString replacement = correction.empty() ? text.mid(start, end - start) : AnsiToQString(correction);
    if (checker.GetOptions().capSentence && replacement[0].isLower()) {
        // The first word of a sentence: at the start of the paragraph or after ". ", "! " or "? ".
        int p = start;
        while (p > 0 && text[p - 1].isSpace())
            --p;
        // Requiring p < start demands a blank after the mark: in "Go. now" start is 4 and p is 3,
        // giving "Now", while "com" in "example.com" stays as it is.
        if (p == 0 || (p < start && QStringLiteral(".!?").contains(text[p - 1]))) {
            replacement[0] = replacement[0].toUpper();
            // A non-empty correction is what lets the replacement through below.
            correction = QStringToAnsi(replacement);
        }
    }
    if (correction.empty())
        return;
    correcting = true;
    // A cursor separate from the editor's own, so the word is replaced without taking the user's
    // caret to it.
    QTextCursor cursor(document());
    cursor.setPosition(block.position() + start);
    cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    correcting = false;
}
