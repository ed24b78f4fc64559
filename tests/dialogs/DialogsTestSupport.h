#pragma once
// What the tests of the dialogs share: the one QApplication of the test program (offscreen), and icon
// databases.

#include <cstdint>
#include <string>
#include <vector>

class CIconDb;
class QApplication;

QApplication& App();

// An icon database of 16 x 16 8-bit icons with the given numbers, written to the resource file at path and
// loaded.
void LoadIcons(CIconDb& db, const std::vector<std::uint16_t>& numbers, const std::string& path);
