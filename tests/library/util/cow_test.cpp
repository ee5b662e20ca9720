/*
 * Exercises the copy-on-write containers: the keyed tables CowStringMap, CowKeyedSet and
 * CowTextMap, and the sequence ChunkedList. The usual course is to fill a container, copy it,
 * write to one of the two and check that the other still reads as before, often beside a standard
 * container given the same operations. Further tests look at the sharing itself, through the parts
 * or chunks two copies have in common, the use counts of elements, or the lifetime of an arena
 * that holds the tables.
 */
#include "library/util/cow.h"
#include "support/numbered_name.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using util::ChunkedList;
using util::CowStringMap;

// Collects the values through the list's iterators, so comparing the result also checks iteration
// across chunk borders.
std::vector<int> contents(const ChunkedList<int>& list) {
  std::vector<int> out;
  for (int v : list) out.push_back(v);
  return out;
}

TEST(CowMap, CopiesShareUntilWritten) {
  CowStringMap<int> a;
  for (int i = 0; i < 1000; ++i) a.set(test_support::numbered_name("k", i), i);
  CowStringMap<int> b = a;
  b.set("k1", -1);
  b.mut("new") = 7;
  EXPECT_TRUE(b.erase(std::string_view("k2")));
  EXPECT_FALSE(b.erase(std::string_view("missing")));

  // Reads of the original come after an overwrite, an insertion and an erase in the copy, none of
  // which may show here.
  EXPECT_EQ(*a.find("k1"), 1);
  EXPECT_TRUE(a.contains("k2"));
  EXPECT_FALSE(a.contains("new"));
  EXPECT_EQ(a.size(), 1000u);

  EXPECT_EQ(*b.find(std::string_view("k1")), -1);
  EXPECT_FALSE(b.contains("k2"));
  // One key was added and one erased, while k1 was only overwritten, so the count is 1000 again.
  EXPECT_EQ(b.size(), 1000u);
  ASSERT_NE(b.find_mut(std::string_view("k3")), nullptr);
  *b.find_mut(std::string_view("k3")) = 33;
  // A write through the pointer from find_mut must also stay in the copy, so the part holding k3
  // has to be separated before the pointer is handed out.
  EXPECT_EQ(*a.find("k3"), 3);
  EXPECT_EQ(b.find_mut(std::string_view("nope")), nullptr);

  size_t seen = 0;
  b.for_each([&](const std::string&, int) { ++seen; });
  EXPECT_EQ(seen, b.size());
}

struct Record {
  std::string id;
  int value = 0;
};
using RecordPtr = std::shared_ptr<const Record>;
// Gives the set its key from inside the value. The view points into the record's own string, so it
// is valid only while that record lives, and the pointer to const keeps the key from changing
// under the set.
struct RecordId {
  std::string_view operator()(const RecordPtr& r) const { return r->id; }
};

TEST(CowKeyedSet, FindsByTheValuesOwnKeyAcrossErasesAndCopies) {
  util::CowKeyedSet<RecordPtr, RecordId> set;
  std::vector<RecordPtr> all;
  for (int i = 0; i < 5000; ++i) {
    all.push_back(std::make_shared<Record>(Record{"id-" + std::to_string(i), i}));
    set.set(all.back());
  }
  const auto before = set;
  std::mt19937 random(3);
  std::vector<bool> erased(all.size());
  for (int k = 0; k < 2500; ++k) {
    size_t i = random() % all.size();
    // Random picks repeat, so the same id may be erased twice; the second attempt must return
    // false, which the erased flags predict.
    EXPECT_EQ(set.erase(all[i]->id), !erased[i]);
    erased[i] = true;
  }
  // Whether id-1 was erased or is still there, the result is the same: one live record under that
  // key, with value -1.
  set.set(std::make_shared<Record>(Record{"id-1", -1}));  // replaces, or comes back
  erased[1] = false;

  size_t live = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const RecordPtr* found = set.find(all[i]->id);
    ASSERT_EQ(found != nullptr, !erased[i]) << i;
    if (found) {
      EXPECT_EQ((*found)->value, i == 1 ? -1 : static_cast<int>(i));
    }
    live += !erased[i];
    // The copy taken before still has everything as it was.
    ASSERT_NE(before.find(all[i]->id), nullptr);
    EXPECT_EQ((*before.find(all[i]->id))->value, static_cast<int>(i));
  }
  EXPECT_EQ(set.size(), live);
  EXPECT_EQ(before.size(), all.size());
  EXPECT_FALSE(set.contains("id-5000"));
  size_t seen = 0;
  set.for_each([&](const RecordPtr&) { ++seen; });
  EXPECT_EQ(seen, live);
}

