#include "PdbExporter.h"

#include "HandheldRecord.h"
#include "Outline.h"

#include <chrono>

namespace {

// Header values of a new database.
constexpr std::uint16_t kBackupAttribute = 8;
constexpr std::uint16_t kDatabaseVersion = 2;
// The entry count of a database is 16-bit.
constexpr int kMaxRecords = 0xFFFF;
constexpr std::uint32_t kUniqueIdRange = 0xFFFFFF;

// A millisecond tick count; only its middle bits seed the unique ids.
std::uint32_t GetTickCount()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ticks).count());
}

}  // namespace

CPdbExporter::CPdbExporter(COutline* outline) : outline(outline) {}

std::string CPdbExporter::DatabaseNameFromPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t period = name.rfind('.');
    if (period != std::string::npos && period > 0)
        name.resize(period);
    return name;
}

std::uint32_t CPdbExporter::RecordUniqueId(std::uint32_t first, std::size_t index)
{
    // 1 to 0xFFFFFF and round again: a unique id of 0 would mark a record the handheld has not numbered.
    const std::uint64_t start = first == 0 ? 0 : (first - 1) % kUniqueIdRange;
    return static_cast<std::uint32_t>((start + index) % kUniqueIdRange) + 1;
}

int CPdbExporter::ExportFile(const std::string& path, CPrcFile* partner)
{
    const CTarvikAppInfo* partnerInfo = nullptr;
    if (partner) {
        partnerInfo = dynamic_cast<const CTarvikAppInfo*>(partner->GetAppInfo());
        if (!partnerInfo || !partnerInfo->IsOwnDatabase(partner->GetCreator(), partner->GetType()))
            return exportForeignPartner;
    }
    if (outline->GetItemCount() > kMaxRecords)
        return exportCannotCreate;

    appInfo.FromOutline(*outline);
    CPrcFile file(&appInfo, true);

    if (partner) {
        // A partner without a block this program reads has no handheld settings to keep.
        if (partnerInfo->IsLoaded())
            appInfo.KeepHandheldFields(*partnerInfo);
        header = partner->GetHeader();
        header.SetModificationNumber(header.GetModificationNumber() + 1);
        header.SetUniqueIdSeed(0);
        header.SetNextRecordListId(0);
        header.SetEntryCount(0);
    } else {
        header = PdbHeader();
        header.SetName(DatabaseNameFromPath(path));
        header.SetAttributes(kBackupAttribute);
        header.SetVersion(kDatabaseVersion);
        // The handheld's header times count seconds since 1904.
        const std::uint32_t now = PalmSecondsFromDate(COleDateTime::GetCurrentTime());
        header.SetCreationDate(now);
        header.SetModificationDate(now);
        header.SetBackupDate(0xFFFFFFFFu);
        header.SetModificationNumber(1);
        header.SetType("DATO");
        header.SetCreator("QOtl");
    }
    file.SetHeader(header);

    const std::uint32_t firstUniqueId = (GetTickCount() & 0xFFFF00u) + 1;
    std::vector<CPrcResource>& records = file.GetResources();
    records.reserve(static_cast<std::size_t>(outline->GetItemCount()));
    for (int i = 0; i < outline->GetItemCount(); ++i) {
        const COutlineItem& item = *outline->GetItem(i);
        const std::vector<std::uint8_t> record = CHandheldRecord::Encode(item, static_cast<std::uint32_t>(i));
        records.emplace_back(RecordUniqueId(firstUniqueId, static_cast<std::size_t>(i)),
                             CHandheldRecord::GetAttribute(item), record.data(), record.size());
    }

    try {
        if (!file.WriteFile(path))
            return exportCannotCreate;
    } catch (const CPalmFormatException&) {
        // More than the format can describe; nothing was written.
        return exportCannotCreate;
    }
    return exportOk;
}
