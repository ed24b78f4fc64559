/*
 * Hands out fixed-size slots from 2 MB blocks and takes them back, each pool working under its own
 * mutex. A block is on the list of all blocks for its whole life, and besides on the roomy list
 * while it has a slot to give or on the empty list while it is kept back; a full block is on
 * neither. Allocate draws on the first roomy block, then on a kept empty one, then on new memory.
 * Release finds the block from the address alone, which works only because blocks are aligned on
 * their size.
 */
#include "SlotPool.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_SLOT_POOL_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_SLOT_POOL_CHECKED 1
#endif
#endif

// The head of a block; its slots follow.
struct CSlotPoolCore::Block {
    // Written once when the block is made, so Release can read it before it holds any lock.
    CSlotPoolCore* owner = nullptr;
    Block* nextAll = nullptr;
    Block* prevAll = nullptr;
    // Also the single link of the empty list; a block is never on both lists, so one field serves.
    Block* nextRoomy = nullptr;
    Block* prevRoomy = nullptr;
    void* freeList = nullptr;  // slots given back, each holding the next
    std::size_t cut = 0;       // slots handed out from the untouched rest so far
    // Slots now in use; at zero the block is kept back or freed.
    std::size_t live = 0;
    bool isRoomy = false;
};

namespace {

// Works for any step above zero, not just powers of two: 72 with step 16 gives 87 / 16 * 16 = 80.
std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

// Every pool, so that a lower limit of kept blocks reaches them all at once. Never destroyed, as pools
// outlive the static objects of a process.
std::mutex& PoolsMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<CSlotPoolCore*>& Pools()
{
    static auto* pools = new std::vector<CSlotPoolCore*>;
    return *pools;
}

}  // namespace

CSlotPoolCore::CSlotPoolCore(std::size_t size, std::size_t align)
{
    // A free slot stores the pointer to the next one in itself, so it must be at least as large
    // and as strictly aligned as a pointer: size 20, align 4 becomes 24-byte slots with 8-byte
    // pointers.
    align = std::max<std::size_t>(align, alignof(void*));
    slotSize = RoundUp(std::max(size, sizeof(void*)), align);
    firstSlot = RoundUp(sizeof(Block), align);
    slotsPerBlock = (kBlockSize - firstSlot) / slotSize;
    std::lock_guard<std::mutex> lock(PoolsMutex());
    Pools().push_back(this);
}

CSlotPoolCore::~CSlotPoolCore()
{
    {
        // The pool leaves the registry before its blocks go, so SetKeptEmptyBlocks cannot reach
        // one that is half destroyed.
        std::lock_guard<std::mutex> lock(PoolsMutex());
        auto& pools = Pools();
        pools.erase(std::find(pools.begin(), pools.end(), this));
    }
    // Blocks go even if slots in them are still in use, so no object may outlive its pool.
    while (all) {
        Block* next = all->nextAll;
        FreeBlock(all);
        all = next;
    }
}

// Called with the mutex held. Memory is obtained before any list or count changes, so a bad_alloc
// leaves the pool as it was.
CSlotPoolCore::Block* CSlotPoolCore::NewBlock()
{
    void* memory = nullptr;
#ifdef TARVIK_SLOT_POOL_CHECKED
    memory = std::aligned_alloc(kBlockSize, kBlockSize);
    if (!memory)
        throw std::bad_alloc();
#else
    // Twice the size, cut down to one block on a block boundary.
    void* wide = ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (wide == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(wide);
    // A mapping at 3 MB runs to 7 MB: the block takes 4 to 6 MB, and the megabyte on either side
    // is unmapped.
    const std::uintptr_t aligned = RoundUp(start, kBlockSize);
    if (aligned > start)
        ::munmap(wide, aligned - start);
    if (const std::uintptr_t end = start + 2 * kBlockSize; end > aligned + kBlockSize)
        ::munmap(reinterpret_cast<void*>(aligned + kBlockSize), end - (aligned + kBlockSize));
    memory = reinterpret_cast<void*>(aligned);
    if (blocks > 0 || manyExpected)
        ::madvise(memory, kBlockSize, MADV_HUGEPAGE);  // a hint; small pages work too
    // An announcement counts for one block only.
    manyExpected = false;
#endif
    Block* block = new (memory) Block;
    block->owner = this;
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + firstSlot, kBlockSize - firstSlot);
    block->nextAll = all;
    if (all)
        all->prevAll = block;
    all = block;
    ++blocks;
    return block;
}

// Takes the block off the list of all blocks only; the caller must already have removed it from
// the roomy or empty list.
void CSlotPoolCore::FreeBlock(Block* block) noexcept
{
    if (block->prevAll)
        block->prevAll->nextAll = block->nextAll;
    else if (all == block)
        all = block->nextAll;
    if (block->nextAll)
        block->nextAll->prevAll = block->prevAll;
    --blocks;
#ifdef TARVIK_SLOT_POOL_CHECKED
    ASAN_UNPOISON_MEMORY_REGION(block, kBlockSize);
    std::free(block);
#else
    ::munmap(block, kBlockSize);
#endif
}