TEST(CowTextMap, MatchesAPlainMapAcrossWritesErasesAndCopies) {
  // Item ids fit in place; the long keys take the other way.
  const auto key = [](int i) {
    std::string k =
        i % 7 == 0 ? "a-long-key-that-does-not-fit-in-place-" : "00000000-0000-4000-8000-";
    // The short form ends in twelve digits, so key 8 becomes 00000000-0000-4000-8000-100000000008,
    // 36 characters long. Every seventh number takes the long prefix of 38 characters instead.
    k += std::to_string(i % 7 == 0 ? i : 100'000'000'000 + i);
    return k;
  };
  util::CowTextMap<int> map;
  std::map<std::string, int> expected;
  std::mt19937 random(5);
  util::CowTextMap<int> before;
  std::map<std::string, int> expected_before;
  for (int step = 0; step < 20'000; ++step) {
    // The snapshot is taken halfway, so the remaining 10,000 writes and erases run against tables
    // that were shared with it.
    if (step == 10'000) {
      before = map;
      expected_before = expected;
    }
    // 20,000 steps over 3000 possible keys make most keys go through several writes and erases, so
    // slots are left and taken again.
    const std::string k = key(static_cast<int>(random() % 3000));
    if (random() % 3 == 0) {
      EXPECT_EQ(map.erase(k), expected.erase(k) == 1) << k;
    } else {
      // Adding in place relies on a new entry starting at zero, as in std::map. A key erased and
      // written again must not bring its old sum back.
      map.mut(k) += step;
      expected[k] += step;
    }
  }
  for (const auto& [m, want] : {std::pair{&map, &expected}, std::pair{&before, &expected_before}}) {
    ASSERT_EQ(m->size(), want->size());
    // Going through all possible keys, not only the expected ones, also catches an erased key that
    // can still be found.
    for (int i = 0; i < 3000; ++i) {
      const auto found = want->find(key(i));
      const int* got = m->find(key(i));
      ASSERT_EQ(got != nullptr, found != want->end()) << key(i);
      if (got) {
        EXPECT_EQ(*got, found->second) << key(i);
      }
    }
    size_t seen = 0;
    m->for_each([&](std::string_view k, int v) {
      ++seen;
      EXPECT_EQ(want->at(std::string(k)), v);
    });
    EXPECT_EQ(seen, want->size());
  }
}

TEST(CowTextMap, TablesReservedInAnArenaLeaveItWhenCopiedOrGrown) {
  // The weak pointer shows when the arena is destroyed without keeping it alive itself.
  auto arena = std::make_shared<util::Arena>();
  const std::weak_ptr<util::Arena> watch = arena;
  auto key = [](int i) { return std::to_string(i) + "-key"; };
  auto value = [](int i) { return std::string(40, static_cast<char>('a' + i % 26)); };

  util::CowTextMap<std::string> a;
  a.reserve(1000, arena);
  // From here on only the map's tables can hold the arena.
  arena.reset();
  for (int i = 0; i < 1000; ++i) a.set(key(i), value(i));
  // Held by pointer so that the copy can be destroyed in the middle of the test, while the
  // original lives on.
  auto b = std::make_unique<util::CowTextMap<std::string>>(a);
  b->set(key(1), "changed");                                    // one part copied to the heap
  for (int i = 1000; i < 20'000; ++i) a.set(key(i), value(i));  // every part grows
  EXPECT_FALSE(watch.expired());  // `b` still shares the parts it did not write

  EXPECT_EQ(*b->find(key(1)), "changed");
  EXPECT_EQ(*b->find(key(999)), value(999));
  EXPECT_FALSE(b->contains(key(1000)));
  b.reset();
  // The original has grown out of the arena and the copy is gone, so no table refers to it any
  // more. If a grown table kept its arena, this would fail.
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(a.size(), 20'000u);
  for (int i = 0; i < 20'000; i += 997) EXPECT_EQ(*a.find(key(i)), value(i)) << i;
}

// Both kinds of map tell which parts a copy still shares with its original.
template <class Map>
class CowParts : public ::testing::Test {};
using PartedMaps = ::testing::Types<util::CowTextMap<int>, util::CowStringMap<int>>;
// Runs each typed test below once for either map type, with TypeParam standing for the map.
TYPED_TEST_SUITE(CowParts, PartedMaps);

TYPED_TEST(CowParts, CopiesShareEveryPartButTheOneWritten) {
  TypeParam a;
  for (int i = 0; i < 2000; ++i) a.set("item-" + std::to_string(i), i);
  TypeParam b = a;
  *b.find_mut(std::string_view("item-7")) = -7;
  // The part follows from the key alone, without asking either map, so it can be worked out here
  // and compared with what the copies report.
  const size_t written = TypeParam::part_of(std::string_view("item-7"));
  for (size_t part = 0; part < TypeParam::kShards; ++part)
    EXPECT_EQ(b.shares_part(part, a), part != written) << part;
  EXPECT_EQ(*a.find(std::string_view("item-7")), 7);
  EXPECT_EQ(*b.find(std::string_view("item-7")), -7);
}

// A copy's key changes are found in the parts it wrote: a value changed in place is none.
TYPED_TEST(CowParts, KeyChangesAreTheKeysAddedAndRemoved) {
  TypeParam before;
  for (int i = 0; i < 2000; ++i) before.set("item-" + std::to_string(i), i);
  TypeParam now = before;
  now.set("added-1", 1);
  now.set("added-2", 2);
  now.erase(std::string_view("item-5"));
  *now.find_mut(std::string_view("item-6")) = -6;
  std::map<std::string, bool> changes;
  // The insertion fails if a key is reported twice, so this checks for duplicates as well as
  // gathering the changes.
  util::for_each_key_change(now, before, [&](std::string_view key, bool added) {
    EXPECT_TRUE(changes.emplace(std::string(key), added).second) << key;
  });
  // Keys only in the newer map come as true and those only in the older one as false. item-6 is
  // absent although its part was copied, because only its value changed.
  EXPECT_EQ(changes, (std::map<std::string, bool>{
                         {"added-1", true}, {"added-2", true}, {"item-5", false}}));
}

TEST(CowParts, APartsEntriesAreThoseWhoseKeysItHolds) {
  util::CowStringMap<int> map;
  for (int i = 0; i < 2000; ++i) map.set("item-" + std::to_string(i), i);
  size_t seen = 0;
  for (size_t part = 0; part < util::CowStringMap<int>::kShards; ++part) {
    map.for_each_in_part(part, [&](const std::string& key, int value) {
      EXPECT_EQ(util::CowStringMap<int>::part_of(key), part) << key;
      EXPECT_EQ(key, "item-" + std::to_string(value));
      ++seen;
    });
  }
  // Together with the check of part_of above, the equal count shows that the parts leave out no
  // entry and repeat none.
  EXPECT_EQ(seen, map.size());
}

TEST(ChunkedList, InsertsAcrossChunksAndSplits) {
  ChunkedList<int> list;
  std::vector<int> expected;
  // Enough inserts into one place to split chunks several times.
  for (int i = 0; i < 3000; ++i) {
    // The place moves on by one only every third insert, so the inserts crowd into the same region
    // and fill its chunk again and again.
    size_t at = expected.size() / 3;
    list.insert(at, i);
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), i);
  }
  ASSERT_EQ(contents(list), expected);
  for (size_t i = 0; i < expected.size(); i += 97) EXPECT_EQ(list[i], expected[i]);

  // Ranges over chunks of every size the splits left, empty ones and the whole list included.
  for (const auto& [first, last] : std::vector<std::pair<size_t, size_t>>{
           {0, 3000}, {0, 0}, {5, 5}, {0, 1}, {2999, 3000}, {100, 1700}, {511, 1025}}) {
    // The ranges are half-open: 2999 to 3000 visits one value and 5 to 5 none. Going from 511 to
    // 1025 starts just before one multiple of the chunk size and ends just after another.
    std::vector<int> seen;
    list.for_range(first, last, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, std::vector<int>(expected.begin() + static_cast<std::ptrdiff_t>(first),
                                     expected.begin() + static_cast<std::ptrdiff_t>(last)))
        << first << ".." << last;
  }
}

TEST(ChunkedList, CopiesKeepTheirOwnOrder) {
  ChunkedList<int> a;
  std::vector<int> original;
  for (int i = 0; i < 2000; ++i) {
    a.push_back(i);
    original.push_back(i);
  }
  ChunkedList<int> b = a;
  std::vector<int> expected = original;
  b.insert(0, -2);
  expected.insert(expected.begin(), -2);
  // The insert at the front has moved everything by one, so index 1500 now holds the original
  // 1499. The vector must receive the same changes in the same order for the indexes to agree.
  b.set(1500, 98);
  expected[1500] = 98;
  b.mut(10) = 76;
  expected[10] = 76;
  // The values written above, -2, 98 and 76, are even, so they outlast this removal and remain
  // visible in the final comparison.
  b.remove_if([](int v) { return v % 2 != 0; });
  std::erase_if(expected, [](int v) { return v % 2 != 0; });

  EXPECT_EQ(contents(a), original);
  EXPECT_EQ(contents(b), expected);
}

// The chunks a copy does not share with the list it was copied from are those its changes made,
// and the list's own such chunks those they replaced.
TEST(ChunkedList, ChunksNotInAnotherCopyAreThoseChanged) {
  ChunkedList<int> before;
  for (int i = 0; i < 3000; ++i) before.push_back(i);
  ChunkedList<int> now = before;
  // With 512 values to a chunk, index 700 lies in the chunk from 512 and index 2500 in the one
  // from 2048. That second chunk is full, so the insert cannot simply be added to it.
  now.set(700, -700);
  now.insert(2500, -2500);
  const auto values_not_in = [](const ChunkedList<int>& list, const ChunkedList<int>& other) {
    std::vector<int> values;
    // The values are joined in list order, so the comparison does not depend on where an insert
    // split a chunk.
    list.for_each_chunk_not_in(other, [&](const int* first, size_t size) {
      values.insert(values.end(), first, first + size);
    });
    return values;
  };
  const std::vector<int> made = values_not_in(now, before);
  const std::vector<int> replaced = values_not_in(before, now);
  // The chunks of the 512 values from 512 and from 2048, as they are after and before.
  constexpr int kChunk = ChunkedList<int>::kChunk;
  std::vector<int> chunks;
  for (const int from : {kChunk, 4 * kChunk}) {
    for (int v = from; v < from + kChunk; ++v) chunks.push_back(v);
  }
  EXPECT_EQ(replaced, chunks);
  std::vector<int> changed = chunks;
  // The vector holds the two chunks end to end, so 700 is at 700 - 512 = 188, and the insert goes
  // to 2500 - 2048 + 512 = 964.
  changed[700 - kChunk] = -700;
  changed.insert(changed.begin() + (2500 - 4 * kChunk + kChunk), -2500);
  EXPECT_EQ(made, changed);
  EXPECT_TRUE(values_not_in(now, now).empty());
}

TEST(ChunkedList, PartitionPointFindsTheFirstNotBefore) {
  ChunkedList<int> list;  // descending, with runs of equal values
  for (int v = 3000; v > 0; --v)
    for (int k = 0; k < 2; ++k) list.push_back(v);
  for (int target : {3001, 3000, 1500, 1, 0}) {
    size_t p = list.partition_point([&](int v) { return v > target; });
    // Each value above the target takes two places: for 1500 those are 3000 down to 1501, so the
    // answer is 1500 * 2 = 3000. Targets outside the stored values give the start or the end of
    // the list.
    size_t expected = target >= 3000 ? 0
                      : target <= 0  ? list.size()
                                     : static_cast<size_t>(3000 - target) * 2;
    EXPECT_EQ(p, expected) << target;
  }
  ChunkedList<int> empty;
  // With no elements the answer is 0, even for a predicate that would accept anything.
  EXPECT_EQ(empty.partition_point([](int) { return true; }), 0u);
}

TEST(ChunkedList, RemovingEverythingLeavesAUsableList) {
  ChunkedList<int> list;
  for (int i = 0; i < 1500; ++i) list.push_back(i);
  EXPECT_EQ(list.remove_if([](int) { return true; }), 1500u);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  // Inserting into the emptied list has no existing value to go next to, so it must work from
  // nothing, as must the append after it.
  list.insert(0, 5);
  list.push_back(6);
  EXPECT_EQ(contents(list), (std::vector<int>{5, 6}));
}

TEST(ChunkedList, SharedElementsAreCopiedOnlyWithTheirChunk) {
  ChunkedList<std::shared_ptr<int>> a;
  // The list keeps the only pointer to each integer, so a use count tells how many separate chunks
  // hold that element.
  for (int i = 0; i < 1200; ++i) a.push_back(std::make_shared<int>(i));
  ChunkedList<std::shared_ptr<int>> b = a;
  EXPECT_EQ(a[700].use_count(), 1);  // one chunk holds it, two lists share the chunk
  b.set(700, std::make_shared<int>(-7));
  EXPECT_EQ(*a[700], 700);
  EXPECT_EQ(*b[700], -7);
  EXPECT_EQ(a[0].get(), b[0].get());  // an untouched chunk is still shared
  EXPECT_EQ(a[701].use_count(), 2);   // the touched chunk was copied
}

}  // namespace
