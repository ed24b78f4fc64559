// The grid's spell-check editor (edit-mode code 1): the item's text in a link-aware editor placed over the
// text, checked interactively, the corrected text stored as one edit.

#include "OutlinerView.h"

#include "AppSettings.h"
#include "EditTextMap.h"
#include "HyperLinkColorizer.h"
#include "OutlineGeometry.h"
#include "OutlinerDoc.h"
#include "SpellChecker.h"

#include <QPlainTextEdit>
#include <QPointer>

// Runs one modal spell check on the current item and returns the checker's result. The item's text
// is copied into a reusable overlay editor, the checker works on that copy, and the document is
// written only afterwards, if the text differs. Edit mode and modal state are saved before the
// check and put back after it. With no current item it returns 0 and leaves wordCount untouched.
int COutlinerView::SpellCheckCurrentItem(int& wordCount, bool quiet)
{
    const int index = CurrentItemIndex();
    const COutlineItem* item = doc.GetItemOrNull(index);
    if (item == nullptr)
        return 0;
    CommitCell();
    if (spellEditor == nullptr) {
        spellEditor = new QPlainTextEdit(viewport());
        spellEditor->setObjectName("spellEditor");
        spellEditor->setFrameShape(QFrame::NoFrame);
        spellEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        spellEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        spellEditor->document()->setDocumentMargin(0);
        spellEditor->hide();
    }
    const std::string text = item->GetText();
    spellEditor->setFont(measurer.GetFont());
    CHyperLinkColorizer::For(spellEditor)->SetColours(GetAppSettings().GetUrlColor(), GetAppSettings().GetUrlHoverColor());
    spellEditor->setPlainText(NoteToPlainText(text));

    // Over the item's text: from the text's left edge to the " Outline" column's right edge.
    EnsureCaretVisible();
    const LayoutRow* row = layout.RowOfItem(index);
    const CLayoutContext context = MakeLayoutContext();
    const COutlinePieces pieces =
        ComputeOutlinePieces(doc.GetOutline(), *item, row, context.columnLeft, context.metrics);
    const int left = pieces.TextLeft() - ScrollX() - 2;
    const int right = GetOutlineRight() - ScrollX() - 3;
    const int top = row != nullptr ? ClientY(layout.LineTop(layout.FirstLineOfItem(index))) : 0;
    // Only lines with part 0 count towards the height, so parts 0, 0, 1 give 2; without a row the
    // editor is one line high at the top.
    int lines = 1;
    if (row != nullptr) {
        lines = 0;
        for (const LayoutLine& line : row->lines)
            lines += line.part == 0 ? 1 : 0;
    }
    // With 3 lines of 18 pixels the height is 58; a width below 40 is raised to 40.
    spellEditor->setGeometry(left, top, std::max(right - left, 40), std::max(lines, 1) * std::max(lineHeight, 1) + 4);

    const int oldMode = editMode;
    const bool oldModal = modalOpen;
    editMode = EditMode::spellEditor;
    SetModalOpen(true);
    spellEditor->show();
    // The view can be destroyed while the check runs, and its child editor with it, so no member
    // may be used until this pointer is tested.
    QPointer<COutlinerView> self(this);
    const int result = GetSpellChecker().CheckTextControl(spellEditor, wordCount, quiet);
    if (self.isNull())
        return result;
    const std::string checked = CEditTextMap(spellEditor->toPlainText(), true).Bytes();
    spellEditor->hide();
    // The editor is hidden by now, so its own mode is never restored.
    editMode = oldMode == EditMode::spellEditor ? EditMode::caret : oldMode;
    SetModalOpen(oldModal);
    // The index is looked up again because the outline may have changed during the check.
    if (checked != text && doc.GetItemOrNull(index) != nullptr)
        doc.SetItemText(index, checked, nullptr);
    UpdateCaret(true);
    setFocus(Qt::OtherFocusReason);
    return result;
}
