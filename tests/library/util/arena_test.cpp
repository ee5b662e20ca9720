#include "library/util/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
