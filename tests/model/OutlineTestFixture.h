#pragma once
// Small outlines for the outline, map, numbering, roll-up and report tests: items given by level and
// text, with ids 1, 2, 3... in list order.

#include "ItemFilter.h"
#include "Outline.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

struct TestItem {
    std::uint32_t level;
    const char* text;
    int type = kItemTodo;
    int percent = 0;
};

inline void FillOutline(COutline& outline, std::initializer_list<TestItem> specs)
{
    std::uint32_t id = static_cast<std::uint32_t>(outline.GetItemCount()) + 1;
    for (const TestItem& spec : specs) {
        const int index = outline.InsertNewItem(-1, id++);
        COutlineItem& item = *outline.GetItem(index);
        item.SetLevel(spec.level);
        item.SetText(spec.text);
        item.SetType(spec.type);
        item.SetPercentComplete(spec.percent);
    }
}

// Indexes of the items by text, for readable expectations.
inline int IndexOf(const COutline& outline, const std::string& text)
{
    for (int i = 0; i < outline.GetItemCount(); ++i)
        if (outline.GetItem(i)->GetText() == text)
            return i;
    return -1;
}

inline COleDateTime Day(int year, int month, int day, int hour = 0, int minute = 0)
{
    return COleDateTime(year, month, day, hour, minute, 0);
}

// A filter of that name that keeps the items whose text holds text.
inline CItemFilter TextFilter(const std::string& name, const std::string& text)
{
    CItemFilter filter;
    filter.name = name;
    filter.SetText(text);
    return filter;
}
