#pragma once
// The outline of the grid benches: nested to four levels, every third item a task with dates, every fifth
// with a longer text, some with notes, priorities throughout, and where asked a contact on every eleventh.

#include "Outline.h"

#include <cstdint>
#include <string>

inline void FillTaskOutline(COutline& outline, int count, bool withContacts)
{
    outline.ReserveItems(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        item->SetLevel(i == 0 ? 0 : static_cast<std::uint32_t>((i * 7) % 4));
        item->SetText("item " + std::to_string(i) + (i % 5 == 0 ? " with a somewhat longer text that may wrap in the column" : " of the outline"));
        if (i % 3 == 0) {
            item->SetType(kItemTask);
            item->SetDueDate(COleDateTime(2026, 1 + i % 12, 1 + i % 28, 0, 0, 0));
            item->SetStartDate(COleDateTime(2025, 1 + i % 12, 1 + i % 28, 0, 0, 0));
        }
        if (i % 7 == 0)
            item->SetNote("A note of item " + std::to_string(i) + "\r\nwith a second line.");
        if (withContacts && i % 11 == 0)
            item->SetContact("Contact " + std::to_string(i % 50));
        item->SetPriority(i % 6);
        outline.AppendItem(std::move(item));
    }
}
