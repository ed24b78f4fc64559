#include "PdbImporter.h"

#include "CodePage.h"
#include "File.h"
#include "HandheldRecord.h"
#include "Outline.h"
#include "OutlineState.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// The file format number ValidateAfterLoad is given for handheld databases.
constexpr std::uint32_t kHandheldFormatVersion = 14;

// "TFst" records: level, done flag, then the text; the note starts three bytes after the text's zero.
constexpr std::size_t kTfstLevel = 17;
constexpr std::size_t kTfstDone = 26;
constexpr std::size_t kTfstText = 38;
constexpr std::size_t kTfstNoteGap = 3;

// "APBF" records: flags, start and due date words, percent, level, then text and note back to back.
constexpr std::size_t kApbfFlags = 1;
constexpr std::size_t kApbfStart = 6;
constexpr std::size_t kApbfDue = 8;
constexpr std::size_t kApbfPercent = 14;
constexpr std::size_t kApbfLevel = 15;
constexpr std::size_t kApbfText = 16;
constexpr std::size_t kApbfTextLimit = 1000;

// The bytes from `at` up to the next zero byte within the record; the zero is passed. False when the
// record ends first.
bool TakeTerminated(const CPdbRecord& record, std::size_t& at, std::string& out)
{
    const std::size_t size = record.GetSize();
    if (at >= size)
        return false;
    const std::uint8_t* begin = record.data.data() + at;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, size - at));
    if (!zero)
        return false;
    out.assign(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(zero - begin));
    at += out.size() + 1;
    return true;
}

// A trailing string that the record may cut short: empty when it starts at or past the end, else up to
// its zero or the record's end.
std::string TakeTrailing(const CPdbRecord& record, std::size_t at)
{
    std::string out;
    if (!TakeTerminated(record, at, out) && at < record.GetSize())
        out.assign(reinterpret_cast<const char*>(record.data.data() + at), record.GetSize() - at);
    return out;
}

std::string ToDesktopText(const std::string& handheldText)
{
    return HandheldLineBreaksToDesktop(PalmTextToAnsi(handheldText));
}

}  // namespace

CPdbImporter::CPdbImporter(COutline* outline) : outline(outline), prcFile(&appInfo, true) {}

int CPdbImporter::ImportFile(const std::string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return importCannotRead;
    return ImportImage(bytes);
}

int CPdbImporter::ImportImage(std::string_view bytes)
{
    if (prcFile.Read(bytes) != 0)
        return importCannotRead;
    const std::string creator = prcFile.GetCreator();
    const std::string type = prcFile.GetType();

    enum class Kind { tfst, apbf, own } kind;
    if (creator == "TFst" && (type == "Outl" || type == "ImpO" || type == "ImpT"))
        kind = Kind::tfst;
    else if (creator == "APBF" && type == "Data")
        kind = Kind::apbf;
    else if (appInfo.IsOwnDatabase(creator, type))
        kind = Kind::own;
    else
        return importUnknownKind;
    if (kind == Kind::own && appInfo.GetReadResult() == CTarvikAppInfo::readDamaged)
        return importCannotRead;

    // Everything happens on a scratch outline; the target changes only when the import succeeds.
    COutline scratch;
    CopyOutlineSettings(scratch, *outline);
    if (kind == Kind::own && prcFile.GetRecords().empty())
        scratch.items.CopyFrom(outline->items);

    int result = importOk;
    switch (kind) {
    case Kind::tfst:
        result = ImportTfstDatabase(scratch);
        break;
    case Kind::apbf:
        result = ImportApbfDatabase(scratch);
        break;
    case Kind::own:
        result = ImportOwnDatabase(scratch);
        break;
    }
    if (result != importOk)
        return result;
    scratch.ValidateAfterLoad(kHandheldFormatVersion);
    SwapOutlines(*outline, scratch);
    return importOk;
}

