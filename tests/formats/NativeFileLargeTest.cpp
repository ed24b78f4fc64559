// Large native files take the reading path that parses a file where it was read: a random outline must
// come back field for field and write back byte for byte, and a damaged large file must still name the
// line as the file has it.
#include "NativeFileFixture.h"

#include "Outline.h"
#include "OutlineFile.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using native_test::ExpectSameOutline;
using native_test::ScratchFolder;

// Items with every field the file carries, in values the file keeps exactly (times to the minute, the
// dates that are kept as days at midnight).
void BuildRandomOutline(COutline& o, unsigned seed, int count)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::string pieces[] = {"plan", " ", "caf\xC3\xA9", "&", "<b>", "\"q\"", "'", "\r\n", "\t", "\xE2\x82\xAC",
                                  "Item", "0123456789", ">"};
    auto text = [&](int maxPieces) {
        std::string t;
        for (int n = pick(0, maxPieces); n > 0; --n)
            t += pieces[pick(0, static_cast<int>(std::size(pieces)) - 1)];
        return t;
    };
    const char* categories[] = {"Home", "Work & Play", "Caf\xC3\xA9"};
    std::uint32_t level = 0;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(1000 + static_cast<std::uint32_t>(i) * 3);
        item->SetLevel(level);
        item->SetText(text(12));
        if (pick(0, 2) == 0)
            item->SetNote(text(40));
        const int type = pick(0, 2);
        item->SetType(type);
        item->SetPriority(pick(0, 5));
        if (pick(0, 1))
            item->SetCategory(o.items.FindOrAddCategory(categories[pick(0, 2)]));
        auto minute = [&] { return COleDateTime(pick(1990, 2030), pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59), 0); };
        const double created = minute().GetValue();
        item->SetCreateDate(COleDateTime(created));
        if (type != kItemSimple) {
            item->SetStartDate(pick(0, 1) ? COleDateTime(std::floor(created) + pick(0, 30)) : COleDateTime());
            item->SetDueDate(pick(0, 1) ? COleDateTime(std::floor(created) + pick(0, 300)) : COleDateTime());
            item->SetPercentComplete(pick(0, 100));
            if (pick(0, 3) == 0)
                item->SetCompletedDate(COleDateTime(std::floor(created) + pick(0, 90)));
        }
        if (pick(0, 4) == 0) {
            // An attribute keeps no CR: a contact's line break reads back as LF alone.
            std::string contact = text(4);
            std::erase(contact, '\r');
            item->SetContact(contact);
        }
        if (pick(0, 3) == 0)
            item->SetKeywords(pick(0, 1) ? "alpha|b\xC3\xA9ta" : "gamma");
        if (pick(0, 4) == 0)
            item->SetCustom1(pick(-100000, 100000));
        if (pick(0, 9) == 0)
            item->SetLink(MakeLink(pick(0, 2), static_cast<std::uint32_t>(pick(1, 0xFFFFFF))));
        item->SetPosHint(static_cast<std::uint32_t>(pick(0, 1 << 30)));
        if (pick(0, 5) == 0)
            o.SetCollapsed(*item, true);
        // The append stamps the position; the file's mask and date come last.
        COutlineItem& added = *item;
        o.AppendItem(std::move(item));
        added.SetModifiedMask(static_cast<std::uint32_t>(pick(0, 1 << 22)));
        added.SetLastModified(minute());
        const int step = pick(0, 9);
        if (step < 3 && level < 9)
            ++level;
        else if (step > 6 && level > 0)
            level -= static_cast<std::uint32_t>(pick(1, static_cast<int>(level)));
    }
    // Only an item with children keeps its collapsed mark in the file.
    for (int i = 0; i < o.GetItemCount(); ++i)
        if (!o.items.HasChildren(i))
            o.SetCollapsed(*o.GetItem(i), false);
    o.SetKnownItemIdsFromItems();
    o.knownIds.insert(999);  // a deleted item
}

TEST(NativeFileLarge, RandomOutlineReadsBackAndWritesTheSameBytes)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScratchFolder folder;
    const std::string path = folder.File("large.otl");
    COutline original;
    BuildRandomOutline(original, seed, 16000);
    ASSERT_TRUE(SaveOutlineFile(original, path));
    const std::string bytes = ScratchFolder::Read(path);
    ASSERT_GT(bytes.size(), 4u * 1024 * 1024) << "the file must be large enough for the in-place reading";

    COutline fromFile, fromBytes;
    std::string error;
    ASSERT_TRUE(LoadOutlineFile(fromFile, path, &error)) << error;
    ASSERT_TRUE(LoadOutlineBytes(fromBytes, bytes, path, &error)) << error;
    ExpectSameOutline(fromBytes, fromFile);
    ASSERT_EQ(fromFile.GetItemCount(), original.GetItemCount());
    for (int i = 0; i < original.GetItemCount(); ++i)
        native_test::ExpectSameItem(*original.GetItem(i), *fromFile.GetItem(i), i);
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(original.collapsedIds),
              static_cast<const std::set<std::uint32_t>&>(fromFile.collapsedIds));
    EXPECT_EQ(static_cast<const std::set<std::uint32_t>&>(original.knownIds),
              static_cast<const std::set<std::uint32_t>&>(fromFile.knownIds));

    // What was read writes the same bytes along either reading path, and reads back the same again.
    const std::string again = folder.File("again.otl"), againFromBytes = folder.File("again-bytes.otl");
    ASSERT_TRUE(SaveOutlineFile(fromFile, again));
    ASSERT_TRUE(SaveOutlineFile(fromBytes, againFromBytes));
    EXPECT_TRUE(ScratchFolder::Read(again) == ScratchFolder::Read(againFromBytes));
    COutline reread;
    ASSERT_TRUE(LoadOutlineFile(reread, again, &error)) << error;
    ExpectSameOutline(fromFile, reread);
}

TEST(NativeFileLarge, DamagedLargeFileNamesItsLine)
{
    ScratchFolder folder;
    COutline original;
    BuildRandomOutline(original, 7u, 16000);
    const std::string good = folder.File("good.otl");
    ASSERT_TRUE(SaveOutlineFile(original, good));
    std::string bytes = ScratchFolder::Read(good);

    // A broken end tag on a line near the end of the file.
    const std::size_t at = bytes.rfind("<text>");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = bytes.find("</text>", at);
    bytes.replace(end, 7, "</txet>");
    const int line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const std::string broken = folder.File("broken.otl");
    ScratchFolder::Write(broken, bytes);

    COutline o;
    CXMLImporter importer(&o);
    ASSERT_EQ(importer.ImportFile(broken, nullptr), CXMLImporter::kParseError);
    EXPECT_EQ(importer.GetErrorLine(), line);
    EXPECT_NE(importer.GetErrorText().find("Line #" + std::to_string(line)), std::string::npos) << importer.GetErrorText();
    EXPECT_NE(importer.GetErrorText().find("</txet>"), std::string::npos) << importer.GetErrorText();

    std::string error;
    COutline untouched;
    EXPECT_FALSE(LoadOutlineFile(untouched, broken, &error));
    EXPECT_NE(error.find("Line #" + std::to_string(line)), std::string::npos) << error;
    EXPECT_EQ(untouched.GetItemCount(), 0);
}

}  // namespace
