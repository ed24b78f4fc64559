#include "SyncField.h"

#include "OleDate.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(SyncField, NumericTextFollowsHexAndDecimals)
{
    struct Case {
        bool hex;
        int decimals;
        std::int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {false, 0, 1234, "1234"},  {false, 0, -7, "-7"},     {true, 0, 255, "0x000000FF"},
        {true, 2, 255, "0x000000FF"}, {true, 0, -1, "0xFFFFFFFF"}, {false, 2, 5, ".05"},
        {false, 2, 1234, "12.34"}, {false, 2, 0, ".00"},     {false, 2, -150, "-1.50"},
        {false, 2, -5, "-.05"},
    };
    for (const Case& c : cases) {
        CSyncNumericField f(16);
        f.SetHex(c.hex);
        f.SetDecimals(c.decimals);
        f.SetValue(c.value);
        EXPECT_EQ(f.GetText(), c.text) << c.value;
    }
    CSyncPercentageField percent(11, 40);
    EXPECT_EQ(percent.GetText(), "40%");
    std::ostringstream trace;
    percent.WriteTrace(trace);
    EXPECT_EQ(trace.str(), "40%");
}

TEST(SyncField, TaskTypeTextAndEquality)
{
    CTaskTypeField a(13, 0x81), b(13, 0x01), c(13, 5), d(13, 2);
    EXPECT_EQ(a.GetText(), "To Do(NA Parent)");
    EXPECT_EQ(b.GetText(), "To Do");
    EXPECT_EQ(c.GetText(), "?");
    EXPECT_EQ(d.GetText(), "Task");
    EXPECT_EQ(a.GetItemType(), 1);
    EXPECT_TRUE(a.IsNextActionParent());
    EXPECT_FALSE(a.Equals(b));  // the mark is part of the value
}

TEST(SyncField, DateTextAndEquality)
{
    CSyncDateField none(4), other(4), dated(4, COleDateTime(2007, 1, 5, 9, 30, 0).GetValue());
    EXPECT_EQ(none.GetText(), "na");
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(none.Equals(other));
    EXPECT_FALSE(none.Equals(dated));
    EXPECT_NE(dated.GetText(), "na");
    EXPECT_NE(dated.GetText().find("2007"), std::string::npos);
    CSyncDateField fromTime(3, std::time_t{0});
    EXPECT_TRUE(fromTime.IsNull());
}

TEST(SyncField, StringAndKeywordEquality)
{
    CSyncStringField call(18), lower(18);
    call.SetValue("Call");
    lower.SetValue("call");
    EXPECT_FALSE(call.Equals(lower));
    EXPECT_EQ(call.GetText(), "\"Call\"");
    lower.SetValue(static_cast<const char*>(nullptr));
    EXPECT_EQ(lower.GetValue(), "");

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"home|work", "home|work", true},
        {"home|work", "work|home", true},
        {"home|work", "home|work|", false},  // lengths differ
        {"home|work", "home|walk", false},
        {"a|a|b", "a|b|b", true},  // same count, each contained in the other
        {"", "", true},
    };
    for (const Case& c : cases) {
        CKeywordSetField a(19), b(19);
        a.SetValue(c.a);
        b.SetValue(c.b);
        EXPECT_EQ(a.Equals(b), c.equal) << c.a << " / " << c.b;
    }
    CKeywordSetField k(19);
    k.SetValue("x|y");
    EXPECT_EQ(k.GetText(), "(x|y)");
}

TEST(SyncField, CopyFromSetsDirtyOnlyAndAssignTakesTheFlags)
{
    CSyncStringField target(20), source(20);
    target.SetQuiet(true);
    target.SetSettled(true);
    source.SetValue("new text");
    source.SetModified(true);
    target.CopyFrom(source);
    EXPECT_EQ(target.GetValue(), "new text");
    EXPECT_TRUE(target.IsDirty());
    EXPECT_FALSE(target.IsModified());
    EXPECT_TRUE(target.IsQuiet());
    EXPECT_TRUE(target.IsSettled());
    EXPECT_EQ(target.GetType(), 20);

    CSyncDateField date(4), dated(5, 40000.5);
    date.CopyFrom(dated);
    EXPECT_EQ(date.GetValue(), 40000.5);
    EXPECT_EQ(date.GetType(), 4);
    EXPECT_TRUE(date.IsDirty());

    CSyncNumericField hexSource(1, 255), plain(2);
    hexSource.SetHex(true);
    hexSource.SetModified(true);
    plain.Assign(hexSource);
    EXPECT_EQ(plain.GetValue(), 255);
    EXPECT_TRUE(plain.IsHex());
    EXPECT_TRUE(plain.IsModified());
    EXPECT_EQ(plain.GetType(), 1);
}

TEST(SyncField, NamesComeFromTheStringTable)
{
    EXPECT_EQ(CSyncNumericField(2).GetName(), "Unique Id");
    EXPECT_EQ(CSyncStringField(20).GetName(), "Outline Text");
    EXPECT_EQ(CSyncNumericField(22).GetName(), "Category");
    EXPECT_EQ(CSyncNumericField(0).GetName(), "");
}
