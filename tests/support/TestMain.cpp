#include "CodePage.h"

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // Tests must not depend on the machine's locale.
    std::setlocale(LC_ALL, "C");
    SetAnsiCodePage(CP_UTF8);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
