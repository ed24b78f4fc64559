/*
 * Passes document file operations through one replaceable object whose own methods forward to the
 * document. GetDocumentLifeCycle chooses between the registered object and the built-in one at
 * each call, so a replacement takes effect from the next lookup. Whoever registers an object must
 * keep it alive until another one, or null, is set.
 */
#include "DocumentLifeCycle.h"

#include "OutlinerDoc.h"

namespace {

CDocumentLifeCycle builtIn;
CDocumentLifeCycle* current = nullptr;

}  // namespace

CDocumentLifeCycle& GetDocumentLifeCycle()
{
    return current != nullptr ? *current : builtIn;
}

void SetDocumentLifeCycle(CDocumentLifeCycle* lifeCycle)
{
    current = lifeCycle;
}

bool CDocumentLifeCycle::OpenFile(COutlinerDoc& doc, const std::string& path)
{
    return doc.OnOpenDocument(path);
}

bool CDocumentLifeCycle::NewOutline(COutlinerDoc& doc, const std::string& title)
{
    // The default title the document names its file after.
    doc.SetTitle(title);
    // Runs after SetTitle so that the title is already in place when the document sets itself up;
    // its result alone decides success.
    return doc.OnNewDocument();
}

bool CDocumentLifeCycle::RecoverUnsaved(COutlinerDoc& doc, const std::string& path)
{
    return doc.OnRecoverDocument(path);
}

bool CDocumentLifeCycle::SaveFile(COutlinerDoc& doc, const std::string& path)
{
    return doc.OnSaveDocument(path);
}

void CDocumentLifeCycle::ReloadFromFile(COutlinerDoc& doc)
{
    doc.ReloadFromFile();
}

void CDocumentLifeCycle::OnCloseDocument(COutlinerDoc& doc)
{
    doc.OnCloseDocument();
}

int CDocumentLifeCycle::ImportXmlFile(COutlinerDoc& doc, const std::string& path)
{
    return doc.ImportXmlFile(path);
}

bool CDocumentLifeCycle::ImportPdbFile(COutlinerDoc& doc, const std::string& path)
{
    // The document's importer returns 0 for success, so the code is turned into a bool here, while
    // ImportXmlFile passes its code on unchanged.
    return doc.ImportPdbFile(path) == 0;
}

bool CDocumentLifeCycle::ImportTextFile(COutlinerDoc& doc, const std::string& path)
{
    return doc.ImportTextFile(path);
}

bool CDocumentLifeCycle::ImportCsvFile(COutlinerDoc& doc, const std::string& path)
{
    return doc.ImportCsvFile(path);
}

void CDocumentLifeCycle::WriteRecoveryCopy(COutlinerDoc& doc)
{
    doc.WriteRecoveryCopy();
}

bool CDocumentLifeCycle::CheckFileChangedOnDisk(COutlinerDoc& doc)
{
    return doc.CheckFileChangedOnDisk();
}

void CDocumentLifeCycle::SaveIfModified(COutlinerDoc& doc)
{
    doc.SaveIfModified();
}

bool CDocumentLifeCycle::ReloadIfUnmodified(COutlinerDoc& doc)
{
    return doc.ReloadIfUnmodified();
}

void CDocumentLifeCycle::OnUserChanged(COutlinerDoc& doc)
{
    doc.OnUserChanged();
}
