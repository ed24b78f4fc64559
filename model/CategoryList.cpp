/*
 * Keeps the slot table in four parallel vectors of one common length, which SetName alone grows
 * and Clear empties, so a test against names.size() guards all of them. String resources, the XML
 * reader and the handheld block fill the table through SetName. Icons can be attached only
 * afterwards, because SetIcon refuses a slot that does not exist yet. Writing leaves slots out but
 * never renumbers them: a category element carries its slot index, so the indexes held elsewhere
 * still fit after reading back.
 */
#include "CategoryList.h"

#include "CodePage.h"
#include "File.h"
#include "StringTable.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kLabelSize = 16;
constexpr std::size_t kLabelsOffset = 2;  // after the 16-bit mask of changed categories
constexpr int kHandheldCategoryCount = 16;

}  // namespace

CCategoryList::CCategoryList(unsigned maxSlots) : maxSlots(maxSlots) {}

void CCategoryList::Clear()
{
    names.clear();
    modifiedFlags.clear();
    iconIds.clear();
    iconModifiedFlags.clear();
}

// The reference points into the list itself and can dangle once SetName grows the list or Clear
// empties it; copy the name to keep it longer.
const std::string& CCategoryList::GetName(int slot) const
{
    // Writers of items and keywords read names this way; an empty list has no slot 0 to fall back to,
    // and an empty name keeps exports and configuration saves going.
    static const std::string empty;
    if (names.empty())
        return empty;
    // The cast turns a negative slot into a huge number, so one comparison covers both ends: -1
    // becomes 4294967295 and gets the name of slot 0. The other methods test their slots the same
    // way.
    if (static_cast<unsigned>(slot) >= names.size())
        return names[0];
    return names[static_cast<std::size_t>(slot)];
}

void CCategoryList::SetName(int slot, const std::string& name, bool modified)
{
    if (static_cast<unsigned>(slot) >= maxSlots)
        return;
    const auto index = static_cast<std::size_t>(slot);
    if (index >= names.size()) {
        // All four vectors must grow together. Naming slot 5 in a list of two also creates slots 2
        // to 4, with empty names, clear flags and icon -1.
        names.resize(index + 1);
        modifiedFlags.resize(index + 1, 0);
        iconIds.resize(index + 1, -1);
        iconModifiedFlags.resize(index + 1, 0);
    }
    names[index] = name.size() > static_cast<std::size_t>(maxNameLength)
        ? CutOnCharBoundary(name, static_cast<std::size_t>(maxNameLength))
        : name;
    modifiedFlags[index] = modified ? 1 : 0;
}

bool CCategoryList::IsModified(int slot) const
{
    return static_cast<unsigned>(slot) < names.size() && modifiedFlags[static_cast<std::size_t>(slot)] != 0;
}

void CCategoryList::SetModified(int slot, bool modified)
{
    if (static_cast<unsigned>(slot) < names.size())
        modifiedFlags[static_cast<std::size_t>(slot)] = modified ? 1 : 0;
}

void CCategoryList::ClearModifiedFlags()
{
    for (auto& f : modifiedFlags)
        f = 0;
}

void CCategoryList::ClearIconModifiedFlags()
{
    for (auto& f : iconModifiedFlags)
        f = 0;
}

