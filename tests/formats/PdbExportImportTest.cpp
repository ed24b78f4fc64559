/*
 * Tests the export of outlines to handheld databases and the import of such databases, through
 * files on disk and through images in memory. The helpers build outlines, encode single records
 * and assemble whole databases with a chosen creator, type, block and record list. An exporter or
 * BuildDatabase supplies the bytes, an importer reads them into a second outline, and the test
 * compares the two. Failure tests take the text from Describe before the import and again after
 * it, so a partial change shows up as a difference. Where the result depends on the current time,
 * a fixed clock must be in scope before the outline is built.
 */
#include "PdbExporter.h"
#include "PdbImporter.h"

#include "File.h"
#include "HandheldRecord.h"
#include "HandheldTestOutline.h"
#include "Outline.h"
#include "PalmTestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace handheld_test;
namespace fs = std::filesystem;

// A private folder for the files a test writes.
class PdbFiles : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so a test does not run
    // with folder unset.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-pdb-XXXXXX").string();
        // mkdtemp replaces the six X's inside the buffer it is given, hence the writable string;
        // folder is taken from pattern only after that call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    // Removes whatever the test wrote along with the folder, so tests need not delete their own
    // files.
    void TearDown() override { fs::remove_all(folder); }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

// Everything of an outline that an import may change, as text, to show that a failed import changed
// nothing.
std::string Describe(const COutline& outline, bool withKnownIds = true)
{
    // Items are written in outline order, so a changed order alone already changes the text.
    // Creation and completion dates, positions and links are not part of it; tests that care about
    // those compare them directly.
    std::ostringstream s;
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        const COutlineItem& item = *outline.GetItem(i);
        s << item.GetId() << ' ' << item.GetLevel() << ' ' << item.GetText() << '|' << item.GetNote() << '|'
          << item.GetContact() << '|' << item.GetKeywords() << ' ' << item.GetCategory() << ' ' << item.GetType()
          << ' ' << item.GetPriority() << ' ' << item.GetPercentComplete() << ' ' << item.GetStartDate().GetValue()
          << ' ' << item.GetDueDate().GetValue() << '\n';
    }
    const CCategoryList& categories = outline.items.GetCategories();
    for (int i = 0; i < categories.GetCount(); ++i)
        s << "cat " << categories.GetName(i) << ' ' << categories.IsModified(i) << ' ' << categories.GetIcon(i) << '\n';
    // Only the name of a filter goes in here, and for a view the name and the column count. Equal
    // text therefore does not prove equal filters or views.
    for (const CItemFilter& filter : outline.filters)
        s << "filter " << filter.name << '\n';
    for (const COutlineViewDef& view : outline.viewDefs)
        s << "view " << view.name << ' ' << view.columns.GetCount() << '\n';
    s << outline.viewDefs.currentName << ' ' << outline.activeFilter << ' ' << outline.outlineId << ' '
      << outline.customLabel << ' ' << outline.outlineCategory << ' ' << outline.showDates << ' '
      << outline.defaultType << ' ' << outline.colorBy << ' ' << outline.zoomItem << ' ' << outline.currentItem
      << ' ' << outline.syncGeneration << '\n';
    // The known ids can be left out because a successful import changes them even when all else
    // matches; a failed import must keep them, so those tests leave the default.
    if (withKnownIds) {
        for (std::uint32_t id : outline.knownIds)
            s << "known " << id << '\n';
    }
    // The deleted ids come from the outline's own calculation, so they are compared even when the
    // known ids are left out.
    COutlineItemSet deleted;
    outline.GetDeletedItemIds(deleted);
    for (std::uint32_t id : deleted)
        s << "deleted " << id << '\n';
    for (std::uint32_t id : outline.collapsedIds)
        s << "collapsed " << id << '\n';
    // The generation of each set is printed with its sixteen colors, so a set that was replaced by
    // an equal one of another generation still shows.
    for (const CColorSet& set : outline.colorSets.sets) {
        s << "colors " << set.GetGeneration();
        for (int k = 0; k < 16; ++k)
            s << ' ' << set.GetColor(k);
        s << '\n';
    }
    return s.str();
}

// Passing -1 appends, so items end up in the order of the calls. The returned pointer refers to
// the item inside the outline and lets the caller fill in further fields.
COutlineItem* AddHandheldItem(COutline& outline, std::uint32_t id, std::uint32_t level, const std::string& text)
{
    COutlineItem* item = outline.GetItem(outline.InsertNewItem(-1, id));
    item->SetLevel(level);
    item->SetText(text);
    return item;
}

