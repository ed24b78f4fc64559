#pragma once
// The way in to a document's state for tests and benchmarks, which arrange it directly (a file time, a
// zoom, items built without undo) where the program goes through the document's setters. Reads go
// through the document's own const accessors. Only tests/ and bench/ see this definition.

#include "OutlinerDoc.h"

#include <ctime>

struct COutlinerDocTestAccess {
    static COutline& Outline(COutlinerDoc& doc) { return doc.outline; }
    static COutlineItemSet& Selection(COutlinerDoc& doc) { return doc.selection; }
    static bool& NewUntitled(COutlinerDoc& doc) { return doc.newUntitled; }
    static bool& Sync(COutlinerDoc& doc) { return doc.sync; }
    static bool& PartnerSync(COutlinerDoc& doc) { return doc.partnerSync; }
    static bool& DeleteFromHandheld(COutlinerDoc& doc) { return doc.deleteFromHandheld; }
    static int& NotesCaret(COutlinerDoc& doc) { return doc.notesCaret; }
    static int& ChangedSinceAutoSave(COutlinerDoc& doc) { return doc.changedSinceAutoSave; }
    static std::time_t& FileTime(COutlinerDoc& doc) { return doc.fileTime; }
    static std::time_t& PartnerTime(COutlinerDoc& doc) { return doc.partnerTime; }
    static bool& FileSyncRunning(COutlinerDoc& doc) { return doc.fileSyncRunning; }
};

// The short name the tests use.
using DocState = COutlinerDocTestAccess;
