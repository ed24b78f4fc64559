#pragma once
// A pool of fixed-size slots for the objects a merge makes by the hundred thousand and frees together.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// Slots of one size for the many objects of one merge (records, tree nodes), cut from blocks, with a
// free list. The first blocks are small and come from the heap; a large merge goes on in blocks of huge
// pages, as touching fresh memory a small page at a time costs more than building the objects. The
// blocks are given back when the last object goes, so a finished merge keeps no memory.
template <std::size_t Size, std::size_t Align>
class CSlotPool {
public:
    // One pool per slot size, never destroyed: an object freed late in the process's exit still finds it.
    static CSlotPool& Instance()
    {
        static CSlotPool* pool = new CSlotPool;
        return *pool;
    }

    void* Allocate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (freeList) {
            Slot* slot = freeList;
            freeList = slot->next;
            ++live;
            return slot;
        }
        if (blocks.empty() || usedInBlock == blocks.back().count) {
            blocks.push_back(blocks.size() < smallBlocks ? Block::FromHeap(smallBlockSlots) : Block::Mapped());
            usedInBlock = 0;
        }
        ++live;
        return &blocks.back().slots[usedInBlock++];
    }
    void Release(void* memory)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto* slot = static_cast<Slot*>(memory);
        slot->next = freeList;
        freeList = slot;
        if (--live == 0) {
            blocks.clear();
            freeList = nullptr;
            usedInBlock = 0;
        }
    }

private:
    union Slot {
        Slot* next;
        alignas(Align) std::byte bytes[Size];
    };
    static constexpr std::size_t smallBlocks = 8;
    static constexpr std::size_t smallBlockSlots = 64;
    static constexpr std::size_t hugePage = 2 * 1024 * 1024;

    // Slots left unset: each record sets its own.
    struct Block {
        Slot* slots = nullptr;
        std::size_t count = 0;
        void* mapping = nullptr;  // else the slots came from the heap
        Block() = default;
        Block(Block&& other) noexcept
            : slots(std::exchange(other.slots, nullptr)), count(other.count), mapping(std::exchange(other.mapping, nullptr))
        {
        }
        Block& operator=(Block&&) = delete;
        ~Block()
        {
            if (mapping)
                ::munmap(mapping, hugePage);
            else
                delete[] slots;
        }
        static Block FromHeap(std::size_t count)
        {
            Block block;
            block.slots = new Slot[count];
            block.count = count;
            return block;
        }
        static Block Mapped()
        {
            // Twice the size, cut down to one huge page on a huge-page boundary.
            void* wide = ::mmap(nullptr, 2 * hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (wide == MAP_FAILED)
                throw std::bad_alloc();
            auto start = reinterpret_cast<std::uintptr_t>(wide);
            std::uintptr_t aligned = (start + hugePage - 1) & ~static_cast<std::uintptr_t>(hugePage - 1);
            if (aligned > start)
                ::munmap(wide, aligned - start);
            if (std::uintptr_t end = start + 2 * hugePage; end > aligned + hugePage)
                ::munmap(reinterpret_cast<void*>(aligned + hugePage), end - (aligned + hugePage));
            ::madvise(reinterpret_cast<void*>(aligned), hugePage, MADV_HUGEPAGE);  // a hint; small pages work too
            Block block;
            block.mapping = reinterpret_cast<void*>(aligned);
            block.slots = static_cast<Slot*>(block.mapping);
            block.count = hugePage / sizeof(Slot);
            return block;
        }
    };

    std::mutex mutex;
    std::vector<Block> blocks;
    Slot* freeList = nullptr;
    std::size_t usedInBlock = 0;
    std::size_t live = 0;
};

// An allocator for node containers (the record maps): single nodes come from the slot pool of their size.
template <class T>
class CSlotAllocator {
public:
    using value_type = T;
    CSlotAllocator() = default;
    template <class U>
    CSlotAllocator(const CSlotAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n == 1)
            return static_cast<T*>(CSlotPool<sizeof(T), alignof(T)>::Instance().Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1)
            CSlotPool<sizeof(T), alignof(T)>::Instance().Release(p);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const CSlotAllocator<U>&) const noexcept
    {
        return true;
    }
};
