#pragma once
// An outline as the dialog benches need it: nested to four levels, every third a task with dates, some with
// notes, most with one of up to 5,000 distinct contacts, half with keywords.

#include "BenchSupport.h"
#include "DocTestAccess.h"
#include "Outline.h"
#include "OutlinerDoc.h"
#include "RegistryStore.h"

#include <string>

namespace bench {

inline constexpr int kDistinctContacts = 5000;

inline void FillWithContacts(COutline& outline, int count)
{
    static const char* const firstNames[] = {"Anna", "Bert", "Chloé", "Dieter", "Eva", "Farid", "Greta", "Hugo"};
    outline.ReserveItems(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<COutlineItem>();
        item->SetId(static_cast<std::uint32_t>(i + 1));
        item->SetLevel(i == 0 ? 0 : static_cast<std::uint32_t>((i * 7) % 4));
        item->SetText("item " + std::to_string(i) + (i % 5 == 0 ? " with a somewhat longer text" : " of the outline"));
        if (i % 3 == 0) {
            item->SetType(kItemTask);
            item->SetDueDate(COleDateTime(2026, 1 + i % 12, 1 + i % 28, 0, 0, 0));
            item->SetPercentComplete(i % 101);
        }
        if (i % 7 == 0)
            item->SetNote("A note of item " + std::to_string(i) + "\r\nwith a second line.");
        if (i % 4 != 0) {
            const int who = (i * 7919) % kDistinctContacts;
            item->SetContact(std::string(firstNames[who % 8]) + " " + std::to_string(who));
        }
        item->SetKeywords(i % 2 == 0 ? "call|email" : "");
        outline.AppendItem(std::move(item));
    }
}

// A document holding such an outline, with its own settings store.
struct ContactsDocument {
    CRegistryStore store;
    CRegistryStoreScope scope{store};
    COutlinerDoc doc;

    explicit ContactsDocument(int count)
    {
        App();
        FillWithContacts(DocState::Outline(doc), count);
        DocState::Outline(doc).currentItem = count / 2;
    }
};

}  // namespace bench