void CCategoryList::SetIcon(int slot, int iconId, bool modified)
{
    if (static_cast<unsigned>(slot) >= names.size())
        return;
    iconIds[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(iconId);
    iconModifiedFlags[static_cast<std::size_t>(slot)] = modified ? 1 : 0;
}

int CCategoryList::GetIcon(int slot) const
{
    return static_cast<unsigned>(slot) < names.size() ? iconIds[static_cast<std::size_t>(slot)] : -1;
}

bool CCategoryList::IsIconModified(int slot) const
{
    return static_cast<unsigned>(slot) < names.size() && iconModifiedFlags[static_cast<std::size_t>(slot)] != 0;
}

bool CCategoryList::HasIcons() const
{
    for (auto icon : iconIds)
        if (icon != -1)
            return true;
    return false;
}

// The comparison is exact, including case. A rename can pass its own slot as skipSlot to find only
// other holders of the name, and -1 skips nothing. An empty name finds the first free slot.
int CCategoryList::FindByName(const std::string& name, int skipSlot) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (static_cast<int>(i) != skipSlot && names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Does not reserve anything: with three named slots and room for sixteen the result is 3, a slot
// that exists only once SetName is called on it. A negative firstSlot counts as 0, and one beyond
// the end is itself the answer while it is below the maximum.
int CCategoryList::FindFreeSlot(int firstSlot) const
{
    const auto first = static_cast<std::size_t>(std::max(firstSlot, 0));
    for (std::size_t i = first; i < names.size(); ++i)
        if (names[i].empty())
            return static_cast<int>(i);
    const std::size_t next = std::max(first, names.size());
    return next < maxSlots ? static_cast<int>(next) : -1;
}

bool CCategoryList::operator==(const CCategoryList& other) const
{
    return names == other.names && iconIds == other.iconIds;
}

void CCategoryList::LoadFromResources(unsigned firstStringId, int count)
{
    Clear();
    // Strings for slots at or above maxSlots are loaded too, but SetName drops them.
    for (int k = 0; k < count; ++k)
        SetName(k, LoadString(firstStringId + static_cast<unsigned>(k)), true);
}

void CCategoryList::WriteXml(CXmlWriter& writer) const
{
    writer.OpenElement("categories");
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A slot whose name was emptied is still written while its modified flag is set, so the
        // change is not lost; a free slot without the flag is left out, and its number is simply
        // absent from the file.
        if (names[i].empty() && modifiedFlags[i] == 0)
            continue;
        writer.StartElement("category");
        writer.WriteAttribute("name", names[i]);
        writer.WriteIntAttribute("id", static_cast<std::int32_t>(i));
        if (modifiedFlags[i] != 0)
            writer.WriteAttribute("modified", "1");
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

void CCategoryList::WriteIconsXml(CXmlWriter& writer) const
{
    if (!HasIcons())
        return;
    writer.OpenElement("category-icons");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (iconIds[i] == -1)
            continue;
        writer.StartElement("category-icon");
        writer.WriteAttribute("name", names[i]);
        // Here the id is the icon's number, not the slot, so only the name ties this entry to its
        // category.
        writer.WriteIntAttribute("id", iconIds[i]);
        if (iconModifiedFlags[i] != 0)
            writer.WriteAttribute("modified", "1");
        writer.CloseStartTag(true, false);
    }
    writer.EndElement();
}

bool CCategoryList::ReadXml(const CXmlNode& node)
{
    // This drops the icons as well, so icons have to be read after the categories. Of two elements
    // with the same id the later one wins, and SetName ignores an id outside the slot range.
    Clear();
    for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
        if (!child.IsElement() || child.GetName() != "category")
            continue;
        const std::string name = child.GetAttribute("name");
        const int id = child.GetAttributeInt("id", 0);
        const bool modified = child.GetAttributeInt("modified", 0) != 0;
        SetName(id, name, modified);
    }
    return true;
}

bool CCategoryList::ReadHandheldCategoryBlock(const std::string& block)
{
    if (block.size() < kHandheldCategoryBlockSize)
        return false;
    // Empty labels are stored too, so afterwards the list has at least sixteen slots, or maxSlots
    // if that is fewer, and old names in them are replaced.
    for (int i = 0; i < kHandheldCategoryCount; ++i) {
        // The last label starts at 2 + 16 * 15 = 242 and ends before 258, well inside the 276
        // bytes checked above.
        const std::size_t offset = kLabelsOffset + kLabelSize * static_cast<std::size_t>(i);
        std::size_t length = 0;
        // A label that fills all sixteen bytes has no NUL: it stops at the end of its field.
        while (length < kLabelSize && block[offset + length] != '\0')
            ++length;
        const std::string label = ConvertCodePage(std::string_view(block).substr(offset, length),
                                                  CP_WINDOWS_1252, GetAnsiCodePage());
        // A label still longer than 15 bytes after conversion, such as one that filled its field,
        // is cut here.
        SetName(i, label, false);
    }
    return true;
}

bool CCategoryList::ImportLegacyFile(const std::string& folder, bool deleteAfter)
{
    const std::string path = folder + "/TarvikCategories.DAT";
    std::string bytes;
    // One skipped byte, then the category area of a handheld application-info block.
    if (!ReadFileBytes(path, bytes) || bytes.size() < 1 + kHandheldCategoryBlockSize) {
        // A file that is there but cannot be read stays, so nothing is lost.
        Clear();
        return false;
    }
    // At least 277 bytes were read, so the block is complete and the result needs no check. The
    // list is not cleared first, which keeps the icons of existing slots.
    ReadHandheldCategoryBlock(bytes.substr(1, kHandheldCategoryBlockSize));
    if (deleteAfter)
        std::remove(path.c_str());
    return true;
}
