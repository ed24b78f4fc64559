// The "Views" page: column moves and refusals, new and deleted views, the filter entries, and what OK
// hands to the outline.

#include "DialogsTestSupport.h"
#include "GridColumns.h"
#include "NewViewDlg.h"
#include "OutlineColumnsDlg.h"
#include "OutlinerDoc.h"
#include "RegistryStore.h"
#include "Services.h"
#include "support/DocTestAccess.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the message numbers and answers yes unless a test says otherwise, so deletions go
// through without further setup.
class CColumnsPrompt : public IPrompt {
public:
    std::vector<unsigned> ids;
    PromptAnswer answer = PromptAnswer::yes;
    PromptAnswer Ask(unsigned messageId, const std::string&, const PromptStyle&) override
    {
        ids.push_back(messageId);
        return answer;
    }
};

class OutlineColumnsPage : public ::testing::Test {
protected:
    // The scope is built from the store, so the store has to be declared first. Members are
    // destroyed in reverse order, which lets the scope end while its store still exists.
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    CColumnsPrompt prompt;
    COutlinerDoc doc;

    void SetUp() override
    {
        App();
        SetPrompt(&prompt);
        doc.OnNewDocument();
        // A new document starts out unmodified here, so a set flag later on comes from the page.
        doc.SetModifiedFlag(false);
    }
    void TearDown() override
    {
        SetPrompt(nullptr);
        // Both callbacks are static and outlast the page and the test. One of them refers to a
        // local counter of its test, so they are cleared before the next test.
        COutlineColumnsDlg::SetNewViewRunner({});
        COutlineColumnsDlg::SetViewComboRefresher({});
    }
    static std::vector<int> Kinds(const COutlineColumns& columns)
    {
        std::vector<int> kinds;
        for (int index = 0; index < columns.GetCount(); ++index)
            kinds.push_back(columns.GetColumnId(index));
        return kinds;
    }
    // Selects the row by the column kind it carries, since rows shift as columns move to the
    // displayed list. For a kind that is not available the current row stays as it was, and OnAdd
    // runs all the same.
    static void AddKind(COutlineColumnsDlg& page, int kind)
    {
        for (int row = 0; row < page.available->count(); ++row) {
            if (page.available->item(row)->data(Qt::UserRole).toInt() == kind)
                page.available->setCurrentRow(row);
        }
        page.OnAdd();
    }
    // The scripted "new view" dialog stays installed until it is replaced. It copies the two
    // pointers and not the texts, so callers pass string literals, which live long enough.
    static void NewView(COutlineColumnsDlg& page, const char* name, const char* base)
    {
        COutlineColumnsDlg::SetNewViewRunner([=](CNewViewDlg& dialog) {
            dialog.name->setText(name);
            dialog.basedOn->setCurrentIndex(dialog.basedOn->findText(base));
            dialog.accept();
            return true;
        });
        page.OnNewView();
    }
};

