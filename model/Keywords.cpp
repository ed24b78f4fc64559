/*
 * Holds keyword lists and the keyword database, and moves the database to and from XML and out of
 * the legacy file. Database edits go through Bump, which raises the generation and sets the dirty
 * flag, while edits that change nothing return before it. Both loaders insert record by record,
 * which also bumps, so they set the stored generation and clear the flag as their last step.
 * Lookups bisect while the records are in name order and scan once a rename has broken it.
 */
#include "Keywords.h"

#include "Archive.h"
#include "CodePage.h"
#include "File.h"
#include "TextCase.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <cstdio>

// ---- CKeywordSet ----

void CKeywordSet::Parse(const std::string& text, char separator)
{
    clear();
    const unsigned codePage = GetAnsiCodePage();
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n) {
        // Step by characters, so a trail byte of a double-byte character never counts as a separator.
        std::size_t e = p;
        while (e < n && text[e] != separator) {
            const auto byte = static_cast<unsigned char>(text[e]);
            e += byte < 0x80 ? 1 : CharByteLength(text, e, codePage);
        }
        // Reached when no separator is left, so the rest is the last piece. A separator at the
        // very end puts p at n and the outer loop stops first: "a||b|" gives "a", "" and "b", held
        // as "", "a", "b".
        if (e >= n) {
            AddSorted(text.substr(p));
            break;
        }
        AddSorted(text.substr(p, e - p));
        p = e + 1;
    }
}

void CKeywordSet::Join(std::string& text, char separator) const
{
    // Separators inside a keyword are not escaped, so such a keyword comes back from Parse as
    // several. A set holding one empty keyword joins to an empty text, which Parse turns into an
    // empty set.
    text.clear();
    for (std::size_t i = 0; i < size(); ++i) {
        if (i != 0)
            text += separator;
        text += (*this)[i];
    }
}

std::string CKeywordSet::Join(char separator) const
{
    std::string text;
    Join(text, separator);
    return text;
}

int CKeywordSet::AddSorted(const std::string& keyword)
{
    // Keywords that differ only in case stay in the order they were added: "B" put into "a", "b",
    // "c" lands at index 2, after "b".
    auto it = std::upper_bound(begin(), end(), keyword,
                               [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    it = insert(it, keyword);
    return static_cast<int>(it - begin());
}

bool CKeywordSet::Contains(const std::string& keyword) const
{
    // A plain scan, since the order ignores case but the match does not. "Work" and "work" are
    // different keywords and a set can hold both.
    return std::find(begin(), end(), keyword) != end();
}

void CKeywordSet::Add(const std::string& keyword)
{
    if (!Contains(keyword))
        AddSorted(keyword);
}

void CKeywordSet::AddAll(const CKeywordSet& other)
{
    for (const auto& keyword : other)
        Add(keyword);
}

void CKeywordSet::Remove(const std::string& keyword)
{
    auto it = std::find(begin(), end(), keyword);
    if (it != end())
        erase(it);
}

bool CKeywordSet::ContainsAll(const CKeywordSet& other) const
{
    for (const auto& keyword : other)
        if (!Contains(keyword))
            return false;
    return true;
}

bool CKeywordSet::operator==(const CKeywordSet& other) const
{
    // Compares by content, not position, because entries that differ only in case may stand in
    // either order: "A", "a" equals "a", "A".
    return size() == other.size() && ContainsAll(other);
}

// ---- CKeywordRec ----

void CKeywordRec::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteWord(2);
        ar.WriteString(name);
        ar.WriteWord(category);
        ar.WriteInt(icon);
        return;
    }
    // The version is checked before any member is assigned, so a record that is too new leaves
    // this one as it was. Versions 0 and 1 have no icon field, and reading one would eat into the
    // next record.
    const std::uint16_t version = ar.ReadWord();
    if (version > 2)
        throw CArchiveException(CArchiveException::badSchema, "keyword record version " + std::to_string(version));
    name = ar.ReadString();
    category = ar.ReadWord();
    icon = version == 2 ? ar.ReadInt() : -1;
}

// ---- CKeywordDb ----

CKeywordDb::CKeywordDb() = default;

void CKeywordDb::Bump()
{
    ++generation;
    dirty = true;
}

