#pragma once
// A simple stand-in for the outline grid: a read-only list of the item texts indented by level, following
// the document through its update broadcast; choosing a row makes that item current.

#include "Document.h"
#include "Services.h"

#include <QListWidget>

class CChildFrame;
class COutlinerDoc;

class COutlineListPane : public QListWidget, public CView, public IOutlineView {
    Q_OBJECT
public:
    COutlineListPane(CChildFrame& frame, COutlinerDoc& doc, QWidget* parent = nullptr);
    ~COutlineListPane() override;

    void OnUpdate(CView* sender, std::uint32_t hint, const COutlineItem* object) override;

    // ---- IOutlineView ----
    void StoreColumnLayout() override {}
    void BuildHeaderColumns() override {}
    void SetActiveFilter(int filterIndex) override;
    void ClearTextSelection() override {}
    void GoToItem(int index) override;
    void SelectTextInItem(int index, int start, int length) override;
    void DeselectAll() override;
    IChildFrame* GetChildFrame() override;

    // The row's text: four blanks per level, then the item's text.
    static QString RowText(int level, const std::string& text);
    void Rebuild();

private:
    void OnRowChanged(int row);

    CChildFrame& frame;
    COutlinerDoc& doc;
    bool rebuilding = false;
};