int CPdbImporter::ImportOwnDatabase(COutline& target)
{
    const std::vector<CPdbRecord>& records = prcFile.GetRecords();
    if (!records.empty())
        target.RemoveAllItems();
    // A database without a block of a known version says nothing about the settings: they stay.
    if (appInfo.IsLoaded())
        appInfo.ToOutline(target);

    // Items in the order of their position field; equal positions keep the file's order, and records
    // too short to hold one come last (they are skipped below).
    std::vector<std::uint32_t> positions(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!CHandheldRecord::GetPosition(records[i].data.data(), records[i].GetSize(), positions[i]))
            positions[i] = 0xFFFFFFFFu;
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&positions](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });

    target.ReserveItems(static_cast<int>(records.size()));
    for (std::size_t index : order) {
        const CPdbRecord& stored = records[index];
        CHandheldRecord record;
        if (!record.Parse(stored.data.data(), stored.GetSize()))
            continue;
        const int at = target.InsertNewItem(-1, 0);
        record.ApplyTo(*target.GetItem(at), stored.attribute);
    }
    return importOk;
}

int CPdbImporter::ImportTfstDatabase(COutline& target)
{
    const std::vector<CPdbRecord>& records = prcFile.GetRecords();
    if (!records.empty())
        target.RemoveAllItems();
    // The first record describes the database, not an entry.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const CPdbRecord& record = records[i];
        std::size_t at = kTfstText;
        std::string text;
        if (!TakeTerminated(record, at, text))
            continue;
        const std::string note = TakeTrailing(record, at + kTfstNoteGap);

        COutlineItem& item = *target.GetItem(target.InsertNewItem(-1, 0));
        item.SetText(ToDesktopText(text));
        item.SetNote(ToDesktopText(note));
        item.SetPercentComplete(record.data[kTfstDone] != 0 ? 100 : 0);
        item.SetLevel(record.data[kTfstLevel]);
    }
    return importOk;
}

int CPdbImporter::ImportApbfDatabase(COutline& target)
{
    const std::vector<CPdbRecord>& records = prcFile.GetRecords();
    // The first record carries the database's options; without it the file is not a database of this kind.
    if (records.empty())
        return importCannotRead;
    const bool tasks = records[0].GetSize() >= 1 && (records[0].data[0] & 1) != 0;
    target.RemoveAllItems();

    for (std::size_t i = 1; i < records.size(); ++i) {
        const CPdbRecord& record = records[i];
        std::size_t at = kApbfText;
        std::string text;
        if (!TakeTerminated(record, at, text))
            continue;
        const std::string note = TakeTrailing(record, at);
        const std::uint8_t* data = record.data.data();
        const std::uint8_t flags = data[kApbfFlags];
        const std::uint16_t start = LoadBigEndian16(data + kApbfStart);
        const std::uint16_t due = LoadBigEndian16(data + kApbfDue);

        std::string desktopText = ToDesktopText(text);
        if (desktopText.size() > kApbfTextLimit)
            desktopText = CutOnCharBoundary(desktopText, kApbfTextLimit - 1);

        COutlineItem& item = *target.GetItem(target.InsertNewItem(-1, 0));
        // A date word that names no calendar day gives no date rather than an invalid one.
        if (start != 0xFFFF) {
            const COleDateTime date = UnpackPalmDateTime(start, 0);
            if (date.IsValid())
                item.SetStartDate(date);
        }
        if (due != 0xFFFF) {
            const COleDateTime date = UnpackPalmDateTime(due, 0);
            if (date.IsValid())
                item.SetDueDate(date);
        }
        item.SetPriority((flags & 15) + 1);
        item.SetType((flags & 0x80) == 0 ? kItemSimple : (tasks ? kItemTask : kItemTodo));
        item.SetPercentComplete(data[kApbfPercent]);
        item.SetText(desktopText);
        item.SetNote(ToDesktopText(note));
        item.SetLevel(data[kApbfLevel] & 15);
    }
    return importOk;
}