TEST_F(OutlineColumnsPage, NewViewColumnsAndOK)
{
    int refills = 0;
    COutlineColumnsDlg::SetViewComboRefresher([&] { ++refills; });
    COutlineColumnsDlg page(doc);
    page.EnsureCreated();
    const std::size_t before = page.GetWorkingViews().size();
    EXPECT_EQ(page.filterCombo->itemText(0), "<Filter Unchanged>");
    EXPECT_EQ(page.filterCombo->itemText(1), "<Filter Off>");

    NewView(page, "Review", "<Tarvik Default>");
    ASSERT_EQ(page.GetWorkingViews().size(), before + 1);
    EXPECT_EQ(page.viewCombo->currentText(), "Review");
    const COutlineViewDef* review = page.GetWorkingViews().FindView("Review");
    ASSERT_NE(review, nullptr);
    // A view based on the default starts with the text column alone, at its default width, and
    // leaves filter and colours untouched.
    EXPECT_EQ(Kinds(review->columns), std::vector<int>{kTextColumnId});
    EXPECT_EQ(review->columns.GetColumnWidth(0), kDefaultTextColumnWidth);
    EXPECT_FALSE(review->hasFilter);
    EXPECT_FALSE(review->hasColorBy);

    AddKind(page, ColumnKind::dueDate);
    AddKind(page, ColumnKind::priority);
    // Displayed are text, due date and priority. Moving row 2 up gives text, priority, due date,
    // and the selection follows to row 1. Row 0 is the text column, which cannot be removed;
    // moving it down gives priority, text, due date.
    page.displayed->setCurrentRow(2);
    page.OnMoveUp();
    EXPECT_EQ(page.displayed->currentRow(), 1);
    page.displayed->setCurrentRow(0);
    page.OnRemove();  // the outline text column stays
    EXPECT_EQ(prompt.ids, std::vector<unsigned>{196});
    page.OnMoveDown();
    // The view is looked up again after the edits instead of relying on the earlier pointer into
    // the working list.
    review = page.GetWorkingViews().FindView("Review");
    EXPECT_EQ(Kinds(review->columns),
              (std::vector<int>{ColumnKind::priority, kTextColumnId, ColumnKind::dueDate}));

    // A view of the same name is refused; another case is another name.
    NewView(page, "Review", "<Tarvik Default>");
    EXPECT_EQ(prompt.ids.back(), 397u);
    NewView(page, "review", "Review");
    const COutlineViewDef* copy = page.GetWorkingViews().FindView("review");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->columns, page.GetWorkingViews().FindView("Review")->columns);

    // Entry 1 is "<Filter Off>", stored as hasFilter with an empty name. That differs from
    // "<Filter Unchanged>", where hasFilter is false.
    page.filterCombo->setCurrentIndex(1);
    page.OnFilterChanged();
    // The stored value is one less than the position in the combo: entry 3 becomes colorBy 2.
    page.colorCombo->setCurrentIndex(3);
    page.OnColorChanged();
    page.OnOK();
    const COutlineViewDef* stored = doc.GetOutline().viewDefs.FindView("review");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->hasFilter);
    EXPECT_EQ(stored->filterName, "");
    EXPECT_TRUE(stored->hasColorBy);
    EXPECT_EQ(stored->colorBy, 2);
    // The view combo is refreshed once for the whole visit, not for each view added or changed.
    EXPECT_EQ(refills, 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(OutlineColumnsPage, AnUnlabelledCustomColumnIsListedByItsKind)
{
    for (const char* label : {"", "Hours"}) {
        DocState::Outline(doc).customLabel = label;
        COutlineColumnsDlg page(doc);
        page.EnsureCreated();
        // Without a label of its own the custom column falls back to the name of its kind, so its
        // row is not blank.
        const QString expected = *label != 0 ? QString(label) : QStringLiteral("Custom");
        bool listed = false;
        for (int row = 0; row < page.available->count(); ++row) {
            EXPECT_FALSE(page.available->item(row)->text().isEmpty()) << row;
            if (page.available->item(row)->data(Qt::UserRole).toInt() == ColumnKind::custom) {
                EXPECT_EQ(page.available->item(row)->text(), expected);
                listed = true;
            }
        }
        EXPECT_TRUE(listed) << label;
        // Once displayed, it keeps that name.
        AddKind(page, ColumnKind::custom);
        // Added columns go to the end, so the last row is the one just added. The page is dropped
        // without OK, which makes the column available again in the next round.
        EXPECT_EQ(page.displayed->item(page.displayed->count() - 1)->text(), expected);
    }
}

TEST_F(OutlineColumnsPage, RefusalsLeaveTheViewsAlone)
{
    COutlineColumnsDlg page(doc);
    page.EnsureCreated();
    // Adding each kind in turn fills the view exactly to its limit and empties the list of
    // available columns, without a refusal on the way.
    for (int kind = 0; kind < ColumnKind::count; ++kind)
        AddKind(page, kind);
    EXPECT_EQ(page.GetWorkingViews().GetCurrentViewConst().columns.GetCount(), kMaxOutlineColumns);
    EXPECT_EQ(page.available->count(), 0);
    EXPECT_TRUE(prompt.ids.empty());

    // The only view cannot go; with two, No keeps both.
    while (page.GetWorkingViews().size() > 1) {
        page.OnDeleteView();
    }
    // Forgets the confirmations from the loop above, so the next check sees just the refusal to
    // delete the last view.
    prompt.ids.clear();
    page.OnDeleteView();
    EXPECT_EQ(prompt.ids, std::vector<unsigned>{395});
    // A new view becomes the current one, so the two deletions below are aimed at "Second".
    NewView(page, "Second", "<Tarvik Default>");
    prompt.answer = PromptAnswer::no;
    page.OnDeleteView();
    EXPECT_EQ(page.GetWorkingViews().size(), 2u);
    prompt.answer = PromptAnswer::yes;
    page.OnDeleteView();
    EXPECT_EQ(page.GetWorkingViews().size(), 1u);
    EXPECT_EQ(page.GetWorkingViews().FindView("Second"), nullptr);
}

TEST_F(OutlineColumnsPage, SwitchingViewsWithoutOKChangesNothing)
{
    const std::string current = doc.GetOutline().viewDefs.GetCurrentViewConst().name;
    {
        // The page edits its own copy of the views. Destroying it without OK must leave the
        // document's views, its current view and its modified flag alone.
        COutlineColumnsDlg page(doc);
        page.EnsureCreated();
        NewView(page, "Other", "<Tarvik Default>");
        page.viewCombo->setCurrentIndex(page.viewCombo->findText("Other"));
    }
    EXPECT_EQ(doc.GetOutline().viewDefs.GetCurrentViewConst().name, current);
    EXPECT_EQ(doc.GetOutline().viewDefs.FindView("Other"), nullptr);
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
