#pragma once
// A stable sort of pointers by an int key read once per element into keys (keys[i] belongs to list[i]).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Sorts list by keys, elements of one key keeping their order; with firstOfKey only the first element of
// each key stays. Keys that lie close together, as positions do (0 to about the count), are placed by
// counting in linear time; scattered keys take the sort.
template <class T>
void StableSortByIntKey(std::vector<T*>& list, const std::vector<std::int32_t>& keys, bool firstOfKey = false)
{
    if (list.empty())
        return;
    const auto [lowIt, highIt] = std::minmax_element(keys.begin(), keys.end());
    const std::int32_t low = *lowIt;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(*highIt) - low) + 1;
    if (span <= 2 * static_cast<std::uint64_t>(list.size()) + 64) {
        std::vector<std::uint32_t> start(static_cast<std::size_t>(span) + 1, 0);
        for (std::int32_t key : keys)
            ++start[static_cast<std::size_t>(static_cast<std::int64_t>(key) - low) + 1];
        if (firstOfKey)
            for (std::size_t k = 1; k <= span; ++k)
                start[k] = start[k] != 0 ? 1 : 0;
        for (std::size_t k = 1; k <= span; ++k)
            start[k] += start[k - 1];
        std::vector<T*> placed(start[static_cast<std::size_t>(span)], nullptr);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto bucket = static_cast<std::size_t>(static_cast<std::int64_t>(keys[i]) - low);
            if (firstOfKey) {
                // One place per key, taken by the first element that has it.
                T*& slot = placed[start[bucket]];
                if (!slot)
                    slot = list[i];
            } else {
                placed[start[bucket]++] = list[i];
            }
        }
        list.swap(placed);
        return;
    }
    struct Keyed {
        std::int32_t key;
        std::uint32_t order;
        T* element;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        keyed.push_back({keys[i], static_cast<std::uint32_t>(i), list[i]});
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; });
    if (firstOfKey)
        keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key == b.key; }),
                    keyed.end());
    list.resize(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        list[i] = keyed[i].element;
}
