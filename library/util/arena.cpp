#include "library/util/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VL_LSAN_ROOTS 1
#endif

namespace util {

namespace {

size_t round_up(size_t n, size_t to) {
  return (n + to - 1) / to * to;
}

size_t page_size() {
  static const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

std::atomic<size_t> Arena::huge_used_{0};

HugeBlock HugeBlock::map(size_t bytes) {
  const size_t size = round_up(bytes == 0 ? 1 : bytes, kHugePage);
  // One huge page more than needed, so that an aligned run of `size` lies inside.
  const size_t mapping_size = size + kHugePage;
  void* mapping =
      mmap(nullptr, mapping_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return {};
  const auto start = reinterpret_cast<uintptr_t>(mapping);
  auto* data = reinterpret_cast<std::byte*>(round_up(start, kHugePage));
  // Not advised for huge pages: the system's own setting decides. Advised, the kernel may stop
  // a page fault to make a huge page free, and a library opened on a thread of its own (as the
  // program opens it) took 514 ms against 363 without the advice, and varied twice as much.
  return HugeBlock(data, size, mapping, mapping_size);
}

HugeBlock::HugeBlock(std::byte* data, size_t size, void* mapping, size_t mapping_size)
    : data_(data), size_(size), mapping_(mapping), mapping_size_(mapping_size) {
#ifdef VL_LSAN_ROOTS
  // Objects in here own heap memory; the leak checker looks for pointers only in the heap.
  __lsan_register_root_region(data_, size_);
#endif
}

HugeBlock::HugeBlock(HugeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapping_size_(std::exchange(other.mapping_size_, 0)) {}

HugeBlock& HugeBlock::operator=(HugeBlock&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapping_size_ = std::exchange(other.mapping_size_, 0);
  }
  return *this;
}

HugeBlock::~HugeBlock() {
  release();
}

void HugeBlock::release() {
  if (!mapping_) return;
#ifdef VL_LSAN_ROOTS
  __lsan_unregister_root_region(data_, size_);
#endif
  munmap(mapping_, mapping_size_);
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
  mapping_size_ = 0;
}

void Arena::give_back(void* run, size_t bytes) {
  const auto start = reinterpret_cast<uintptr_t>(run);
  const size_t page = page_size();
  const uintptr_t first = round_up(start, page);
  const uintptr_t end = (start + bytes) / page * page;
  if (first >= end) return;
  auto* pages = reinterpret_cast<void*>(first);
  // The kernel's huge page collector would otherwise fill the hole again, with zeros, to make
  // the huge page around it whole.
  madvise(pages, end - first, MADV_NOHUGEPAGE);
  // Anonymous private memory reads as zeros after this, and is backed again when written.
  madvise(pages, end - first, MADV_DONTNEED);
}

Arena::~Arena() {
  if (making_.valid()) making_.wait();  // before the blocks are unmapped
  huge_used_.fetch_sub(huge_used_here_, std::memory_order_relaxed);
}

void Arena::done_filling() {
  ahead_ = false;
  if (!making_.valid()) return;
  making_.wait();
  making_ = {};
  if (huge_.empty()) return;
  const HugeBlock& current = huge_.back();
  std::byte* const block_end = current.data() + current.size();
  if (next_ >= current.data() && next_ < block_end)
    give_back(next_, static_cast<size_t>(block_end - next_));
}

void* Arena::allocate_slow(size_t bytes, size_t align) {
  add_block(bytes + align);
  return allocate(bytes, align);
}

void Arena::note_touched() {
  auto* until = reinterpret_cast<std::byte*>(
      std::min(round_up(reinterpret_cast<uintptr_t>(next_), HugeBlock::kHugePage),
               reinterpret_cast<uintptr_t>(end_)));
  const auto added = static_cast<size_t>(until - touched_);
  huge_used_here_ += added;
  huge_used_.fetch_add(added, std::memory_order_relaxed);
  touched_ = until;
}

void Arena::make_pages_ahead(std::byte* data, size_t bytes) {
  // One block at a time: the writer uses a block for far longer than its pages take to make.
  if (making_.valid()) making_.wait();
  try {
    making_ = std::async(std::launch::async, [data, bytes] {
      // Pages the writer has reached first are left as they are. Kernels before 5.14 refuse
      // the advice: the writer then makes every page itself, as without `fill_ahead`.
      madvise(data, bytes, MADV_POPULATE_WRITE);
    });
  } catch (const std::system_error&) {
    making_ = {};  // no thread to be had: the writer makes its own pages
  }
}

void Arena::add_block(size_t bytes) {
  if (small_total_ >= kSmallTotal && bytes <= kHugeBlock) {
    if (HugeBlock block = HugeBlock::map(kHugeBlock)) {
      next_ = block.data();
      end_ = next_ + block.size();
      touched_ = next_;
      if (ahead_) make_pages_ahead(block.data(), block.size());
      huge_.push_back(std::move(block));
      return;
    }
  }
  // The first blocks, an outsized request, or no huge block to be had: the heap.
  const size_t size = std::max(bytes, small_total_ < kSmallTotal ? kSmallBlock : kHugeBlock);
  small_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
  small_total_ += size;
  next_ = small_.back().get();
  end_ = next_ + size;
  touched_ = end_;  // heap memory, counted by the heap
}

}  // namespace util
