/*
 * Exercises the synchronisation field classes on their own, without records, tables or outline
 * files. A test builds fields from a numeric type code, changes them through setters, copying or
 * borrowing, and then checks the display text, the comparison result or the flags. Where both
 * Equals and SameValue are called on a pair, they must give the same answer. The tests share no
 * state, so they can run in any order.
 */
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
    // Hex wins over decimals, so 255 with two decimals still shows as 0x000000FF, and -1 shows all
    // 32 bits. Decimals only place the point in the stored integer: 1234 gives 12.34, while 5
    // gives .05 with no leading zero.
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
    // 0x81 is type 1 plus the bit 0x80, which marks a next action parent. GetItemType strips that
    // bit, but Equals does not. Type 5 has no name and shows as a question mark.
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
    // A time_t of zero means no date here, not the first second of 1970.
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
    // A null C string is stored as an empty text.
    lower.SetValue(static_cast<const char*>(nullptr));
    EXPECT_EQ(lower.GetValue(), "");

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Order is ignored, but the total text length must match before containment counts.
    // "home|walk" has the right length and fails because "work" is not in it.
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
        EXPECT_EQ(a.SameValue(b), c.equal) << c.a << " / " << c.b;  // the keywords' own rule, not bytes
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
    // CopyFrom takes the value and raises the dirty flag. The target keeps its own modified, quiet
    // and settled flags and its type code, so a copied value is written out without posing as a
    // user's change.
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
    // Assign, unlike CopyFrom, replaces the whole identity: the type code goes from 2 to 1, and
    // the hex and modified flags come along.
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

// A text read in place from its owner compares, copies and shows like one of its own, follows its
// owner until the field is assigned, and keeps its own value after that.
TEST(SyncField, BorrowedTextsActLikeOwnOnes)
{
    // The field reads this string in place, so the string must outlive it; declaring it first
    // makes it the last to be destroyed.
    std::string itemText = "Plan the week";
    CSyncStringField borrowed(20), own(20);
    borrowed.BorrowValue(itemText);
    own.SetValue("Plan the week");
    EXPECT_FALSE(borrowed.IsDirty());
    EXPECT_TRUE(borrowed.Equals(own));
    EXPECT_TRUE(borrowed.SameValue(own));
    EXPECT_EQ(borrowed.GetText(), "\"Plan the week\"");

    CSyncStringField copy(20);
    copy.CopyFrom(borrowed);
    itemText = "Changed in the item";
    EXPECT_EQ(borrowed.GetValue(), "Changed in the item");
    EXPECT_EQ(copy.GetValue(), "Plan the week");  // a copy owns its text

    // The sum is a new string, complete before SetValue drops the borrowed one. From here on,
    // clearing itemText no longer reaches the field.
    borrowed.SetValue(borrowed.GetValue() + " too");
    itemText.clear();
    EXPECT_EQ(borrowed.GetValue(), "Changed in the item too");
    EXPECT_TRUE(borrowed.IsDirty());
    EXPECT_EQ(CSyncStringField(21).GetValue(), "");
}

// SameValue gives Equals' answer for the classes it compares itself.
TEST(SyncField, SameValueAgreesWithEquals)
{
    CSyncNumericField n1(2), n2(2);
    n1.SetValue(std::int32_t{7});
    n2.SetValue(std::int32_t{7});
    CSyncPercentageField p1(11), p2(11);
    p1.SetValue(std::int32_t{50});
    p2.SetValue(std::int32_t{60});
    CSyncDateField d1(4), d2(4);
    d1.SetValue(45000.5);
    d2.SetValue(45000.25);
    // The pairs cover equal and unequal values, so agreement is checked for both answers. The two
    // dates differ by a quarter of a day.
    const std::pair<const CSyncField*, const CSyncField*> pairs[] = {
        {&n1, &n2}, {&p1, &p2}, {&p1, &p1}, {&d1, &d2}, {&d1, &d1},
    };
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(a->SameValue(*b), a->Equals(*b)) << a->GetText() << " / " << b->GetText();
}
