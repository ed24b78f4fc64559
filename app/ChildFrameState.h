#pragma once
// One outline window's part of the stored workspace: capturing the window (placement, document path with
// the path macros, class names, splitter sizes) into the record and opening it again from the record.

#include "FrameStateRecord.h"

#include <QRect>

#include <string>

class CChildFrame;
class COutlinerApp;
class QMdiArea;

class COXChildFrameState : public CFrameStateRecord {
public:
    static constexpr const char* kDocumentClass = "COutlinerDoc";
    static constexpr const char* kFrameClass = "CChildFrame";
    static constexpr const char* kViewClass = "COutlinerView";
    // The property of an outline window holding its last normal (not maximized) rectangle.
    static constexpr const char* kNormalRectProperty = "tarvikNormalRect";

    // False when the window has no document.
    bool CaptureFrame(const CChildFrame& frame);
    // Opens the stored outline (or finds it open) and applies the placement, kept inside bounds (the MDI
    // area), and the splitter sizes; null when there is no matching document kind or it cannot be opened.
    // A stored file that is gone gives null and its path in missingFile.
    CChildFrame* RestoreFrame(COutlinerApp& app, const QRect& bounds, std::string* missingFile = nullptr);
    bool CaptureSplitter(const CChildFrame& frame);
    bool RestoreSplitter(CChildFrame& frame) const;

    // The one kind of document window this program has: matched by the document class.
    bool FindTemplate() const;
    // The normal rectangle moved (and if need be shrunk) to lie inside bounds.
    static QRect ClampToArea(const QRect& rect, const QRect& bounds);
};
