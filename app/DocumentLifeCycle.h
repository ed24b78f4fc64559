#pragma once
// The document operations the shell calls around a file: open, new, save, reload, close, the imports,
// and the per-document steps of auto-save, outside-change checks, outside synchronisation and a change of
// user. The shell calls each through this one place, so that tests can stand in for the files; the
// built-in implementation hands each to the document.

#include <string>

class COutlinerDoc;

class CDocumentLifeCycle {
public:
    virtual ~CDocumentLifeCycle() = default;

    // False (the document reported why) when the file cannot be read.
    virtual bool OpenFile(COutlinerDoc& doc, const std::string& path);
    // A new untitled outline; title is the default name the document names its file after.
    virtual bool NewOutline(COutlinerDoc& doc, const std::string& title);
    // A new outline from the auto-save copy an earlier session left for path, an outline never saved;
    // false (reported) when the copy cannot be read.
    virtual bool RecoverUnsaved(COutlinerDoc& doc, const std::string& path);
    // False (reported) when the file was not written.
    virtual bool SaveFile(COutlinerDoc& doc, const std::string& path);
    virtual void ReloadFromFile(COutlinerDoc& doc);
    // Before the document goes away.
    virtual void OnCloseDocument(COutlinerDoc& doc);

    // Imports into a new document; each reports its own errors. XML returns the importer's result (0 ok).
    virtual int ImportXmlFile(COutlinerDoc& doc, const std::string& path);
    virtual bool ImportPdbFile(COutlinerDoc& doc, const std::string& path);
    virtual bool ImportTextFile(COutlinerDoc& doc, const std::string& path);
    virtual bool ImportCsvFile(COutlinerDoc& doc, const std::string& path);

    // The auto-save timer's step for one document.
    virtual void WriteRecoveryCopy(COutlinerDoc& doc);
    // The activation check; true when the user chose to reload.
    virtual bool CheckFileChangedOnDisk(COutlinerDoc& doc);
    virtual void SaveIfModified(COutlinerDoc& doc);
    // False when the file is gone (the caller closes the document's window).
    virtual bool ReloadIfUnmodified(COutlinerDoc& doc);
    // The current user changed.
    virtual void OnUserChanged(COutlinerDoc& doc);
};

// The one the shell uses; never null. Not owned; null restores the built-in one.
CDocumentLifeCycle& GetDocumentLifeCycle();
void SetDocumentLifeCycle(CDocumentLifeCycle* lifeCycle);
