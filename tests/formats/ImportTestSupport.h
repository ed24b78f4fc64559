#pragma once
// Helpers for the tests of the importers of other programs' files: paths of fixtures and of the corpus of
// real files, importing a file through the outline file reader, and a readable dump of an outline for
// failure messages.

#include "Outline.h"
#include "XmlImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace import_test {

inline std::string DataPath(const std::string& relative) { return std::string(TARVIK_TEST_DATA_DIR) + "/" + relative; }

inline std::string CorpusPath(const std::string& relative) { return std::string(TARVIK_CORPUS_DIR) + "/" + relative; }

// The files of one corpus folder with the given extension, sorted; empty when the corpus is missing.
inline std::vector<std::string> CorpusFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(CorpusPath(folder), ec))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Imports an XML file; returns the reader's result and leaves its error text in *error.
inline int ImportXml(COutline& outline, const std::string& path, std::string* error = nullptr)
{
    CXMLImporter importer(&outline);
    bool native = true;
    const int result = importer.ImportFile(path, &native);
    EXPECT_FALSE(native);
    if (error)
        *error = importer.GetErrorText();
    return result;
}

inline int ImportXmlBytes(COutline& outline, const std::string& bytes, std::string* error = nullptr)
{
    CXMLImporter importer(&outline);
    const int result = importer.ImportBytes(bytes, "test.xml", nullptr);
    if (error)
        *error = importer.GetErrorText();
    return result;
}

// One line per item: level, text and note.
inline std::string Dump(const COutline& outline)
{
    std::string out;
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        const COutlineItem& item = *outline.GetItem(i);
        out += std::to_string(i) + ": " + std::string(item.GetLevel() * 2, ' ') + "[" + item.GetText() + "]";
        if (!item.GetNote().empty())
            out += " note[" + item.GetNote() + "]";
        out += "\n";
    }
    return out;
}

// The index of the first item with this text, -1 when none.
inline int FindText(const COutline& outline, const std::string& text)
{
    for (int i = 0; i < outline.GetItemCount(); ++i)
        if (outline.GetItem(i)->GetText() == text)
            return i;
    return -1;
}

// The outline is a valid tree with unique ids and positions equal to indexes.
inline void ExpectSoundOutline(const COutline& outline)
{
    if (outline.GetItemCount() > 0) {
        EXPECT_TRUE(outline.items.AreLevelsValid());
    }
    std::set<std::uint32_t> ids;
    for (int i = 0; i < outline.GetItemCount(); ++i) {
        EXPECT_TRUE(ids.insert(outline.GetItem(i)->GetId()).second) << "duplicate id at " << i;
        EXPECT_EQ(outline.GetItem(i)->GetPosition(), i);
    }
}

// Expects an item with this text at this level; returns its index.
inline int ExpectItem(const COutline& outline, const std::string& text, std::uint32_t level)
{
    const int index = FindText(outline, text);
    EXPECT_NE(index, -1) << "no item \"" << text << "\" in\n" << Dump(outline);
    if (index != -1) {
        EXPECT_EQ(outline.GetItem(index)->GetLevel(), level) << text;
    }
    return index;
}

}  // namespace import_test
