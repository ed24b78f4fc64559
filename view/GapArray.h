#pragma once
// An array with a gap at the place of the last insertion or erasure: edits made near one another (an item
// added, then removed again by undo) move only the elements between them, not every element after them.
// Moving the gap far moves the elements it passes, once.

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
class CGapArray {
public:
    std::size_t size() const { return buffer.size() - gapLength; }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t i) { return buffer[i < gapStart ? i : i + gapLength]; }
    const T& operator[](std::size_t i) const { return buffer[i < gapStart ? i : i + gapLength]; }

    void clear()
    {
        buffer.clear();
        gapStart = gapLength = 0;
    }
    void resize(std::size_t n)
    {
        MoveGap(size());
        buffer.resize(size());
        buffer.resize(n);
        gapStart = n;
        gapLength = 0;
    }
    template <typename Iterator>
    void insert(std::size_t at, Iterator first, Iterator last)
    {
        const auto n = static_cast<std::size_t>(std::distance(first, last));
        if (n == 0)
            return;
        if (gapLength < n) {
            // Room for this insertion and some more after it.
            MoveGap(size());
            const std::size_t used = size();
            const std::size_t room = n + std::max<std::size_t>(used / 16, 64);
            buffer.resize(used + room);
            gapLength = room;
        }
        MoveGap(at);
        std::copy(first, last, buffer.begin() + static_cast<std::ptrdiff_t>(gapStart));
        gapStart += n;
        gapLength -= n;
    }
    void erase(std::size_t first, std::size_t last)
    {
        if (last <= first)
            return;
        MoveGap(first);
        gapLength += last - first;
    }
    // The element at i and how many elements follow it without a break (it included), for tight scans.
    const T* Run(std::size_t i, std::size_t& length) const
    {
        if (i < gapStart) {
            length = gapStart - i;
            return buffer.data() + i;
        }
        length = buffer.size() - (i + gapLength);
        return buffer.data() + i + gapLength;
    }
    // The same, ending before end: the element before end and how many precede it without a break
    // (it included); returns the first of them.
    const T* RunBefore(std::size_t end, std::size_t& length) const
    {
        if (end <= gapStart) {
            length = end;
            return buffer.data();
        }
        length = end - gapStart;
        return buffer.data() + gapStart + gapLength;
    }

private:
    void MoveGap(std::size_t at)
    {
        if (gapLength == 0) {
            gapStart = at;
            return;
        }
        const auto data = buffer.begin();
        if (at < gapStart) {
            std::move_backward(data + static_cast<std::ptrdiff_t>(at), data + static_cast<std::ptrdiff_t>(gapStart),
                               data + static_cast<std::ptrdiff_t>(gapStart + gapLength));
        } else if (at > gapStart) {
            std::move(data + static_cast<std::ptrdiff_t>(gapStart + gapLength),
                      data + static_cast<std::ptrdiff_t>(at + gapLength), data + static_cast<std::ptrdiff_t>(gapStart));
        }
        gapStart = at;
    }

    std::vector<T> buffer;
    std::size_t gapStart = 0;
    std::size_t gapLength = 0;
};
