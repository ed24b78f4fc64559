#include "StaticObjects.h"

#include <gtest/gtest.h>

namespace {

TEST(StaticObjects, DecimalSeparatorTakesOneCharacterWithACommaForNone)
{
    EXPECT_EQ(DecimalSeparatorFrom(nullptr), ',');
    EXPECT_EQ(DecimalSeparatorFrom(""), ',');
    EXPECT_EQ(DecimalSeparatorFrom("."), '.');
    EXPECT_EQ(DecimalSeparatorFrom("::"), ':');  // only the first character counts
    // Read once: the same answer however often it is asked.
    EXPECT_EQ(GetDecimalSeparator(), GetDecimalSeparator());
}

}  // namespace