void CSlotPoolCore::LinkRoomy(Block* block) noexcept
{
    block->prevRoomy = nullptr;
    block->nextRoomy = roomy;
    if (roomy)
        roomy->prevRoomy = block;
    roomy = block;
    block->isRoomy = true;
}

void CSlotPoolCore::UnlinkRoomy(Block* block) noexcept
{
    if (block->prevRoomy)
        block->prevRoomy->nextRoomy = block->nextRoomy;
    else
        roomy = block->nextRoomy;
    if (block->nextRoomy)
        block->nextRoomy->prevRoomy = block->prevRoomy;
    block->nextRoomy = block->prevRoomy = nullptr;
    block->isRoomy = false;
}

void* CSlotPoolCore::Allocate()
{
    std::lock_guard<std::mutex> lock(mutex);
    Block* block = roomy;
    if (!block) {
        if (empty) {
            block = empty;
            empty = block->nextRoomy;
            block->nextRoomy = nullptr;
            --emptyCount;
        } else {
            block = NewBlock();
        }
        // Whether reused or new, the block has every slot free here, so it belongs on the roomy
        // list.
        LinkRoomy(block);
    }
    void* slot;
    if (block->freeList) {
        slot = block->freeList;
        // The link to the next free slot lies inside the poisoned slot, so it can be read only
        // after this.
        ASAN_UNPOISON_MEMORY_REGION(slot, slotSize);
        block->freeList = *static_cast<void**>(slot);
    } else {
        slot = reinterpret_cast<char*>(block) + firstSlot + block->cut * slotSize;
        ++block->cut;
        ASAN_UNPOISON_MEMORY_REGION(slot, slotSize);
    }
    ++block->live;
    ++live;
    // With no freed slot and nothing left to cut the block is full; it stays off the roomy list
    // until a slot comes back.
    if (!block->freeList && block->cut == slotsPerBlock)
        UnlinkRoomy(block);
    return slot;
}

void CSlotPoolCore::Release(void* memory) noexcept
{
    if (!memory)
        return;
    // Clearing the low 21 bits gives the block's start: 0x600048 becomes 0x600000.
    auto* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(memory) & ~(std::uintptr_t{kBlockSize} - 1));
    // The slot goes back to the pool that made it, which for an object made in a shared library with a
    // copy of the pool of its own is not this one.
    block->owner->ReleaseInBlock(block, memory);
}

void CSlotPoolCore::ReleaseInBlock(Block* block, void* memory) noexcept
{
    std::lock_guard<std::mutex> lock(mutex);
    *static_cast<void**>(memory) = block->freeList;
    // The last slot freed in a block is the first one reused. The link is written before the slot
    // is poisoned.
    block->freeList = memory;
    ASAN_POISON_MEMORY_REGION(memory, slotSize);
    --live;
    if (--block->live > 0) {
        // The block was full until now and has this one slot to give.
        if (!block->isRoomy)
            LinkRoomy(block);
        return;
    }
    // Not on the list if the block holds a single slot, as it was then full until this release.
    if (block->isRoomy)
        UnlinkRoomy(block);
    if (emptyCount >= keptEmptyBlocks.load(std::memory_order_relaxed)) {
        FreeBlock(block);
        return;
    }
    // Kept back empty: its slots are cut afresh, in address order.
    block->freeList = nullptr;
    // Every slot was poisoned again on its release, so the block now matches one fresh from
    // NewBlock.
    block->cut = 0;
    block->nextRoomy = empty;
    empty = block;
    ++emptyCount;
}

void CSlotPoolCore::ExpectMore(std::size_t count)
{
    std::lock_guard<std::mutex> lock(mutex);
    // With 1000 slots a block, 500 or more sets the flag; a smaller count leaves an earlier
    // announcement standing.
    if (count >= slotsPerBlock / 2)
        manyExpected = true;
}

void CSlotPoolCore::SetKeptEmptyBlocks(std::size_t count)
{
    // The limit is stored before the sweep: a release that takes a pool's mutex after its sweep
    // sees the new limit, and blocks kept before it are swept.
    keptEmptyBlocks.store(count, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(PoolsMutex());
    // Locks are taken in the order registry, then pool; code holding a pool's mutex must not take
    // the registry's.
    for (CSlotPoolCore* pool : Pools())
        pool->FreeEmptyBlocksOver(count);
}

void CSlotPoolCore::FreeEmptyBlocksOver(std::size_t count) noexcept
{
    std::lock_guard<std::mutex> lock(mutex);
    while (emptyCount > count) {
        Block* block = empty;
        empty = block->nextRoomy;
        --emptyCount;
        FreeBlock(block);
    }
}

std::size_t CSlotPoolCore::GetLiveCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return live;
}

std::size_t CSlotPoolCore::GetBlockCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return blocks;
}
