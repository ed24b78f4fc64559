/*
 * Shows the items of one outline document as list rows and keeps the chosen row and the document's
 * current item in step. Broadcasts from the document arrive in OnUpdate, which ignores them, moves
 * the chosen row or refills the list. A row chosen by the user goes the other way, through
 * OnRowChanged to the document. The rebuilding flag separates the two directions, so a row set
 * from the document is not sent back as a choice.
 */
#include "PlaceholderPanes.h"

#include "ChildFrame.h"
#include "OutlinerDoc.h"
#include "UpdateHints.h"


// ---- COutlineListPane ----

COutlineListPane::COutlineListPane(CChildFrame& frame, COutlinerDoc& doc, QWidget* parent)
    : QListWidget(parent), frame(frame), doc(doc)
{
    setObjectName("outlinePane");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(false);
    connect(this, &QListWidget::currentRowChanged, this, &COutlineListPane::OnRowChanged);
    doc.AddView(this);
    Rebuild();
}

COutlineListPane::~COutlineListPane()
{
    // The list empties itself after this part of the object is gone; it must not call back.
    blockSignals(true);
}

QString COutlineListPane::RowText(int level, const std::string& text)
{
    return QString(level * 4, QLatin1Char(' ')) + QString::fromStdString(text);
}

void COutlineListPane::Rebuild()
{
    // Raised before clear, because clearing, filling and selecting can each emit
    // currentRowChanged, which would reach the document as if the user had picked a row.
    rebuilding = true;
    clear();
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        const COutlineItem* item = doc.GetItem(i);
        addItem(RowText(static_cast<int>(item->GetLevel()), item->GetText()));
    }
    if (doc.GetOutline().currentItem >= 0 && doc.GetOutline().currentItem < count())
        setCurrentRow(doc.GetOutline().currentItem);
    rebuilding = false;
}

void COutlineListPane::OnUpdate(CView*, std::uint32_t hint, const COutlineItem*)
{
    // Caret moves change nothing a list shows.
    if (hint == UpdateHint::caretMoved)
        return;
    if (hint == UpdateHint::currentItemChanged) {
        rebuilding = true;
        if (doc.GetOutline().currentItem >= 0 && doc.GetOutline().currentItem < count())
            setCurrentRow(doc.GetOutline().currentItem);
        rebuilding = false;
        return;
    }
    Rebuild();
}

void COutlineListPane::OnRowChanged(int row)
{
    // A row of -1 means that the list has no current row, and a row that is already the document's
    // current item leaves nothing to pass on.
    if (rebuilding || row < 0 || row >= doc.GetItemCount() || row == doc.GetOutline().currentItem)
        return;
    doc.SetCurrentItem(row, 0, this);
}

void COutlineListPane::SetActiveFilter(int filterIndex)
{
    doc.SetActiveFilter(filterIndex, this);
    Rebuild();
}

void COutlineListPane::GoToItem(int index)
{
    doc.RevealItem(index, this);
    doc.SetCurrentItem(index, 0, this);
    Rebuild();
}

void COutlineListPane::SelectTextInItem(int index, int start, int)
{
    doc.RevealItem(index, this);
    doc.SetCurrentItem(index, start, this);
    Rebuild();
}

void COutlineListPane::DeselectAll()
{
    doc.ClearSelection(this);
}

IChildFrame* COutlineListPane::GetChildFrame()
{
    return &frame;
}
