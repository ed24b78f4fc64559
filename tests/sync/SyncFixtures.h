#pragma once
// Two-file fixtures: a desktop and a handheld outline copied from tests/data/sync into a private folder,
// synchronised there and read back.

#include "Outline.h"
#include "OutlineFile.h"
#include "SyncTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace synctest {

inline std::string FixturePath(const std::string& name)
{
    return std::string(TARVIK_TEST_DATA_DIR) + "/sync/" + name;
}

inline std::unique_ptr<COutline> LoadOutline(const std::string& path)
{
    auto outline = std::make_unique<COutline>();
    std::string error;
    EXPECT_TRUE(LoadOutlineFile(*outline, path, &error)) << path << ": " << error;
    return outline;
}

// "id level text" per item, in file order: the shape of an outline at a glance.
inline std::vector<std::string> Shape(const COutline& outline)
{
    std::vector<std::string> lines;
    for (const COutlineItem* item : outline.items)
        lines.push_back(std::to_string(item->GetId()) + " " + std::to_string(item->GetLevel()) + " " + item->GetText());
    return lines;
}

class SyncPairTest : public SyncStateTest {
protected:
    // Copies the two fixture files (names without the "-desktop.otl" / "-handheld.otl" ends).
    void UsePair(const std::string& stem)
    {
        desktopPath = folder.File("Plan.otl");
        handheldPath = folder.File("Plan.pdb_import.otl");
        WriteAll(desktopPath, ReadAll(FixturePath(stem + "-desktop.otl")));
        WriteAll(handheldPath, ReadAll(FixturePath(stem + "-handheld.otl")));
    }
    int Sync() { return GetSyncApp().SyncOutlines(desktopPath, handheldPath); }
    std::unique_ptr<COutline> Desktop() { return LoadOutline(desktopPath); }
    std::unique_ptr<COutline> Handheld() { return LoadOutline(handheldPath); }
    std::string TraceText() const { return ReadAll(folder.File("SyncTrace of Plan.otl.txt")); }

    std::string desktopPath;
    std::string handheldPath;
};

}  // namespace synctest
