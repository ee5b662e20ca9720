// Memory for many records that are made together and die about together (the items of one
// loaded library): packed side by side in large runs aligned to huge pages, rather than one
// heap allocation each.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <type_traits>
#include <vector>

namespace util {

// A run of anonymous memory, aligned to and sized in whole huge pages, so that a system that
// backs memory with huge pages of its own accord can back it whole; unmapped when destroyed.
class HugeBlock {
 public:
  static constexpr size_t kHugePage = size_t{2} << 20;

  // At least `bytes` (rounded up to whole huge pages), or an empty block when the
  // system has no such memory to give.
  static HugeBlock map(size_t bytes);

  HugeBlock() = default;
  HugeBlock(HugeBlock&& other) noexcept;
  HugeBlock& operator=(HugeBlock&& other) noexcept;
  HugeBlock(const HugeBlock&) = delete;
  HugeBlock& operator=(const HugeBlock&) = delete;
  ~HugeBlock();

  std::byte* data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  HugeBlock(std::byte* data, size_t size, void* mapping, size_t mapping_size);
  void release();

  std::byte* data_ = nullptr;  // the aligned part
  size_t size_ = 0;
  void* mapping_ = nullptr;  // what mmap gave, for munmap
  size_t mapping_size_ = 0;
};

// Bump allocation whose memory is given back all at once when the arena dies. The first
// couple of megabytes come from the heap in small blocks (a small library gains nothing
// from huge pages); after that, from huge blocks. Allocating is for one thread at a time;
// freeing single objects gives back only the whole pages they covered and is safe from
// any thread.
//
// An arena filled in one go (a library being loaded) can have each huge block's pages made
// on another thread while the writer fills it (`fill_ahead`): the writer then meets few page
// faults, which cost far more than the writing itself in some virtual machines. The pages are
// ordinary ones: huge pages are not asked for, since where the system makes them only on
// request (Debian's default), a fault in such a region may stop for seconds to compact
// memory when the free memory is fragmented.
class Arena {
 public:
  static constexpr size_t kSmallBlock = size_t{256} << 10;
  static constexpr size_t kSmallTotal = HugeBlock::kHugePage;
  static constexpr size_t kHugeBlock = size_t{16} << 20;

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // From now on each huge block's pages are made on another thread as soon as the block is
  // taken, until `done_filling`.
  void fill_ahead() { ahead_ = true; }
  // Waits for the pages being made and gives back those of the current block that nothing
  // lies in yet (they read as zeros and are made again when written).
  void done_filling();

  // `bytes` aligned to `align` (a power of two, at most 4096).
  void* allocate(size_t bytes, size_t align) {
    auto at = reinterpret_cast<uintptr_t>(next_);
    at = (at + align - 1) & ~(uintptr_t{align} - 1);
    if (!next_ || at + bytes > reinterpret_cast<uintptr_t>(end_))
      return allocate_slow(bytes, align);
    next_ = reinterpret_cast<std::byte*>(at + bytes);
    if (next_ > touched_) note_touched();
    return reinterpret_cast<void*>(at);
  }

  // Gives the whole pages inside a run of an arena, which its object no longer uses, back to the
  // system (the address range stays the arena's and reads as zeros if touched again). A run
  // that covers no whole page costs nothing. Safe from any thread.
  static void give_back(void* run, size_t bytes);

  // The huge pages of all arenas that objects have been placed in, in bytes (for memory
  // figures: these lie outside the heap that malloc reports on).
  static size_t huge_bytes_used() { return huge_used_.load(std::memory_order_relaxed); }

 private:
  void* allocate_slow(size_t bytes, size_t align);
  // Makes a new current block with room for at least `bytes` at any alignment.
  void add_block(size_t bytes);
  // Counts the huge pages of the current block up to `next_`.
  void note_touched();
  // Makes the pages of [data, data + bytes) on another thread.
  void make_pages_ahead(std::byte* data, size_t bytes);

  std::vector<std::unique_ptr<std::byte[]>> small_;
  std::vector<HugeBlock> huge_;
  size_t small_total_ = 0;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::byte* touched_ = nullptr;  // the current block's counted part ends here
  size_t huge_used_here_ = 0;
  bool ahead_ = false;
  std::future<void> making_;  // the pages of the newest huge block, made ahead of the writer
  static std::atomic<size_t> huge_used_;
};

// A standard allocator over a shared arena, or over the heap when it has none. Every copy
// keeps the arena alive, so objects made with std::allocate_shared hold their arena until
// the last of them dies. A container copied or given a new allocator takes the heap one:
// only what is made while the arena is filled lies in it.
template <typename T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  ArenaAllocator() = default;
  explicit ArenaAllocator(std::shared_ptr<Arena> arena) : arena_(std::move(arena)) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}

  T* allocate(size_t n) {
    if (!arena_) return std::allocator<T>().allocate(n);
    return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (!arena_) {
      std::allocator<T>().deallocate(p, n);
      return;
    }
    // The address range goes with the arena; the pages of a large run (a table replaced by
    // its copy) go now.
    Arena::give_back(p, n * sizeof(T));
  }
  ArenaAllocator select_on_container_copy_construction() const { return ArenaAllocator(); }

  const std::shared_ptr<Arena>& arena() const { return arena_; }

  template <typename U>
  friend bool operator==(const ArenaAllocator& a, const ArenaAllocator<U>& b) {
    return a.arena() == b.arena();
  }

 private:
  std::shared_ptr<Arena> arena_;
};

}  // namespace util
