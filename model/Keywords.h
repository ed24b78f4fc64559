#pragma once
// Keywords. Items and filters store them as one text field joined by "|"; CKeywordSet is its working
// form, sorted without regard to case. CKeywordDb is the user's keyword database: keyword categories and
// one record per known keyword, with a generation counter and a dirty flag for its owner.

#include "CategoryList.h"

#include <cstdint>
#include <string>
#include <vector>

class CArchive;
class CXmlNode;
class CXmlWriter;

class CKeywordSet : public std::vector<std::string> {
public:
    CKeywordSet() = default;
    CKeywordSet(const std::string& text, char separator) { Parse(text, separator); }
    virtual ~CKeywordSet() = default;
    CKeywordSet(const CKeywordSet&) = default;
    CKeywordSet& operator=(const CKeywordSet&) = default;

    // Splits at the separator (never inside a multi-byte character). Empty pieces at the start or between
    // two separators are kept; a separator at the very end adds nothing; pieces are not trimmed.
    void Parse(const std::string& text, char separator);
    void Join(std::string& text, char separator) const;
    std::string Join(char separator) const;

    // Inserts after every entry that does not compare greater without regard to case. No duplicate test.
    int AddSorted(const std::string& keyword);
    bool Contains(const std::string& keyword) const;  // exact
    void Add(const std::string& keyword);             // AddSorted unless contained
    void AddAll(const CKeywordSet& other);
    void Remove(const std::string& keyword);          // the first exact match
    bool ContainsAll(const CKeywordSet& other) const;
    // Same count and this set contains every entry of the other (not symmetric with duplicates).
    bool operator==(const CKeywordSet& other) const;
    bool operator!=(const CKeywordSet& other) const { return !(*this == other); }
};

class CKeywordRec {
public:
    CKeywordRec() = default;
    CKeywordRec(const std::string& name, std::uint16_t category, int icon) : name(name), icon(icon), category(category) {}
    CKeywordRec(const CKeywordRec&) = default;
    CKeywordRec& operator=(const CKeywordRec&) = default;
    virtual ~CKeywordRec() = default;

    // Storing writes version 2; loading reads versions 0 to 2 and throws CArchiveException above.
    virtual void Serialize(CArchive& ar);

    std::string name;
    int icon = -1;                // -1: no icon
    std::uint16_t category = 0;   // keyword-category slot; 0xFFFF when the name was not found
};

class CKeywordDb {
public:
    CKeywordDb();
    CKeywordDb(const CKeywordDb&) = default;
    CKeywordDb& operator=(const CKeywordDb&) = default;
    virtual ~CKeywordDb() = default;

    // Legacy reader of "TarvikKeywords.DAT"; does nothing when storing.
    virtual void Serialize(CArchive& ar);

    int GetKeywordCount() const { return static_cast<int>(records.size()); }
    const CKeywordRec& GetKeyword(int index) const { return records[static_cast<std::size_t>(index)]; }
    const std::vector<CKeywordRec>& GetRecords() const { return records; }
    const CCategoryList& GetCategories() const { return categories; }
    std::uint32_t GetGeneration() const { return generation; }
    bool IsDirty() const { return dirty; }
    void SetDirty(bool value) { dirty = value; }

    int FindKeyword(const std::string& name) const;
    bool ContainsKeyword(const std::string& name) const { return FindKeyword(name) != -1; }
    int FindRecord(const CKeywordRec& record) const;
    void InsertSorted(const CKeywordRec& record);
    void AddKeyword(const std::string& name);
    void SetKeyword(int index, const CKeywordRec& record);
    void RemoveAt(int index);
    void RemoveKeywords(const std::vector<CKeywordRec>& list);
    void Clear();
    void SetCategories(const CCategoryList& list);
    void SetCategoryName(int slot, const std::string& name);
    void SetGeneration(std::uint32_t value);

    void WriteXml(CXmlWriter& writer) const;
    bool ReadXml(const CXmlNode& node);

    // Reads "TarvikKeywords.DAT" in folder. A missing file gives true and an empty database; a read
    // failure gives false and keeps what was read before it. With deleteAfter, a file that was read is
    // deleted; one whose read failed is kept.
    bool ImportLegacyFile(const std::string& folder, bool deleteAfter);

private:
    void Bump();

    bool dirty = false;
    // Records are in byte order of their names, so lookups by name can bisect; renaming a record in
    // place (SetKeyword) may break the order, and lookups then scan.
    bool sorted = true;
    CCategoryList categories{16};
    std::vector<CKeywordRec> records;
    std::uint32_t generation = 1;
};
