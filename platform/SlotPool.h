#pragma once
// Pools of fixed-size slots for objects made by the hundred thousand: outline items, and the records and
// tree nodes of a merge.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

// Slots of one size cut from blocks of 2 MB, each block aligned on its size so that a slot finds its
// block from its address. A block is given back to the system as soon as its last object goes, except
// one empty block (SetKeptEmptyBlocks) kept for the next objects, so that opening and closing a small
// outline does not map and touch fresh memory every time. The first block comes in small pages (a pool that holds a few
// objects stays small) unless the pool was told to expect many (ExpectMore); later ones ask for huge
// pages, as touching fresh memory a small page at a time costs more than building the objects.
// Thread-safe.
//
// Built with AddressSanitizer, the blocks come from the heap (so that the leak checker sees what the
// objects point to) and every free slot is poisoned, so a use after free is reported.
class CSlotPoolCore {
public:
    static constexpr std::size_t kBlockSize = 2 * 1024 * 1024;

    CSlotPoolCore(std::size_t slotSize, std::size_t slotAlign);
    ~CSlotPoolCore();
    CSlotPoolCore(const CSlotPoolCore&) = delete;
    CSlotPoolCore& operator=(const CSlotPoolCore&) = delete;

    // Throws std::bad_alloc when no memory can be had.
    void* Allocate();
    // memory must come from the Allocate of a pool of this slot size.
    void Release(void* memory) noexcept;
    // count more objects are about to be made (a file announcing its item count): when they fill half a
    // block or more, the next block is made of huge pages even if it is the first.
    void ExpectMore(std::size_t count);

    std::size_t GetLiveCount() const;
    // Blocks held, the empty one kept included.
    std::size_t GetBlockCount() const;
    std::size_t GetSlotsPerBlock() const { return slotsPerBlock; }

    // How many empty blocks every pool keeps back rather than giving them to the system; 1 unless
    // changed. A program that keeps its heap's freed memory (mallopt) can keep the pools' as well; a
    // lower limit gives the blocks over it back at once.
    static void SetKeptEmptyBlocks(std::size_t count);

private:
    struct Block;
    Block* NewBlock();
    void FreeBlock(Block* block) noexcept;
    void ReleaseInBlock(Block* block, void* memory) noexcept;
    void FreeEmptyBlocksOver(std::size_t count) noexcept;
    void LinkRoomy(Block* block) noexcept;
    void UnlinkRoomy(Block* block) noexcept;

    mutable std::mutex mutex;
    std::size_t slotSize;
    std::size_t firstSlot;  // offset of the first slot in a block, after its header
    std::size_t slotsPerBlock;
    Block* all = nullptr;    // every block held
    Block* roomy = nullptr;  // blocks with a slot to give, most recently freed into first
    Block* empty = nullptr;  // empty blocks kept back, linked through their roomy link
    std::size_t emptyCount = 0;
    static inline std::atomic<std::size_t> keptEmptyBlocks{1};
    std::size_t blocks = 0;
    std::size_t live = 0;
    bool manyExpected = false;
};

// One pool per slot size and alignment, never destroyed: an object freed late in the process's exit
// still finds it.
template <std::size_t Size, std::size_t Align>
class CSlotPool {
public:
    static_assert(Size <= 64 * 1024, "slots are cut from 2 MB blocks");
    static CSlotPoolCore& Instance()
    {
        static CSlotPoolCore* pool = new CSlotPoolCore(Size, Align);
        return *pool;
    }
};

// A class's own operator new and delete through the pool of its size. A derived class, larger than a
// slot, takes the general allocator.
template <class T>
void* PoolNew(std::size_t size)
{
    if (size != sizeof(T))
        return ::operator new(size);
    return CSlotPool<sizeof(T), alignof(T)>::Instance().Allocate();
}

template <class T>
void PoolDelete(void* memory, std::size_t size) noexcept
{
    if (!memory)
        return;
    if (size != sizeof(T)) {
        ::operator delete(memory);
        return;
    }
    CSlotPool<sizeof(T), alignof(T)>::Instance().Release(memory);
}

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
