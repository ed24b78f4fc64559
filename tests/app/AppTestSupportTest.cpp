// The shared helpers of the shell tests, where a silent helper would hide a fault.

#include "AppTestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest-spi.h>

namespace {

TEST(AppTestSupport, AMessageBoxButtonThatIsNotThereFailsTheTest)
{
    TestQApp();
    QMessageBox box(QMessageBox::Question, "Tarvik", "Overwrite it?", QMessageBox::Ok | QMessageBox::Cancel);
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ClickMessageBoxButton(box, QMessageBox::Yes);
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string said = failures.GetTestPartResult(0).message();
    for (const char* part : {"\"Overwrite it?\"", "no Yes button", "Ok", "Cancel"})
        EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
    // Nothing else was clicked in its place.
    EXPECT_EQ(box.clickedButton(), nullptr);

    // A button the box has is clicked, and nothing is said.
    QMessageBox other(QMessageBox::Question, "Tarvik", "Overwrite it?", QMessageBox::Ok | QMessageBox::Cancel);
    ClickMessageBoxButton(other, QMessageBox::Cancel);
    EXPECT_EQ(other.clickedButton(), other.button(QMessageBox::Cancel));
}

}  // namespace
