#pragma once
// The outline window's side of finding and replacing: how the search engine reaches the grid and the
// notes pane of the window.

#include "ChildFrame.h"
#include "OutlineSearch.h"

class CChildFrame::CSearchHost : public ISearchHost {
public:
    explicit CSearchHost(CChildFrame& frame) : frame(frame) {}

    void GetEditPosition(FindPosition& position) override;
    void GetSelectionStartPosition(FindPosition& position) override;
    int GetNotesSelectionLength() override;
    bool ShowHit(int item, bool inNotes, int offset, int length) override;
    void ReplaceSelection(const std::string& found, const std::string& replacement) override;
    void BeginReplaceAll() override;
    void EndReplaceAll() override;

private:
    CView* ActiveView() const;

    CChildFrame& frame;
    bool savedNotes = false;
    int savedItem = -1;
    int savedCaret = 0;
};
