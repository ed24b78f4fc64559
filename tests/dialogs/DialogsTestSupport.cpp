#include "DialogsTestSupport.h"
#include "PalmBitmap.h"
#include "support/IconResourceFile.h"

#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

QApplication& App()
{
    static int argc = 1;
    static char name[] = "tests_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

void Pick(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void LoadIcons(CIconDb& db, const std::vector<std::uint16_t>& numbers, const std::string& path)
{
    std::vector<CPrcResource> resources;
    for (std::uint16_t number : numbers) {
        std::vector<std::uint8_t> bytes(16 + 256, 0);
        StoreBigEndian16(&bytes[0], 16);  // width
        StoreBigEndian16(&bytes[2], 16);  // height
        StoreBigEndian16(&bytes[4], 16);  // row bytes
        bytes[8] = 8;                     // bits per pixel
        bytes[9] = 2;                     // version
        std::fill(bytes.begin() + 16, bytes.end(), static_cast<std::uint8_t>(number));
        resources.emplace_back(MakeFourCC("Tbmp"), number, bytes.data(), bytes.size());
    }
    ASSERT_TRUE(WriteIconResourceFile(resources, path));
    ASSERT_TRUE(db.LoadPrcFile(path));
}

// Fontconfig keeps its caches for the life of the process, which the leak checker cannot see as
// reachable; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
