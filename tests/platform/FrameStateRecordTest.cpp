/*
 * Checks the byte form of a saved window state, in which one Serialize method both stores and
 * loads, depending on the archive it is given. The tests build a sample record, turn it into bytes
 * and read these back, either whole or altered to be newer, shorter or absurdly large. Refused
 * bytes must raise CArchiveException.
 */
#include "FrameStateRecord.h"

#include <gtest/gtest.h>

namespace {

// The four window edges all differ, so two of them swapped in the byte form would show. The path
// has a letter outside ASCII.
CFrameStateRecord SampleRecord()
{
    CFrameStateRecord record;
    record.placement.flags = 2;
    record.placement.showCmd = CWindowPlacement::maximized;
    record.placement.minX = -1;
    record.placement.minY = -1;
    record.placement.maxX = -4;
    record.placement.maxY = -8;
    record.placement.left = 10;
    record.placement.top = 20;
    record.placement.right = 610;
    record.placement.bottom = 420;
    record.documentPath = "%DOCUMENTS%/Pläne.otl";
    record.documentClass = "COutlinerDoc";
    record.frameClass = "CChildFrame";
    record.viewClass = "COutlinerView";
    record.splitterStates = {{true, 0, 300, 10}, {true, 1, 80, 10}};
    return record;
}

std::string Stored(const CFrameStateRecord& record)
{
    CArchive out;
    // Serialize also loads and is therefore not const. Storing must leave the record unchanged,
    // since callers pass const objects.
    const_cast<CFrameStateRecord&>(record).Serialize(out);
    return out.GetBuffer();
}

}  // namespace

TEST(FrameStateRecord, WritesTheRecordInOrderAndReadsItBack)
{
    const CFrameStateRecord record = SampleRecord();
    const std::string bytes = Stored(record);
    // Schema, flags and show command lead, little-endian.
    ASSERT_GE(bytes.size(), 12u);
    // The length is given because the literal holds zero bytes. The three numbers are schema 1,
    // flags 2 and show command 3.
    EXPECT_EQ(std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0", 12), bytes.substr(0, 12));

    CArchive in(bytes);
    CFrameStateRecord read;
    read.Serialize(in);
    // Reading must use up exactly what was written.
    EXPECT_EQ(0u, in.Remaining());
    EXPECT_EQ(1, read.schema);
    EXPECT_EQ(record.placement, read.placement);
    EXPECT_EQ(record.documentPath, read.documentPath);
    EXPECT_EQ(record.documentClass, read.documentClass);
    EXPECT_EQ(record.frameClass, read.frameClass);
    EXPECT_EQ(record.viewClass, read.viewClass);
    EXPECT_TRUE(read.saveSplitterState);
    EXPECT_EQ(record.splitterStates, read.splitterStates);
}

TEST(FrameStateRecord, RefusesANewerSchema)
{
    std::string bytes = Stored(SampleRecord());
    // The schema comes first and is little-endian, so its lowest byte is byte 0.
    bytes[0] = 2;
    CArchive in(bytes);
    CFrameStateRecord read;
    try {
        read.Serialize(in);
        FAIL() << "schema 2 was accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::badSchema, e.GetCause());
    }
}

TEST(FrameStateRecord, EveryTruncationThrowsAndLeavesTheObjectAsItWas)
{
    const std::string bytes = Stored(SampleRecord());
    // Tries every cut from nothing up to one byte short of the whole.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        CArchive in(std::string_view(bytes).substr(0, length));
        CFrameStateRecord read;
        read.documentPath = "untouched";
        EXPECT_THROW(read.Serialize(in), CArchiveException) << "length " << length;
        // Loading may change the object only once everything has been read, or a cut would leave a
        // mixture of old and new fields.
        EXPECT_EQ("untouched", read.documentPath) << "length " << length;
        EXPECT_TRUE(read.splitterStates.empty());
    }
}

TEST(FrameStateRecord, AHugeSplitterCountIsRefusedBeforeAllocating)
{
    CFrameStateRecord record = SampleRecord();
    // With no splitters the record ends in the count, two zero bytes.
    record.splitterStates.clear();
    std::string bytes = Stored(record);
    // The count is the last field: replace its 16-bit 0 by the escape and a 32-bit count.
    bytes.resize(bytes.size() - 2);
    // FF FF says that a 32-bit count follows; FF FF FF 7F is 0x7FFFFFFF, over two thousand million
    // entries with no data behind them.
    bytes += std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6);
    CArchive in(bytes);
    CFrameStateRecord read;
    try {
        read.Serialize(in);
        FAIL() << "the count was accepted";
    } catch (const CArchiveException& e) {
        // The cause must be the count itself, not running out of data while reading entries.
        EXPECT_EQ(CArchiveException::badCount, e.GetCause());
    }
}

TEST(FrameStateRecord, TheWrongDirectionThrows)
{
    CFrameStateRecord record = SampleRecord();
    CArchive storing;
    EXPECT_THROW(record.LoadProperties(storing), CArchiveException);
    const std::string bytes = Stored(record);
    CArchive loading(bytes);
    EXPECT_THROW(record.StoreProperties(loading), CArchiveException);
}
