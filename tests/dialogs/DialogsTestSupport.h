#pragma once
// What the tests of the dialogs share: the one QApplication of the test program (offscreen), and icon
// databases.

#include <cstdint>
#include <string>
#include <vector>

class CIconDb;
class QApplication;
class QComboBox;

QApplication& App();

// Picks the entry of the combo box as the user would: it becomes current and the box reports it activated.
void Pick(QComboBox* combo, int index);

// An icon database of 16 x 16 8-bit icons with the given numbers, written to the resource file at path and
// loaded.
void LoadIcons(CIconDb& db, const std::vector<std::uint16_t>& numbers, const std::string& path);