// A populated outline with a small tree of items that use every field.
void BuildOutline(COutline& outline)
{
    // Supplies the settings that the tests look for later, such as the label "Hours" and the
    // filter "Beta"; the lines below add the items and override a few fields.
    Populate(outline);
    // The line break inside the text and the one in the note must come back from a round trip as
    // the same two characters.
    COutlineItem* project = AddHandheldItem(outline, 1, 0, "Project\r\nsecond line");
    project->SetType(kItemTodo);
    project->SetNote("Note line 1\r\nNote line 2");
    // The bytes C3 A9 are one accented letter in UTF-8, so the round trip also covers text outside
    // ASCII.
    project->SetContact("Ann B\xC3\xA9");
    project->SetKeywords("home|work");
    project->SetPriority(2);
    project->SetCategory(1);
    project->SetStartDate(COleDateTime(2024, 1, 2, 0, 0, 0));
    project->SetDueDate(COleDateTime(2024, 2, 3, 0, 0, 0));
    project->SetPercentComplete(30);
    project->SetCustom1(150);
    project->SetLink(0x01000042u);
    project->SetNextActionParent(true);
    project->SetCreateDate(COleDateTime(2023, 12, 24, 18, 45, 0));
    project->SetPosHint(kPosHintFirst);
    // Id 256 sits between 1 and 3, so the order of ids differs from the order of items, and it
    // does not fit in one byte. Mixing up ids and positions, or keeping only a low byte, would
    // fail the comparisons.
    COutlineItem* done = AddHandheldItem(outline, 256, 1, "Done task");
    done->SetType(kItemTask);
    done->SetPercentComplete(100);
    done->SetCompletedDate(COleDateTime(2024, 3, 4, 0, 0, 0));
    done->SetCategory(4);
    COutlineItem* plain = AddHandheldItem(outline, 3, 1, "Plain");
    plain->SetType(kItemSimple);
    // A negative number, next to the 150 above, checks that the sign survives the record.
    plain->SetCustom1(-7);
    AddHandheldItem(outline, 4, 0, "Other");
    outline.RenumberPositions();
    outline.zoomItem = 0;
    outline.currentItem = 2;
    // Both sets are cleared first so that they hold exactly the ids listed here, whatever Populate
    // put in them.
    outline.collapsedIds.clear();
    outline.collapsedIds.insert({1u, 256u});
    outline.knownIds.clear();
    // Id 999 belongs to none of the four items, while the other four ids each have one.
    outline.knownIds.insert({1u, 256u, 3u, 4u, 999u});
    // Done last, after the setters above, so that each item leaves with a known mask of its own:
    // 0x101, 0x200, 0x103 and 0x104 for ids 1, 256, 3 and 4.
    for (COutlineItem* item : outline.items)
        item->SetModifiedMask(0x100u + item->GetId());
}

// A block that writes whatever bytes it is given, for databases of other kinds and damaged blocks.
class RawAppInfo : public CPrcAppInfo {
public:
    // Takes the bytes by value and moves them in, so the caller's vector can be changed or dropped
    // afterwards.
    explicit RawAppInfo(Bytes bytes) : bytes(std::move(bytes)) {}
    // With no bytes the archive is not even opened, so nothing at all is written for the block.
    void Write(CPalmArchive& archive) override
    {
        if (bytes.empty())
            return;
        archive.OpenForWriting();
        archive.WriteBytes(bytes.data(), bytes.size());
    }
    Bytes bytes;
};

// A record database of the given kind in memory: the block (null for none) and the records with their
// attribute bytes.
std::string BuildDatabase(const std::string& creator, const std::string& type, CPrcAppInfo* block,
                          const std::vector<std::pair<Bytes, std::uint8_t>>& records)
{
    // The block stays the caller's: tests pass the address of a local object, which has to live
    // until this function returns.
    CPrcFile file(block, true);
    PdbHeader header;
    header.SetName("Test database");
    header.SetType(type);
    header.SetCreator(creator);
    // This number and the creation date are arbitrary but fixed, so the test that writes over a
    // partner can expect 8 and 12345 afterwards.
    header.SetModificationNumber(7);
    header.SetCreationDate(12345);
    file.SetHeader(header);
    // The ids in the record list run 0x10, 0x11 and so on. They are independent of the item ids,
    // which RecordOf encodes inside the record data.
    std::uint32_t uniqueId = 0x10;
    for (const auto& [data, attribute] : records)
        file.GetResources().emplace_back(uniqueId++, attribute, data.data(), data.size());
    CMemFile sink;
    file.Write(sink);
    // Bytes 52 to 55 of the header are the four-byte offset of the block. They are patched in the
    // finished image because the writer has filled them by then.
    std::string bytes = sink.TakeData();
    // Without a block the header names none (the writer sets the offset either way).
    if (!block)
        std::fill(bytes.begin() + 52, bytes.begin() + 56, '\0');
    return bytes;
}

// Encodes an item that belongs to no outline, which is why the position is a separate argument and
// can be repeated or far out of range. The fixed creation date keeps the bytes independent of the
// clock.
Bytes RecordOf(const std::string& text, std::uint32_t position, std::uint32_t id)
{
    COutlineItem item;
    item.SetText(text);
    item.SetId(id);
    item.SetType(kItemTodo);
    item.SetCreateDate(kNow);
    return CHandheldRecord::Encode(item, position);
}

// Comparing the whole list checks the number of items, their texts and their order in one step.
std::vector<std::string> ItemTexts(const COutline& outline)
{
    std::vector<std::string> texts;
    for (int i = 0; i < outline.GetItemCount(); ++i)
        texts.push_back(outline.GetItem(i)->GetText());
    return texts;
}

// An ASSERT macro needs a function that returns void, so a failed read is only recorded here and
// the caller goes on with whatever bytes there are.
std::string ReadAll(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
    return bytes;
}

// The file must hold at least PdbHeader::size bytes, as the copy does not check the length.
PdbHeader HeaderOf(const std::string& file)
{
    PdbHeader header;
    std::copy(file.begin(), file.begin() + PdbHeader::size, header.bytes.begin());
    return header;
}

