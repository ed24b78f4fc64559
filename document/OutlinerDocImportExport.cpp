// The document's exports (CSV, text and HTML reports, native XML, template reports, handheld databases)
// and imports (CSV, plain text, XML dialects, handheld databases).
//
// Exports go through a temporary file renamed over the target, so a failed export leaves the old file as
// it was, and the failure reaches the user. Imports read into a scratch copy of the outline; the document
// takes it over only after a complete read, so a failed import changes nothing.

#include "OutlinerDoc.h"

#include "AppSettings.h"
#include "CsvImport.h"
#include "DocumentFiles.h"
#include "DocumentStringIds.h"
#include "File.h"
#include "OutlineDefaults.h"
#include "OutlineFile.h"
#include "OutlineState.h"
#include "PdbExporter.h"
#include "PdbImporter.h"
#include "Services.h"
#include "StringTable.h"
#include "TemplateExport.h"
#include "UpdateHints.h"
#include "XmlImporter.h"

#include <exception>
#include <string>

namespace {

using namespace DocumentStringId;


// The import result the XML importer gives when a date of the file cannot be read.
constexpr int kXmlInvalidDate = 3;

void ReportExportFailure(const std::string& path, const std::string& reason)
{
    GetPrompt().Ask(idExportFailed, FormatStringId(idExportFailed, path.c_str(), reason.c_str()), kErrorOk);
}

void ReportImportFailure(const std::string& path, const std::string& reason)
{
    GetPrompt().Ask(idImportFailed, FormatStringId(idImportFailed, path.c_str(), reason.c_str()), kErrorOk);
}

// Writes one export through a temporary file that replaces path only when everything was written.
// False (reported) when the file cannot be created or written.
template <class Write>
bool WriteExport(const std::string& path, Write write)
{
    std::string reason;
    try {
        CAtomicFile file(path);
        write(file);
        file.Commit();
        return true;
    } catch (const std::exception& e) {
        reason = e.what();
    }
    ReportExportFailure(path, reason);
    return false;
}

// The reason text of the import failure dialog for an XML import result; empty for none.
std::string XmlFailureReason(int result)
{
    switch (result) {
    case CXMLImporter::kParseError:
        return LoadString(idXmlParseError);
    case kXmlInvalidDate:
        return LoadString(idXmlInvalidDate);
    case CXMLImporter::kUnknownRoot:
        return LoadString(idXmlUnsupportedSchema);
    case CXMLImporter::kNoDocument:
    case CXMLImporter::kException:
        return LoadString(idXmlParserMissing);
    default:
        return {};
    }
}

// Why a file cannot be read, for the message of a failed import.
std::string ReadFailureReason(const std::string& path)
{
    std::string bytes, reason;
    if (ReadFileBytes(path, bytes, &reason))
        return {};
    return reason;
}

// The copy of the document's outline that an import reads into starts at the document's current item and
// caret (an import that keeps the items keeps them too).
void PrepareScratch(COutline& scratch, const COutline& source)
{
    scratch.currentItem = source.currentItem;
    scratch.cursor = source.cursor;
}

}  // namespace

// ---- exports ----

bool COutlinerDoc::ExportCsvFile(const std::string& path, const std::string& separator)
{
    COutlineItemSet excluded;
    if (GetAppSettings().GetExportFilter())
        GetHiddenItemIds(excluded);
    return WriteExport(path, [&](CFile& file) {
        CTextSink sink(file);
        outline.WriteCsv(sink, separator, excluded);
    });
}

bool COutlinerDoc::ExportTextFile(const std::string& path)
{
    const CTarvikAppSettings& settings = GetAppSettings();
    COutlineItemSet excluded;
    if (settings.GetExportFilter())
        GetHiddenItemIds(excluded);
    const unsigned options = settings.GetExportFlags();
    return WriteExport(path, [&](CFile& file) {
        CTextSink sink(file);
        outline.WriteTextReport(sink, options, excluded);
    });
}

bool COutlinerDoc::ExportHtmlFile(const std::string& path)
{
    const CTarvikAppSettings& settings = GetAppSettings();
    COutlineItemSet excluded;
    if (settings.GetExportFilter())
        GetHiddenItemIds(excluded);
    const unsigned options = settings.GetExportFlags();
    const std::string& title = GetOutlineName();
    return WriteExport(path, [&](CFile& file) {
        CTextSink sink(file);
        outline.WriteHtmlReport(sink, title, options, excluded);
    });
}

bool COutlinerDoc::ExportTemplateFile(const std::string& path, CTemplateExporter& exporter)
{
    // The path comes from the user's save dialog, never from the template itself; replacing a file the
    // user did not mean to lose needs a yes.
    if (PathIsTaken(path) &&
        GetPrompt().Ask(idReplaceFile, FormatStringId(idReplaceFile, path.c_str()), kQuestionNo) != PromptAnswer::yes)
        return false;
    return WriteExport(path, [&](CFile& file) {
        CTextSink sink(file);
        exporter.Export(sink);
    });
}

