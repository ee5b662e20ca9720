#include "library/util/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using util::Arena;
using util::ArenaAllocator;
using util::HugeBlock;

bool aligned(const void* p, size_t to) {
  return reinterpret_cast<uintptr_t>(p) % to == 0;
}

TEST(HugeBlock, IsAlignedToHugePagesAndWritable) {
  HugeBlock block = HugeBlock::map(HugeBlock::kHugePage + 1);
  ASSERT_TRUE(block);
  EXPECT_TRUE(aligned(block.data(), HugeBlock::kHugePage));
  EXPECT_EQ(block.size(), 2 * HugeBlock::kHugePage);
  std::memset(block.data(), 0xAB, block.size());

  HugeBlock moved = std::move(block);
  EXPECT_FALSE(block);
  EXPECT_EQ(moved.data()[moved.size() - 1], std::byte{0xAB});
}

TEST(Arena, GivesAlignedDisjointMemoryFromHeapThenHugePages) {
  const size_t before = Arena::huge_bytes_used();
  {
    Arena arena;
    struct Case {
      size_t bytes, align;
    };
    // Enough small pieces to pass from heap blocks to huge blocks, then one piece
    // larger than a huge block.
    std::vector<Case> cases;
    for (int i = 0; i < 40'000; ++i) cases.push_back({static_cast<size_t>(1 + i % 300), 8});
    cases.push_back({100, 4096});
    cases.push_back({3, 1});
    cases.push_back({Arena::kHugeBlock + 10, 16});
    cases.push_back({64, 64});

    std::vector<std::pair<std::byte*, size_t>> pieces;
    for (const auto& c : cases) {
      auto* p = static_cast<std::byte*>(arena.allocate(c.bytes, c.align));
      ASSERT_TRUE(aligned(p, c.align)) << c.bytes << " at " << c.align;
      std::memset(p, static_cast<int>(pieces.size() & 0xFF), c.bytes);
      pieces.emplace_back(p, c.bytes);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto [p, n] = pieces[i];
      ASSERT_EQ(p[0], std::byte(i & 0xFF)) << i;
      ASSERT_EQ(p[n - 1], std::byte(i & 0xFF)) << i;
    }
    // About 6 MB of pieces: all but the first 2 MB lie in huge pages, counted whole.
    const size_t used = Arena::huge_bytes_used() - before;
    EXPECT_GE(used, 2 * HugeBlock::kHugePage);
    EXPECT_EQ(used % HugeBlock::kHugePage, 0u);
  }
  EXPECT_EQ(Arena::huge_bytes_used(), before);
}

// How many of the pages that lie wholly inside [p, p + bytes) are in memory.
size_t resident_pages(const std::byte* p, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) / page * page;
  std::vector<unsigned char> in_memory((end - first) / page);
  EXPECT_EQ(mincore(reinterpret_cast<void*>(first), end - first, in_memory.data()), 0);
  size_t count = 0;
  for (unsigned char c : in_memory) count += c & 1;
  return count;
}

// Whether the kernel may back the mapping holding `p` with huge pages: false once advised
// against ("nh" among the mapping's flags in /proc/self/smaps).
bool huge_pages_allowed_at(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &start, &end) == 2 &&
        line.find('-') < 17) {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.find(" nh") == std::string::npos;
    }
  }
  ADD_FAILURE() << "no mapping holds " << p;
  return false;
}

TEST(ArenaAllocator, ALargeRunFreedGivesItsPagesBackAndSparesItsNeighbours) {
  // A table as large as one of a large library's (a copy replaces it on a write).
  constexpr size_t kRun = size_t{64} << 10;
  constexpr size_t kNeighbour = 100;
  struct Case {
    const char* where;
    size_t filled_before;  // bytes placed in the arena first
  };
  for (const Case& c : {Case{"a heap block", 0}, Case{"a huge block", Arena::kSmallTotal}}) {
    SCOPED_TRACE(c.where);
    auto arena = std::make_shared<Arena>();
    for (size_t filled = 0; filled < c.filled_before; filled += Arena::kSmallBlock / 2)
      arena->allocate(Arena::kSmallBlock / 2, 16);
    ArenaAllocator<std::byte> alloc(arena);
    std::byte* before = alloc.allocate(kNeighbour);
    std::byte* run = alloc.allocate(kRun);
    std::byte* after = alloc.allocate(kNeighbour);
    std::memset(before, 1, kNeighbour);
    std::memset(run, 2, kRun);
    std::memset(after, 3, kNeighbour);
    const size_t pages = resident_pages(run, kRun);
    ASSERT_GT(pages, 0u);

    alloc.deallocate(run, kRun);
    EXPECT_EQ(resident_pages(run, kRun), 0u) << "of " << pages;
    // Or the kernel's huge page collector would fill the hole again.
    EXPECT_FALSE(huge_pages_allowed_at(run + kRun / 2));
    EXPECT_EQ(before[kNeighbour - 1], std::byte{1});
    EXPECT_EQ(after[0], std::byte{3});
    // Small pieces cover no whole page: freeing them leaves everything as it was.
    alloc.deallocate(after, kNeighbour);
    EXPECT_EQ(after[0], std::byte{3});
  }
}

// Whether this kernel makes a mapping's pages when asked to (Linux 5.14 and later).
bool kernel_makes_pages_ahead() {
  HugeBlock probe = HugeBlock::map(1);
  return probe && madvise(probe.data(), 4096, MADV_POPULATE_WRITE) == 0;
}

TEST(Arena, FillingAheadMakesABlocksPagesAndGivesTheUnusedOnesBack) {
  if (!kernel_makes_pages_ahead()) GTEST_SKIP() << "this kernel makes no pages on request";
  Arena arena;
  arena.fill_ahead();
  // Past the heap blocks, into the first huge block.
  for (size_t filled = 0; filled < Arena::kSmallTotal; filled += Arena::kSmallBlock / 2)
    arena.allocate(Arena::kSmallBlock / 2, 16);
  auto* first = static_cast<std::byte*>(arena.allocate(64, 64));
  std::memset(first, 7, 64);
  // The rest of the block is made on another thread without being written here.
  const size_t rest = Arena::kHugeBlock - (size_t{1} << 20);
  auto* later = first + (size_t{1} << 20);
  for (int tries = 0; resident_pages(later, rest) == 0 && tries < 1000; ++tries)
    usleep(10'000);
  ASSERT_GT(resident_pages(later, rest), 0u);

  arena.done_filling();
  EXPECT_EQ(resident_pages(later, rest), 0u);
  EXPECT_EQ(first[63], std::byte{7});
  // Writing goes on as before, into pages made again.
  auto* next = static_cast<std::byte*>(arena.allocate(4096, 4096));
  std::memset(next, 9, 4096);
  EXPECT_EQ(next[4095], std::byte{9});
}

TEST(ArenaAllocator, SharedObjectsKeepTheirArenaAlive) {
  auto arena = std::make_shared<Arena>();
  const std::weak_ptr<Arena> watch = arena;
  ArenaAllocator<std::string> alloc(arena);
  auto first = std::allocate_shared<std::string>(alloc, std::string(100, 'a'));
  auto second = std::allocate_shared<std::string>(alloc, "second");
  auto numbers = std::allocate_shared<std::vector<int>>(ArenaAllocator<std::vector<int>>(alloc),
                                                        std::vector<int>{1, 2, 3});
  arena.reset();
  alloc = ArenaAllocator<std::string>(nullptr);

  first.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(*second, "second");
  second.reset();
  EXPECT_EQ(*numbers, (std::vector<int>{1, 2, 3}));
  numbers.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