// An outline that an import must leave alone when it fails.
void BuildTarget(COutline& outline)
{
    // The last argument marks the category as modified, a flag that must also survive an import
    // that leaves the settings alone.
    outline.items.GetCategories().SetName(3, "Keep me", true);
    // Ids 11 and 12 do not occur in BuildOutline, so items of the target cannot be mistaken for
    // imported ones.
    AddHandheldItem(outline, 11, 0, "Existing");
    AddHandheldItem(outline, 12, 1, "Child");
    outline.customLabel = "Existing label";
    outline.outlineId = 0x1111;
    outline.filters.AddFilter(MakeFilter("Existing"));
    // Index 0 is the filter added just before, so the order of these two lines matters.
    outline.SetActiveFilter(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Export

TEST(PdbExporter, DatabaseNamesAndUniqueIds)
{
    // The last dot of the last path component starts the extension. A dot in a folder name does
    // not count, a leading dot belongs to the name, and a trailing dot is dropped.
    const std::pair<const char*, const char*> names[] = {
        {"/home/u/Outlines/Plan.v2.PDB", "Plan.v2"},
        {"plan", "plan"},
        {"/tmp/a.b/plan", "plan"},
        {"/tmp/.hidden", ".hidden"},
        {"Plan.", "Plan"},
        // Only '/' separates folders here.
        {"C:\\Outlines\\Plan.PDB", "C:\\Outlines\\Plan"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(CPdbExporter::DatabaseNameFromPath(path), name) << path;

    // Ids have 24 bits, and 0 is skipped when they wrap. From 0xFFFF01, index 254 gives 0xFFFFFF,
    // index 255 gives 1, and index 300 is 46 steps past 0xFFFFFF and gives 46.
    const struct {
        std::uint32_t first;
        std::size_t index;
        std::uint32_t id;
    } ids[] = {
        {0x123401, 0, 0x123401}, {0x123401, 5, 0x123406}, {0xFFFF01, 254, 0xFFFFFF},
        {0xFFFF01, 255, 1},       {0xFFFF01, 300, 46},     {1, 0xFFFFFE, 0xFFFFFF}, {1, 0xFFFFFF, 1},
    };
    for (const auto& c : ids)
        EXPECT_EQ(CPdbExporter::RecordUniqueId(c.first, c.index), c.id) << c.first << ' ' << c.index;
}

// Exports without a partner, so the header must come from the file name, the clock and fixed
// values. The record list is then read byte by byte rather than through the importer, so that an
// error shared by both sides cannot hide.
TEST_F(PdbFiles, ANewDatabaseHasItsOwnHeader)
{
    // Must be in place before the export, as the header dates are compared with exactly this
    // moment.
    CFixedClockScope clock(kNow);
    COutline outline;
    BuildOutline(outline);
    CPdbExporter exporter(&outline);
    const std::string path = Path("Plan.v2.PDB");
    ASSERT_EQ(exporter.ExportFile(path, nullptr), CPdbExporter::exportOk);
    EXPECT_EQ(exporter.GetOutline(), &outline);

    const std::string file = ReadAll(path);
    const PdbHeader header = HeaderOf(file);
    EXPECT_EQ(header.GetName(), "Plan.v2");
    EXPECT_EQ(header.GetAttributes(), 8);
    EXPECT_EQ(header.GetVersion(), 2);
    // Header times are seconds since 1904, as the handheld counts them.
    EXPECT_EQ(header.GetCreationDate(), PalmSecondsFromDate(kNow));
    EXPECT_EQ(header.GetModificationDate(), PalmSecondsFromDate(kNow));
    EXPECT_EQ(DateFromPalmSeconds(header.GetCreationDate()), kNow);
    EXPECT_EQ(header.GetBackupDate(), 0xFFFFFFFFu);
    EXPECT_EQ(header.GetModificationNumber(), 1u);
    EXPECT_EQ(header.GetType(), "DATO");
    EXPECT_EQ(header.GetCreator(), "QOtl");
    EXPECT_EQ(header.GetUniqueIdSeed(), 0u);
    // Fatal on a mismatch, because the loop below reads four list entries straight from the file's
    // bytes.
    ASSERT_EQ(header.GetEntryCount(), 4);
    // The header takes 78 bytes, each list entry 8, and two more bytes follow the list: 78 + 32 +
    // 2 = 112.
    EXPECT_EQ(header.GetAppInfoOffset(), 78u + 8 * 4 + 2);

    // Records in item order; attribute bytes carry the categories; unique ids count up from ...01.
    const auto* list = reinterpret_cast<const std::uint8_t*>(file.data()) + 78;
    // A list entry is four bytes of record offset, one attribute byte and three bytes of unique
    // id, high byte first. The first id is read from the file since only its low byte is known in
    // advance.
    const std::uint32_t firstId = (std::uint32_t(list[5]) << 16) | (list[6] << 8) | list[7];
    EXPECT_EQ(firstId & 0xFF, 1u);
    // The categories BuildOutline gives its items: 1 for the first, 4 for the second, and none set
    // for the last two.
    const std::uint8_t attributes[] = {1, 4, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t* entry = list + 8 * i;
        EXPECT_EQ(entry[4], attributes[i]);
        const std::uint32_t id = (std::uint32_t(entry[5]) << 16) | (entry[6] << 8) | entry[7];
        EXPECT_EQ(id, firstId + i);
        const std::uint32_t offset = LoadBigEndian32(entry);
        // Guards the next read: the position occupies bytes 24 to 27 of a record and must lie
        // inside the file.
        ASSERT_LT(offset + 40u, file.size());
        EXPECT_EQ(LoadBigEndian32(reinterpret_cast<const std::uint8_t*>(file.data()) + offset + 24), i);
    }

    // A name longer than the field keeps its first 31 characters.
    const std::string longName(40, 'n');
    // The path has no dot, so all 40 letters reach the name field and the cut there is what gets
    // tested.
    ASSERT_EQ(exporter.ExportFile(Path(longName), nullptr), CPdbExporter::exportOk);
    EXPECT_EQ(HeaderOf(ReadAll(Path(longName))).GetName(), std::string(31, 'n'));

    // An empty outline is a valid database of no records.
    COutline empty;
    CPdbExporter emptyExporter(&empty);
    ASSERT_EQ(emptyExporter.ExportFile(Path("empty.pdb"), nullptr), CPdbExporter::exportOk);
    EXPECT_EQ(HeaderOf(ReadAll(Path("empty.pdb"))).GetEntryCount(), 0);
    // The same sum with no entries: 78 + 0 + 2.
    EXPECT_EQ(HeaderOf(ReadAll(Path("empty.pdb"))).GetAppInfoOffset(), 80u);

    // The exporter does not create missing folders; it reports that the file cannot be created.
    EXPECT_EQ(exporter.ExportFile(Path("missing/folder/x.pdb"), nullptr), CPdbExporter::exportCannotCreate);
}

// Sends an outline through a file into an empty one. Fields are compared item by item first, so
// that a failure names the item and the field, then the rest is compared as text.
TEST_F(PdbFiles, ExportThenImportGivesTheSameItemsAndSettings)
{
    // kNow falls on a whole minute, so a creation date taken from this clock loses nothing in the
    // record.
    CFixedClockScope clock(kNow);  // created dates keep minutes, not seconds
    COutline outline;
    BuildOutline(outline);
    CPdbExporter exporter(&outline);
    ASSERT_EQ(exporter.ExportFile(Path("round.pdb"), nullptr), CPdbExporter::exportOk);

    COutline back;
    CPdbImporter importer(&back);
    ASSERT_EQ(importer.ImportFile(Path("round.pdb")), CPdbImporter::importOk);
    // Has to be fatal: the loop indexes both outlines with the count of the first.
    ASSERT_EQ(back.GetItemCount(), outline.GetItemCount());
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        const COutlineItem& a = *outline.GetItem(i);
        const COutlineItem& b = *back.GetItem(i);
        SCOPED_TRACE(a.GetText());
        EXPECT_EQ(b.GetId(), a.GetId());
        EXPECT_EQ(b.GetLevel(), a.GetLevel());
        // Compared with the index rather than with the source item, so positions must run from 0
        // without gaps.
        EXPECT_EQ(b.GetPosition(), i);
        EXPECT_EQ(b.GetText(), a.GetText());
        EXPECT_EQ(b.GetNote(), a.GetNote());
        EXPECT_EQ(b.GetContact(), a.GetContact());
        EXPECT_EQ(b.GetKeywords(), a.GetKeywords());
        EXPECT_EQ(b.GetType(), a.GetType());
        EXPECT_EQ(b.IsNextActionParent(), a.IsNextActionParent());
        EXPECT_EQ(b.GetPriority(), a.GetPriority());
        EXPECT_EQ(b.GetPercentComplete(), a.GetPercentComplete());
        EXPECT_EQ(b.GetCategory(), a.GetCategory());
        EXPECT_EQ(b.GetCustom1(), a.GetCustom1());
        EXPECT_EQ(b.GetLink(), a.GetLink());
        EXPECT_EQ(b.GetPosHint(), a.GetPosHint());
        EXPECT_EQ(b.GetCreateDate(), a.GetCreateDate());
        EXPECT_EQ(b.GetStartDate(), a.GetStartDate());
        EXPECT_EQ(b.GetDueDate(), a.GetDueDate());
        EXPECT_EQ(b.GetCompletedDate(), a.GetCompletedDate());
        EXPECT_EQ(b.GetModifiedMask(), a.GetModifiedMask());
    }
    // The known ids are the deleted ones until the next save; the deleted ids stay the same.
    EXPECT_EQ(Describe(back, false), Describe(outline, false));
    // Describe prints little more than the names of filters and views, so their full contents are
    // compared here.
    for (int i = 0; i < outline.filters.GetCount(); ++i)
        EXPECT_TRUE(back.filters[i] == outline.filters[i]);
    EXPECT_TRUE(back.viewDefs == outline.viewDefs);
    // Fatal, since the pointer is used on the next line.
    ASSERT_NE(back.GetActiveFilter(), nullptr);
    EXPECT_EQ(back.GetActiveFilter()->name, "Beta");
    EXPECT_EQ(back.customLabel, "Hours");
    EXPECT_EQ(back.completedColor, outline.completedColor);
    EXPECT_EQ(back.items.GetCategories(), outline.items.GetCategories());
}

// Imports a partner database, adds an item and exports with that partner passed along. Header and
// block fields that the outline itself does not hold must come through unchanged.
TEST_F(PdbFiles, WritingBackOverThePartnerKeepsItsHeaderAndHandheldSettings)
{
    // The handheld's database: its own name, dates and settings.
    COutline handheld;
    BuildOutline(handheld);
    CTarvikAppInfo handheldBlock;
    handheldBlock.FromOutline(handheld);
    // Set after FromOutline, so filling the block from the outline cannot replace these two
    // values.
    handheldBlock.computerName = "DESK-7";
    handheldBlock.handheldWord1 = 42;
    const std::string partnerPath = Path("Partner.pdb");
    // The partner has no records, so the import brings only settings, and the item added below is
    // the only one to be written.
    ASSERT_TRUE(WriteFileAtomically(partnerPath, BuildDatabase("QOtl", "DATO", &handheldBlock, {})));

    COutline merged;
    CPdbImporter importer(&merged);
    ASSERT_EQ(importer.ImportFile(partnerPath), CPdbImporter::importOk);
    AddHandheldItem(merged, 50, 0, "Merged item");
    CPdbExporter exporter(&merged);
    const std::string backPath = Path("Partner(0001).import.pdb");
    // The partner is the importer's own file object, so the importer must still exist during this
    // call.
    ASSERT_EQ(exporter.ExportFile(backPath, &importer.GetPrcFile()), CPdbExporter::exportOk);

    const PdbHeader header = HeaderOf(ReadAll(backPath));
    // The name comes from the partner and not from the new path, and the modification number goes
    // one up, from 7 to 8.
    EXPECT_EQ(header.GetName(), "Test database");
    EXPECT_EQ(header.GetModificationNumber(), 8u);
    EXPECT_EQ(header.GetCreationDate(), 12345u);
    EXPECT_EQ(header.GetEntryCount(), 1);
    EXPECT_EQ(header.GetType(), "DATO");

    COutline reread;
    CPdbImporter check(&reread);
    ASSERT_EQ(check.ImportFile(backPath), CPdbImporter::importOk);
    EXPECT_EQ(check.GetAppInfo().computerName, "DESK-7");
    EXPECT_EQ(check.GetAppInfo().handheldWord1, 42);
    EXPECT_EQ(ItemTexts(reread), std::vector<std::string>{"Merged item"});
}

// Importing another outliner's database is allowed, but using it as the partner of an export is
// refused. The bytes on disk are compared as well, because an error code alone would not show that
// the file was left untouched.
TEST_F(PdbFiles, AnotherApplicationsDatabaseIsNeverOverwritten)
{
    const std::string path = Path("Other.pdb");
    Bytes first(40, 0);
    // In this kind of record the text starts at byte 38. The five zeros added after it are the end
    // of the text, the three bytes between text and note, and the end of an empty note.
    Bytes entry(38, 0);
    const std::string text = "Entry";
    entry.insert(entry.end(), text.begin(), text.end());
    entry.insert(entry.end(), 5, 0);
    ASSERT_TRUE(WriteFileAtomically(path, BuildDatabase("TFst", "Outl", nullptr, {{first, 0}, {entry, 0}})));
    const std::string before = ReadAll(path);

    COutline outline;
    CPdbImporter importer(&outline);
    ASSERT_EQ(importer.ImportFile(path), CPdbImporter::importOk);
    CPdbExporter exporter(&outline);
    EXPECT_EQ(exporter.ExportFile(path, &importer.GetPrcFile()), CPdbExporter::exportForeignPartner);
    EXPECT_EQ(ReadAll(path), before);
}

// ---------------------------------------------------------------------------------------------------
// Import of the program's own databases

TEST(PdbImporter, RecordsComeInTheOrderOfTheirPositions)
{
    CTarvikAppInfo block;
    COutline source;
    block.FromOutline(source);
    // Positions are listed in file order and each text carries its file index. With 2, 0, 1 the
    // second record comes first, then the third, then the first: r1, r2, r0.
    const struct {
        std::vector<std::uint32_t> positions;
        std::vector<std::string> order;
    } cases[] = {
        {{2, 0, 1}, {"r1", "r2", "r0"}},
        // Equal positions keep the file's order; a far position comes last.
        {{1, 1000000, 1, 0}, {"r3", "r0", "r2", "r1"}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<Bytes, std::uint8_t>> records;
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            records.push_back({RecordOf("r" + std::to_string(i), c.positions[i], 100 + std::uint32_t(i)), 0});
        COutline outline;
        CPdbImporter importer(&outline);
        ASSERT_EQ(importer.ImportImage(BuildDatabase("QOtl", "DATO", &block, records)), CPdbImporter::importOk);
        EXPECT_EQ(ItemTexts(outline), c.order);
        // Stored positions only decide the order; afterwards the items are numbered from 0, so the
        // 1000000 is gone.
        for (int i = 0; i < outline.GetItemCount(); ++i)
            EXPECT_EQ(outline.GetItem(i)->GetPosition(), i);
    }
}

TEST(PdbImporter, ShortRecordsAreSkipped)
{
    CTarvikAppInfo block;
    COutline source;
    block.FromOutline(source);
    // An encoded record ends with the zero of its note, so dropping the last byte leaves
    // everything else intact and tests that one check.
    Bytes unterminated = RecordOf("cut", 1, 201);
    unterminated.pop_back();  // the note loses its zero
    // Only the first record is complete. Its attribute 3 must become the item's category, which
    // RecordOf itself does not set.
    const std::vector<std::pair<Bytes, std::uint8_t>> records = {
        {RecordOf("kept", 0, 200), 3}, {unterminated, 0}, {Bytes(30, 1), 0}, {Bytes(), 0}};
    COutline outline;
    CPdbImporter importer(&outline);
    // An unreadable record does not fail the import; it is left out and the others are still
    // taken.
    ASSERT_EQ(importer.ImportImage(BuildDatabase("QOtl", "DATO", &block, records)), CPdbImporter::importOk);
    EXPECT_EQ(ItemTexts(outline), std::vector<std::string>{"kept"});
    EXPECT_EQ(outline.GetItem(0)->GetCategory(), 3);
}

// Records replace the items of the outline, but an empty record list does not clear them. The
// block is still applied, so old items and new settings end up together.
TEST(PdbImporter, ADatabaseWithoutRecordsKeepsTheItemsAndTakesTheSettings)
{
    COutline source;
    BuildOutline(source);
    source.zoomItem = -1;
    CTarvikAppInfo block;
    block.FromOutline(source);
    COutline outline;
    BuildTarget(outline);
    CPdbImporter importer(&outline);
    ASSERT_EQ(importer.ImportImage(BuildDatabase("QOtl", "DATO", &block, {})), CPdbImporter::importOk);
    EXPECT_EQ(ItemTexts(outline), (std::vector<std::string>{"Existing", "Child"}));
    EXPECT_EQ(outline.customLabel, "Hours");
    EXPECT_EQ(outline.outlineId, 0x123456u);
    EXPECT_EQ(outline.items.GetCategories().GetName(1), "Caf\xC3\xA9");
}

TEST(PdbImporter, AMissingOrOldBlockLeavesTheSettingsAlone)
{
    COutline source;
    BuildOutline(source);
    CTarvikAppInfo current;
    current.FromOutline(source);
    CPalmArchive archive;
    current.Write(archive);
    Bytes oldBytes = archive.DetachBuffer();
    // Changes a single 16-bit value in an otherwise complete block, so it is this value alone that
    // makes the importer pass the block over.
    StoreBigEndian16(&oldBytes[276], 7);
    RawAppInfo oldBlock(oldBytes);

    const std::vector<std::pair<Bytes, std::uint8_t>> records = {{RecordOf("from handheld", 0, 300), 2}};
    // The casts give both list elements the same type, without which the loop's braced list would
    // not compile.
    for (CPrcAppInfo* block : {static_cast<CPrcAppInfo*>(nullptr), static_cast<CPrcAppInfo*>(&oldBlock)}) {
        COutline outline;
        BuildTarget(outline);
        const std::string before = Describe(outline);
        CPdbImporter importer(&outline);
        ASSERT_EQ(importer.ImportImage(BuildDatabase("QOtl", "DATO", block, records)), CPdbImporter::importOk);
        // Both items of the target are replaced although its settings stay, so records and block
        // are handled independently.
        EXPECT_EQ(ItemTexts(outline), std::vector<std::string>{"from handheld"});
        EXPECT_EQ(outline.items.GetCategories().GetName(3), "Keep me");
        EXPECT_TRUE(outline.items.GetCategories().IsModified(3));
        EXPECT_EQ(outline.customLabel, "Existing label");
        EXPECT_EQ(outline.outlineId, 0x1111u);
        ASSERT_NE(outline.GetActiveFilter(), nullptr);
        EXPECT_EQ(outline.GetActiveFilter()->name, "Existing");
        EXPECT_NE(Describe(outline), before);  // the items did change
    }
}

TEST(PdbImporter, ADamagedBlockFailsTheImportAndChangesNothing)
{
    COutline source;
    BuildOutline(source);
    CTarvikAppInfo current;
    current.FromOutline(source);
    CPalmArchive archive;
    current.Write(archive);
    Bytes bytes = archive.DetachBuffer();
    // Half the block is missing while its beginning is still good, so the reading fails only after
    // it has started. Settings must not reach the outline before the whole block has been read.
    bytes.resize(bytes.size() / 2);
    RawAppInfo damaged(bytes);

    COutline outline;
    BuildTarget(outline);
    const std::string before = Describe(outline);
    CPdbImporter importer(&outline);
    // The record is sound, yet the import fails as a whole. An old block, by contrast, is passed
    // over and the records are still taken.
    EXPECT_EQ(importer.ImportImage(BuildDatabase("QOtl", "DATO", &damaged, {{RecordOf("x", 0, 1), 0}})),
              CPdbImporter::importCannotRead);
    EXPECT_EQ(Describe(outline), before);
}

// ---------------------------------------------------------------------------------------------------
// The other outliners' databases

TEST(PdbImporter, TfstEntriesFromTheSecondRecordOn)
{
    // Builds a record with the level at byte 17, the done mark at byte 26 and the text from byte
    // 38. Without a note the record stops right after the zero of the text.
    const auto entry = [](std::uint8_t level, std::uint8_t done, const std::string& text, const std::string* note) {
        Bytes r(38, 0);
        r[17] = level;
        r[26] = done;
        r.insert(r.end(), text.begin(), text.end());
        r.push_back(0);
        if (note) {
            // The filler is not zero, so it would turn up in the note if the importer started
            // reading too early.
            r.insert(r.end(), 3, 0xEE);  // the three bytes between text and note
            r.insert(r.end(), note->begin(), note->end());
            r.push_back(0);
        }
        return r;
    };
    const std::string note = "a\nb";
    const std::string unterminated = "tail";
    // Here the note lacks its closing zero and is accepted up to the end of the record, whereas a
    // record of the program's own kind is skipped for the same lack.
    Bytes lastRecord = entry(0, 0, "No zero", nullptr);
    lastRecord.insert(lastRecord.end(), 3, 0);
    lastRecord.insert(lastRecord.end(), unterminated.begin(), unterminated.end());  // the note runs to the end
    // The first record is filled with 0xAB so that it would stand out as an item if it were not
    // passed over.
    const std::vector<std::pair<Bytes, std::uint8_t>> records = {
        {Bytes(80, 0xAB), 0},  // describes the database
        {entry(0, 0, "First\nline", &note), 0},
        {entry(1, 1, "Done", nullptr), 0},
        {Bytes(38, 0), 0},  // too short for its text: skipped
        {lastRecord, 0},
    };
    COutline outline;
    BuildTarget(outline);
    CPdbImporter importer(&outline);
    ASSERT_EQ(importer.ImportImage(BuildDatabase("TFst", "ImpT", nullptr, records)), CPdbImporter::importOk);
    // A single line feed in the source becomes a carriage return and line feed, in texts as well
    // as in notes.
    ASSERT_EQ(ItemTexts(outline), (std::vector<std::string>{"First\r\nline", "Done", "No zero"}));
    EXPECT_EQ(outline.GetItem(0)->GetNote(), "a\r\nb");
    EXPECT_EQ(outline.GetItem(0)->GetPercentComplete(), 0);
    EXPECT_EQ(outline.GetItem(1)->GetPercentComplete(), 100);
    EXPECT_EQ(outline.GetItem(1)->GetLevel(), 1u);
    EXPECT_EQ(outline.GetItem(1)->GetNote(), "");
    EXPECT_EQ(outline.GetItem(2)->GetNote(), "tail");
    // The other kinds' blocks are never read: the settings stay.
    EXPECT_EQ(outline.customLabel, "Existing label");
    EXPECT_EQ(outline.items.GetCategories().GetName(3), "Keep me");

    // Each accepted type; one record only gives an empty outline.
    for (const char* type : {"Outl", "ImpO", "ImpT"}) {
        COutline one;
        BuildTarget(one);
        CPdbImporter oneImporter(&one);
        ASSERT_EQ(oneImporter.ImportImage(BuildDatabase("TFst", type, nullptr, {{Bytes(80, 0), 0}})),
                  CPdbImporter::importOk);
        // The target had two items, so zero also shows that they were removed. A database of the
        // program's own kind with no records keeps them.
        EXPECT_EQ(one.GetItemCount(), 0) << type;
    }
}

TEST(PdbImporter, ApbfEntries)
{
    CFixedClockScope clock(kNow);
    // Bytes 0 to 15 are fixed fields: flags at 1, start at 6, due at 8, percent at 14 and level at
    // 15. Text and note follow at once, each closed by a zero.
    const auto entry = [](std::uint8_t flags, std::uint16_t start, std::uint16_t due, std::uint8_t percent,
                          std::uint8_t level, const std::string& text, const std::string& note) {
        Bytes r(16, 0);
        r[1] = flags;
        StoreBigEndian16(&r[6], start);
        StoreBigEndian16(&r[8], due);
        r[14] = percent;
        r[15] = level;
        r.insert(r.end(), text.begin(), text.end());
        r.push_back(0);
        r.insert(r.end(), note.begin(), note.end());
        r.push_back(0);
        return r;
    };
    // Longer than the importer keeps: 999 of the 1200 letters must remain.
    const std::string longText(1200, 'L');
    const std::vector<std::pair<Bytes, std::uint8_t>> records = {
        {Bytes{0x03}, 0},  // odd first byte: flagged entries are tasks
        {entry(0x83, 0xFFFF, 0xCE63, 40, 0x10, "Task", "n1\nn2"), 0},
        {entry(0x02, 0xCE63, 0xFFFF, 0, 0x21, "Simple", ""), 0},
        {entry(0x80, 0xCE03, 0xFFFF, 0, 1, longText, ""), 0},  // month 0: no date
        {Bytes(16, 0), 0},  // no text: skipped
    };
    COutline outline;
    CPdbImporter importer(&outline);
    ASSERT_EQ(importer.ImportImage(BuildDatabase("APBF", "Data", nullptr, records)), CPdbImporter::importOk);
    // Five records give three items: the first only describes the database and the last has no
    // text.
    ASSERT_EQ(outline.GetItemCount(), 3);
    const COutlineItem& task = *outline.GetItem(0);
    EXPECT_EQ(task.GetType(), kItemTask);
    // The priority is one more than the low part of the flags: 0x83 gives 3 + 1 = 4, and 0x02 in
    // the next entry gives 2 + 1 = 3. The high bit 0x80 is what separates a task from a simple
    // item.
    EXPECT_EQ(task.GetPriority(), 4);
    // The value 0xFFFF stands for no date.
    EXPECT_TRUE(task.GetStartDate().IsZero());
    // A date packs seven bits of years since 1904, four of month and five of day. 0xCE63 splits
    // into 103, 3 and 3, which is 3 March 2007; 0xCE03 has the same year and day but month 0.
    EXPECT_EQ(task.GetDueDate(), COleDateTime(2007, 3, 3, 0, 0, 0));
    EXPECT_EQ(task.GetPercentComplete(), 40);
    EXPECT_EQ(task.GetLevel(), 0u);
    EXPECT_EQ(task.GetNote(), "n1\r\nn2");
    const COutlineItem& simple = *outline.GetItem(1);
    EXPECT_EQ(simple.GetType(), kItemSimple);
    EXPECT_EQ(simple.GetPriority(), 3);
    EXPECT_EQ(simple.GetText(), "Simple");
    EXPECT_EQ(simple.GetLevel(), 1u);  // the low four bits
    const COutlineItem& cut = *outline.GetItem(2);
    EXPECT_EQ(cut.GetType(), kItemTask);
    EXPECT_EQ(cut.GetText(), std::string(999, 'L'));
    // An impossible month must give an empty date, which is still a valid value, and not an
    // invalid one.
    EXPECT_TRUE(cut.GetStartDate().IsValid());
    EXPECT_TRUE(cut.GetStartDate().IsZero());

    // Even first byte: to-dos.
    COutline todos;
    CPdbImporter todoImporter(&todos);
    // The flags are the same 0x83 as for the task above, so the different type can only come from
    // the first record's even byte.
    ASSERT_EQ(todoImporter.ImportImage(BuildDatabase("APBF", "Data", nullptr,
                                                     {{Bytes{0x02}, 0}, {entry(0x83, 0xFFFF, 0xFFFF, 0, 0, "T", ""), 0}})),
              CPdbImporter::importOk);
    ASSERT_EQ(todos.GetItemCount(), 1);
    EXPECT_EQ(todos.GetItem(0)->GetType(), kItemTodo);
}

TEST(PdbImporter, RefusedDatabasesLeaveTheOutlineAlone)
{
    CTarvikAppInfo block;
    // Creator and type must match as a pair and in exact case: "Dato" is refused, and so is a type
    // that belongs to another creator. The first case is a known kind that still fails, because
    // its first record is needed to tell tasks from to-dos.
    const struct {
        const char* creator;
        const char* type;
        bool withRecords;
        int result;
    } cases[] = {
        {"APBF", "Data", false, CPdbImporter::importCannotRead},  // no first record
        {"XOtl", "DATO", true, CPdbImporter::importUnknownKind},
        {"QOtl", "Dato", true, CPdbImporter::importUnknownKind},
        {"TFst", "Data", true, CPdbImporter::importUnknownKind},
        {"APBF", "Outl", true, CPdbImporter::importUnknownKind},
    };
    for (const auto& c : cases) {
        COutline outline;
        BuildTarget(outline);
        // Taken for each case from a fresh target, so one case cannot hide a change made by
        // another.
        const std::string before = Describe(outline);
        std::vector<std::pair<Bytes, std::uint8_t>> records;
        if (c.withRecords)
            records.push_back({RecordOf("x", 0, 1), 0});
        CPdbImporter importer(&outline);
        EXPECT_EQ(importer.ImportImage(BuildDatabase(c.creator, c.type, &block, records)), c.result)
            << c.creator << ' ' << c.type;
        EXPECT_EQ(Describe(outline), before);
    }

    COutline outline;
    CPdbImporter importer(&outline);
    // A file that cannot be opened gives the same result as one that cannot be read.
    EXPECT_EQ(importer.ImportFile("/nonexistent/folder/file.pdb"), CPdbImporter::importCannotRead);
}

// Damages one good export in many ways. It does not fix which result each damage gives, only that
// the result is one of the defined codes and that the outline is unchanged unless the import
// reports success.
TEST_F(PdbFiles, TruncatedAndCorruptedFilesFailCleanly)
{
    COutline source;
    BuildOutline(source);
    CPdbExporter exporter(&source);
    ASSERT_EQ(exporter.ExportFile(Path("whole.pdb"), nullptr), CPdbExporter::exportOk);
    const std::string whole = ReadAll(Path("whole.pdb"));

    COutline target;
    BuildTarget(target);
    // One text serves for all runs, since BuildTarget gives the same outline each time and
    // Describe leaves out the creation dates, the part that depends on the clock.
    const std::string before = Describe(target);
    const auto check = [&](const std::string& bytes, const std::string& what) {
        // A new target for each run is needed because an import that succeeds does change the
        // outline.
        COutline outline;
        BuildTarget(outline);
        CPdbImporter importer(&outline);
        // Imports straight from memory, which avoids writing a file for each of the many variants.
        const int result = importer.ImportImage(bytes);
        EXPECT_GE(result, 0) << what;
        EXPECT_LE(result, 2) << what;
        if (result != CPdbImporter::importOk) {
            EXPECT_EQ(Describe(outline), before) << what;
        }
    };
    // Every cut: inside the header, the list or the block the import fails; inside the records the last
    // record comes up short and is skipped.
    for (std::size_t size = 0; size < whole.size(); ++size)
        check(whole.substr(0, size), "cut at " + std::to_string(size));
    // Every byte of the header, the list and the block set to each extreme in turn.
    const std::size_t firstRecord = LoadBigEndian32(reinterpret_cast<const std::uint8_t*>(whole.data()) + 78);
    // Goes 60 bytes past the start of the first record, so the record's leading fields are damaged
    // too; the second condition keeps the index inside a short file.
    for (std::size_t at = 0; at < firstRecord + 60 && at < whole.size(); ++at) {
        for (char value : {'\0', '\xFF', '\x7F'}) {
            std::string corrupt = whole;
            // The byte may already have this value. The image is then undamaged and may import
            // successfully, which check accepts.
            corrupt[at] = value;
            check(corrupt, "byte " + std::to_string(at));
        }
    }
}

TEST(PdbImporter, RealDatabasesOfOtherApplications)
{
    const fs::path folder = fs::path(TARVIK_CORPUS_DIR) / "palm";
    // The sample files are optional: without the folder the test is reported as skipped and not as
    // failed.
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    // None of them is an outline database this program reads (the outliner among them, creator "lbPG", is
    // neither of the two it knows): each is read whole and refused as another kind.
    const std::map<std::string, std::size_t> expected = {
        {"palm-pdb/AddressDB-LifeDrive.pdb", 2},   {"palm-pdb/AddressDB-Palm V-FR.pdb", 2},
        {"palm-pdb/AddressDB-Palm V-JP.pdb", 1},   {"palm-pdb/DatebookDB.pdb", 3},
        {"palm-pdb/ExpenseDB.pdb", 0},             {"palm-pdb/MemoDB.pdb", 5},
        {"palm-pdb/OnBoardHeaderV40.pdb", 13},     {"palm-pdb/ToDoDB.pdb", 3},
        {"python-palmdb/ToDoDB-early.pdb", 4},     {"python-palmdb/ToDoDB.pdb", 5},
        {"python-palmdb/lbPG-PROJECT_META_DATA.PDB", 22}, {"python-palmdb/lbPG-tutorial.PDB", 105},
    };
    std::size_t seen = 0;
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
        if (!file.is_regular_file())
            continue;
        // The generic form uses forward slashes on any platform, as the keys of the map do.
        const std::string name = fs::relative(file.path(), folder).generic_string();
        COutline outline;
        BuildTarget(outline);
        const std::string before = Describe(outline);
        CPdbImporter importer(&outline);
        // Applies to any file found, listed or not, so a new sample must also be of a kind the
        // importer refuses.
        EXPECT_EQ(importer.ImportFile(file.path().string()), CPdbImporter::importUnknownKind) << name;
        EXPECT_EQ(Describe(outline), before) << name;
        const auto it = expected.find(name);
        if (it != expected.end()) {
            ++seen;
            // The record count is available although the import was refused, which shows that the
            // file was read before its kind was judged.
            EXPECT_EQ(importer.GetPrcFile().GetRecords().size(), it->second) << name;
        }
    }
    // Catches listed files that are absent, which the loop over the existing files could not
    // notice.
    EXPECT_EQ(seen, expected.size());
}