bool COutlinerDoc::ExportXmlFile(const std::string& path)
{
    const CTarvikAppSettings& settings = GetAppSettings();
    const std::vector<std::string>& names = GetOutlinerApp().GetOutlineCategoryNames();
    std::string category;
    if (!names.empty())
        category = names[outline.categoryIndex < names.size() ? outline.categoryIndex : 0];
    std::string error;
    bool written = false;
    try {
        written = ExportOutlineXmlFile(outline, path, settings.GetDtdPath(), settings.GetActiveXsltName(), category,
                                       &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!written)
        ReportExportFailure(path, error);
    return written;
}

bool COutlinerDoc::ExportPdbFile(const std::string& path)
{
    return ExportPdbFile(path, outline);
}

bool COutlinerDoc::ExportPdbFile(const std::string& path, COutline& source)
{
    std::string error;
    int result = CPdbExporter::exportCannotCreate;
    try {
        CPdbExporter exporter(&source);
        result = exporter.ExportFile(path, nullptr);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (result != CPdbExporter::exportOk)
        ReportExportFailure(path, error);
    return result == CPdbExporter::exportOk;
}

// ---- imports ----

void COutlinerDoc::TakeImportedOutline(COutline& imported, bool withOutlineCategory)
{
    SwapOutlines(outline, imported);
    // The undo actions and the selection name items of the content that is gone.
    ClearUndo();
    selection.clear();
    if (outline.zoomItem >= outline.GetItemCount())
        outline.zoomItem = -1;
    EnsureOneItem();
    ClampCurrentItem();
    if (withOutlineCategory) {
        const std::string name = outline.outlineCategory;
        GetOutlinerApp().SetOutlineCategoryByName(outline, name);
    }
    MarkModifiedWithoutUndo();
    if (withOutlineCategory)
        if (IOutlineView* view = GetOutlineView())
            view->BuildHeaderColumns();
    UpdateAllViews(nullptr, UpdateHint::itemsInserted);
}

bool COutlinerDoc::ImportCsvFile(const std::string& path)
{
    std::string bytes, reason;
    if (!ReadFileBytes(path, bytes, &reason)) {
        ReportImportFailure(path, reason);
        return false;
    }
    COutline scratch(outline);
    PrepareScratch(scratch, outline);
    try {
        CCsvImporter importer(&scratch);
        importer.ImportBytes(bytes);
    } catch (const std::exception& e) {
        ReportImportFailure(path, e.what());
        return false;
    }
    TakeImportedOutline(scratch, false);
    return true;
}

bool COutlinerDoc::ImportTextFile(const std::string& path)
{
    COutline scratch(outline);
    PrepareScratch(scratch, outline);
    bool read = false;
    std::string reason;
    try {
        read = scratch.ImportTextFile(path);
        if (!read)
            reason = ReadFailureReason(path);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!read) {
        ReportImportFailure(path, reason);
        return false;
    }
    TakeImportedOutline(scratch, false);
    return true;
}

int COutlinerDoc::ImportXmlFile(const std::string& path)
{
    COutline scratch(outline);
    PrepareScratch(scratch, outline);
    int result = CXMLImporter::kException;
    std::string details;
    try {
        CXMLImporter importer(&scratch);
        result = importer.ImportFile(path, nullptr);
        details = importer.GetErrorText();
    } catch (const std::exception& e) {
        result = CXMLImporter::kException;
        details = e.what();
    }
    if (result != CXMLImporter::kImported) {
        GetDialogs().ShowXmlImportFailed(XmlFailureReason(result), details);
        return result;
    }
    TakeImportedOutline(scratch, true);
    return result;
}

int COutlinerDoc::ImportPdbFile(const std::string& path)
{
    COutline scratch(outline);
    PrepareScratch(scratch, outline);
    int result = CPdbImporter::importCannotRead;
    try {
        CPdbImporter importer(&scratch);
        result = importer.ImportFile(path);
    } catch (const std::exception&) {
        result = CPdbImporter::importCannotRead;
    }
    if (result == CPdbImporter::importCannotRead) {
        GetPrompt().Ask(idPdbCannotRead, LoadString(idPdbCannotRead), kWarningOk);
        return result;
    }
    if (result == CPdbImporter::importUnknownKind) {
        GetPrompt().Ask(idPdbUnsupported, LoadString(idPdbUnsupported), kWarningOk);
        return result;
    }
    if (result != CPdbImporter::importOk)
        return result;
    TakeImportedOutline(scratch, true);
    return result;
}

// ---- views for new outlines ----

void COutlinerDoc::SaveViewsAsDefault()
{
    COutlineDefaults defaults = GetNewOutlineDefaults();
    defaults.viewDefs.CopyFrom(outline.viewDefs);
    defaults.customLabel = outline.customLabel;
    defaults.SaveDefaults();
}