int CKeywordDb::FindKeyword(const std::string& name) const
{
    // The match is exact, including case. Without the order, bisection could miss a name that is
    // present, hence the scan below.
    if (sorted) {
        // The first record of that name, as a scan from the front would find it.
        auto it = std::lower_bound(records.begin(), records.end(), name,
                                   [](const CKeywordRec& a, const std::string& b) { return a.name < b; });
        return it != records.end() && it->name == name ? static_cast<int>(it - records.begin()) : -1;
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int CKeywordDb::FindRecord(const CKeywordRec& record) const
{
    const int first = FindKeyword(record.name);
    if (first < 0)
        return -1;
    // Several records may share a name with different categories, so the search goes on from the
    // first of them. In sorted records they are adjacent, and another name ends the search. The
    // icon is not compared.
    for (std::size_t i = static_cast<std::size_t>(first); i < records.size(); ++i) {
        if (sorted && records[i].name != record.name)
            break;
        if (records[i].name == record.name && records[i].category == record.category)
            return static_cast<int>(i);
    }
    return -1;
}

void CKeywordDb::InsertSorted(const CKeywordRec& record)
{
    // Byte order, the first greater name: so "b" goes between "a" and "c" but after "A".
    auto it = std::upper_bound(records.begin(), records.end(), record,
                               [](const CKeywordRec& a, const CKeywordRec& b) { return a.name < b.name; });
    records.insert(it, record);
    Bump();
}

void CKeywordDb::AddKeyword(const std::string& name)
{
    // Only the name is looked up, so a keyword already known under any category is not added
    // again.
    if (!ContainsKeyword(name))
        InsertSorted(CKeywordRec(name, 0, -1));
}

void CKeywordDb::SetKeyword(int index, const CKeywordRec& record)
{
    if (static_cast<unsigned>(index) >= records.size())
        return;
    CKeywordRec& current = records[static_cast<std::size_t>(index)];
    if (current.name == record.name && current.category == record.category && current.icon == record.icon)
        return;
    if (current.name != record.name) {
        const std::size_t i = static_cast<std::size_t>(index);
        // Only the neighbours need checking. With "a", "c", "e", renaming "c" to "d" keeps the
        // order, and renaming it to "f" breaks it. Once false, the flag stays false until Clear,
        // even if a later rename restores the order.
        sorted = sorted && (i == 0 || records[i - 1].name <= record.name) &&
                 (i + 1 == records.size() || record.name <= records[i + 1].name);
    }
    current.name = record.name;
    current.category = record.category;
    current.icon = record.icon;
    Bump();
}

void CKeywordDb::RemoveAt(int index)
{
    if (static_cast<unsigned>(index) >= records.size())
        return;
    records.erase(records.begin() + index);
    Bump();
}

void CKeywordDb::RemoveKeywords(const std::vector<CKeywordRec>& list)
{
    // Each entry is looked up afresh, as a removal shifts the indexes behind it, and takes out at
    // most one record. The list must not be this database's own record vector, which shrinks
    // during the loop.
    for (const auto& record : list) {
        const int index = FindRecord(record);
        if (index != -1)
            RemoveAt(index);
    }
}

void CKeywordDb::Clear()
{
    // The generation goes up here rather than back to 1. An empty list is trivially in order, so
    // bisection may be used again.
    categories.Clear();
    records.clear();
    sorted = true;
    Bump();
}

void CKeywordDb::SetCategories(const CCategoryList& list)
{
    categories = list;
    Bump();
}

void CKeywordDb::SetCategoryName(int slot, const std::string& name)
{
    // The range test comes first so that GetName is asked only about slots that exist. An
    // unchanged name does not count as an edit.
    if (static_cast<unsigned>(slot) < static_cast<unsigned>(categories.GetCount()) && categories.GetName(slot) == name)
        return;
    categories.SetName(slot, name, true);
    Bump();
}

void CKeywordDb::SetGeneration(std::uint32_t value)
{
    if (value == generation)
        return;
    // Set directly, not through Bump, which would add one to the value given.
    generation = value;
    dirty = true;
}

void CKeywordDb::WriteXml(CXmlWriter& writer) const
{
    writer.StartElement("keywords");
    writer.WriteUIntAttribute("generation", generation);
    writer.CloseStartTag(false, false);
    categories.WriteXml(writer);
    for (const auto& record : records) {
        writer.StartElement("keyword");
        writer.WriteAttribute("name", record.name);
        // The category is written by name and not by slot, so reading depends on the categories
        // element for the mapping back.
        writer.WriteAttribute("category", categories.GetName(record.category));
        if (record.icon != -1)
            writer.WriteIntAttribute("icon", record.icon);
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

bool CKeywordDb::ReadXml(const CXmlNode& node)
{
    Clear();
    // Kept aside until the end, because Clear and every insertion raise the counter: three
    // keywords would add four to it.
    const std::uint32_t fileGeneration = node.IsElement() ? node.GetAttributeULong("generation", 1) : 1;
    // Must precede the keyword loop, which turns category names into slots by looking them up in
    // this list.
    categories.ReadXml(node.SelectNode("categories"));
    for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
        if (!child.IsElement() || child.GetName() != "keyword")
            continue;
        CKeywordRec record;
        record.name = child.GetAttribute("name");
        record.icon = child.GetAttributeInt("icon", -1);
        const int slot = categories.FindByName(child.GetAttribute("category"), -1);
        record.category = static_cast<std::uint16_t>(slot);  // -1 is stored as 0xFFFF
        InsertSorted(record);
    }
    generation = fileGeneration;
    dirty = false;
    return true;
}

void CKeywordDb::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Nothing is cleared here, so the caller empties the database first or the file's records join
    // those already present.
    ar.Skip(2);
    const std::uint32_t fileGeneration = ar.ReadDWord();
    for (int i = 0; i < 16; ++i)
        categories.SetName(i, ar.ReadString(), false);
    const std::uint16_t count = ar.ReadWord();
    // Each record holds at least its version, a string length and its category.
    ar.CheckCount(count, 5);
    for (std::uint16_t i = 0; i < count; ++i) {
        CKeywordRec record;
        record.Serialize(ar);
        InsertSorted(record);
    }
    generation = fileGeneration;
    dirty = false;
}

bool CKeywordDb::ImportLegacyFile(const std::string& folder, bool deleteAfter)
{
    Clear();
    // Undoes the raise made by Clear, so a folder without the file leaves generation 1. A
    // successful read replaces it with the file's own.
    generation = 1;
    const std::string path = folder + "/TarvikKeywords.DAT";
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return true;  // no legacy file: nothing to import
    try {
        CArchive ar(bytes);
        Serialize(ar);
    } catch (const CArchiveException&) {
        // The file stays, so nothing is lost.
        return false;
    }
    if (deleteAfter)
        std::remove(path.c_str());
    return true;
}
