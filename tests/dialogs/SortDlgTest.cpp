// The sort dialog: what it shows for the profile's values and what OK hands back.

#include "SortDlg.h"

#include "DialogsTestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

TEST(SortDlg, FreshDialogShowsTextThenPriorityOnCurrentLevel)
{
    App();
    CSortDlg dialog;
    // The tests call the dialog's handlers directly and do not run it modally. OnInitDialog must
    // come first, since it fills the controls from the fields and OnOK reads them back.
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.firstCombo->currentText(), "Text");
    EXPECT_EQ(dialog.secondCombo->currentText(), "Priority");
    EXPECT_FALSE(dialog.firstDescBox->isChecked());
    EXPECT_FALSE(dialog.secondDescBox->isChecked());
    EXPECT_EQ(dialog.scopeGroup->checkedId(), 0);
    // Eleven keys: the item index cannot be chosen.
    EXPECT_EQ(dialog.firstCombo->count(), 11);
    // Index 10 is the last of the eleven entries, so 10 is also the highest valid key.
    EXPECT_EQ(dialog.secondCombo->itemText(10), "Custom");
}

TEST(SortDlg, ValuesOutsideTheListsShowAndReturnTheDefaults)
{
    App();
    // The cases cover negative values, the first value past the end (11 for a key, 3 for the
    // scope) and values far outside. The two keys fall back to different defaults, 0 and 1, so a
    // fresh sort does not use the same key twice.
    struct Case {
        int first, second, scope;
    } cases[] = {{-1, -1, -1}, {11, 99, 3}, {-5, 11, 7}};
    for (const Case& c : cases) {
        CSortDlg dialog;
        dialog.firstKey = c.first;
        dialog.secondKey = c.second;
        dialog.scope = c.scope;
        dialog.OnInitDialog();
        dialog.OnOK();
        EXPECT_EQ(dialog.firstKey, 0) << c.first;
        EXPECT_EQ(dialog.secondKey, 1) << c.second;
        EXPECT_EQ(dialog.scope, 0) << c.scope;
    }
}

TEST(SortDlg, OkReadsTheControls)
{
    App();
    CSortDlg dialog;
    dialog.firstKey = 3;
    dialog.firstDescending = true;
    dialog.scope = 2;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.firstCombo->currentText(), "Due Date");
    EXPECT_TRUE(dialog.firstDescBox->isChecked());
    dialog.secondCombo->setCurrentIndex(1);
    dialog.secondDescBox->setChecked(true);
    // The dialog was loaded with scope 2. Checking button 1 makes the two differ, so the 1
    // expected after OnOK can only come from the control.
    dialog.scopeGroup->button(1)->setChecked(true);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.firstKey, 3);
    EXPECT_TRUE(dialog.firstDescending);
    EXPECT_EQ(dialog.secondKey, 1);
    EXPECT_TRUE(dialog.secondDescending);
    EXPECT_EQ(dialog.scope, 1);
}

}  // namespace
