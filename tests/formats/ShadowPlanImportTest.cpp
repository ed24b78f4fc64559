/*
 * Imports ShadowPlan XML into an outline and checks the items that come out, first from a data
 * file and then from a bare root element held in memory. The first test runs under a fixed time
 * zone, which it puts back before its checks. The second starts from an outline that already has
 * content, to show what an import clears and what it leaves alone.
 */
#include "ImportTestSupport.h"

#include "Outline.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace import_test;

namespace {

TEST(ShadowPlanImport, ItemsWithTitlesNotesProgressAndHandheldTimes)
{
    // Handheld times are the handheld's wall-clock times: a summer date in a zone with summer time
    // gets no extra hour.
    const char* tz = std::getenv("TZ");
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    const std::string previousTz = tz ? tz : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();

    COutline o;
    const int result = ImportXml(o, DataPath("shadowplan/plan.xml"));

    // The zone goes back before the first ASSERT: a failed ASSERT returns from the test at once
    // and would leave Berlin time set for the tests that follow.
    if (tz)
        setenv("TZ", previousTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    ASSERT_EQ(result, CXMLImporter::kImported);
    ExpectSoundOutline(o);
    // This stops the test on a wrong count, since the items at 0 to 4 are dereferenced below.
    ASSERT_EQ(o.GetItemCount(), 5) << Dump(o);

    const COutlineItem& task = *o.GetItem(0);
    EXPECT_EQ(task.GetText(), "Task with progress");
    EXPECT_EQ(task.GetNote(), "line1\r\nline2");
    EXPECT_EQ(task.GetType(), kItemTask);
    EXPECT_EQ(task.GetPercentComplete(), 40);
    EXPECT_EQ(task.GetPriority(), 2);
    EXPECT_EQ(task.GetCreateDate().GetValue(), COleDateTime(2009, 7, 1, 12, 0, 0).GetValue());
    // Start and due dates are days.
    EXPECT_EQ(task.GetStartDate().GetValue(), COleDateTime(2009, 7, 2, 0, 0, 0).GetValue());
    EXPECT_EQ(task.GetDueDate().GetValue(), COleDateTime(2009, 7, 20, 0, 0, 0).GetValue());

    const COutlineItem& checked = *o.GetItem(1);
    EXPECT_EQ(checked.GetText(), "Checked & done");
    EXPECT_EQ(checked.GetLevel(), 1u);
    EXPECT_EQ(checked.GetType(), static_cast<int>(o.defaultType));  // checked keeps the type
    EXPECT_EQ(checked.GetPercentComplete(), 100);
    EXPECT_EQ(checked.GetCompletedDate().GetValue(), COleDateTime(2009, 7, 2, 0, 0, 0).GetValue());
    EXPECT_EQ(checked.GetPriority(), 0);

    EXPECT_EQ(o.GetItem(2)->GetText(), "Shouting");
    EXPECT_EQ(o.GetItem(2)->GetPercentComplete(), 0);  // "YES" is not "yes"

    // No handheld times: no dates at all, not even a create date.
    const COutlineItem& plain = *o.GetItem(3);
    EXPECT_EQ(plain.GetText(), "No times");
    EXPECT_EQ(plain.GetLevel(), 0u);
    EXPECT_EQ(plain.GetCreateDate().GetValue(), 0.0);

    EXPECT_EQ(o.GetItem(4)->GetText(), "");
    EXPECT_EQ(o.GetItem(4)->GetNote(), "no title");
}

TEST(ShadowPlanImport, ARootWithoutItemsEmptiesTheOutlineAndKeepsItsSettings)
{
    COutline o;
    // The item, the name and the priority are put in before the import, so that the checks can
    // tell what was emptied from what was kept.
    o.InsertNewItem(-1, 0);
    o.items.GetCategories().SetName(5, "Mine", true);
    o.defaultPriority = 3;
    ASSERT_EQ(ImportXmlBytes(o, "<ShadowPlanFile/>"), CXMLImporter::kImported);
    EXPECT_EQ(o.GetItemCount(), 0);
    EXPECT_EQ(o.GetCategoryName(5), "Mine");
    EXPECT_EQ(o.defaultPriority, 3u);
}

}  // namespace
