#!/usr/bin/env bash
# scripts/check-includes finds the files of the sources, the tests and the benchmarks that open,
# stat or seek files through the system's calls without library/util/file_offsets.h, whichever
# way the call is spelled (plain, `::`, `std::`), and passes a member of the same name, a
# declaration and what the file or its headers declare themselves when the call's arguments fit
# it (those with a default value left out or not), comments and quoted text, an mmap without an
# offset and kit's files.
#   check_includes_file_calls.sh <source folder>
# shellcheck source=tests/scripts/scratch_tree.sh
. "$(dirname "$0")/scratch_tree.sh" "$1" check-includes
mkdir docs
grep '^ *ui order:' "$source/docs/DEVELOPING.md" >docs/DEVELOPING.md

# Writes a file of the tree: plant <path> <its text>.
plant() {
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$2" >"$1"
}

# Each opens, stats or seeks a file on the line given after its name, without the header.
plant library/plain_open.cpp 'int f(const char* p) { return open(p, O_RDONLY); }'
plant library/after_comment.cpp '// lseek(fd, 0, SEEK_SET) in a comment
const char* text = "fopen(name)";
int g(int fd) { return lseek(fd, 0, SEEK_SET); }'
plant library/pread.cpp 'long h(int fd, char* b) { return pread(fd, b, 1, 4); }'
plant library/std_fopen.cpp 'auto* file = std::fopen("a", "r");'
plant library/fseeko.cpp 'int k(FILE* f) { return fseeko(f, 0, SEEK_END); }'
plant library/ftello.cpp 'long k(FILE* f) { if (f) return ftello(f); return 0; }'
plant library/mmap_offset.cpp 'void* m(int fd, long at) {
  return mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE,
              fd, at);
}'
plant library/stat64.cpp 'bool s(const char* p, struct stat64* st) { return ::stat64(p, st) == 0; }'
plant library/fallocate.cpp 'int a(int fd) { return ::posix_fallocate(fd, 0, 1 << 20); }'
plant tests/library/seek_test.cpp 'TEST(Seek, Start) { EXPECT_EQ(lseek(3, 0, SEEK_SET), 0); }'
plant bench/bench_read.cpp 'int main() { return std::fopen("x", "r") != nullptr; }'
# A fixture's member and a style's of the same name, whose arguments the call does not fit.
plant tests/ui/library_fixture.h 'struct LibraryFixture : testing::Test { void open(bool writable = true); };'
plant tests/ui/library_file_test.cpp '#include "library_fixture.h"
TEST_F(LibraryFixture, Reads) { EXPECT_GE(open("/tmp/library.sqlite", O_RDONLY), 0); }'
plant kit/style.h 'template <class Derived> struct Style {
  Derived& truncate() { return static_cast<Derived&>(*this); }
};'
plant ui/views/label.cpp '#include "kit/style.h"
bool cut(const char* path) { return truncate(path, 0) == 0; }'
expected='bench/bench_read.cpp:1
library/after_comment.cpp:3
library/fallocate.cpp:1
library/fseeko.cpp:1
library/ftello.cpp:1
library/mmap_offset.cpp:2
library/plain_open.cpp:1
library/pread.cpp:1
library/stat64.cpp:1
library/std_fopen.cpp:1
tests/library/seek_test.cpp:1
tests/ui/library_file_test.cpp:2
ui/views/label.cpp:2'

# None of these is the system's call, or the file includes the header.
plant library/members.cpp 'bool r(QFile& file, QFile* other, Store& store) {
  return file.open(QIODevice::ReadOnly) && other->open(QIODevice::ReadOnly) &&
         QFile::open(store) && store.truncate(1);
}'
plant library/declares.cpp 'bool open(const char* name);
Store* stat(int id);
bool use() { return open("x"); }'
plant tests/ui/fixture.h 'struct Fixture { void open() {} };'
plant tests/ui/fixture_test.cpp '#include "fixture.h"
TEST_F(Fixture, Opens) { open(); }'
plant tests/ui/library_reopen_test.cpp '#include "library_fixture.h"
TEST_F(LibraryFixture, Reopens) { open(); open(false); }'
plant ui/views/label_style.cpp '#include "kit/style.h"
struct Label : Style<Label> { Label& shortened() { return truncate(); } };'
plant tests/ui/lambda_test.cpp 'TEST(Lambda, Opens) {
  auto open = [&](int n) { return n; };
  EXPECT_EQ(open(1), 1);
}'
plant library/quoted.cpp '/* pread(fd, b, 1, 4) */
const char* name = "open(\"x\", O_RDONLY)";
const char* raw = R"(lseek(fd, 0, SEEK_SET))";
const long big = 1'"'"'000'"'"'000;'
plant library/anonymous_map.cpp 'void* n(long size) {
  return mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}'
plant library/other_words.cpp 'void* d() { return dlopen("x.so", RTLD_LAZY) ?: reopen(1); }'
plant library/includes.cpp '#include "library/util/file_offsets.h"
int i(int fd) { return lseek(fd, 0, SEEK_END); }'
plant kit/scratch.cpp 'int j(int fd) { return lseek(fd, 0, SEEK_SET); }'
plant tests/kit/scratch_test.cpp 'int k(const char* p) { return open(p, O_RDONLY); }'

if output=$(scripts/check-includes "$tree" 2>&1); then
  printf 'FAILED: scripts/check-includes passed file calls without the header:\n%s\n' "$output"
  exit 1
fi
found=$(grep ': opens, stats or seeks files' <<<"$output" | cut -d: -f1,2 | sort || true)
if [ "$found" != "$expected" ]; then
  printf 'FAILED: scripts/check-includes finds\n%s\nand should find\n%s\n(its output:\n%s)\n' \
    "$found" "$expected" "$output"
  exit 1
fi
echo "ok: the file calls without file_offsets.h are found, whichever way they are spelled"
