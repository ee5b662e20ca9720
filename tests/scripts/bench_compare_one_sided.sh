#!/usr/bin/env bash
# scripts/bench-compare prints the figures only one side prints in a section of their own,
# marked new (this tree's alone) or gone (the other revision's alone), beside those both print:
# in a small repository whose stand-in bench program the working tree changes.
#   bench_compare_one_sided.sh <source folder>
# shellcheck source=tests/scripts/scratch_tree.sh
. "$(dirname "$0")/scratch_tree.sh" "$1" bench-compare
mkdir bench
cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(stand_in NONE)
file(COPY bench/bench_store DESTINATION ${CMAKE_BINARY_DIR}/bench
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
CMAKE
printf '#!/bin/sh\necho "store.kept_seconds: 2"\necho "store.old_seconds: 3"\n' >bench/bench_store
printf '/build-bench*/\n' >.gitignore
git init -q
git add -A
git -c user.name=test -c user.email=test@localhost commit -qm "the stand-in bench"
printf '#!/bin/sh\necho "store.kept_seconds: 2"\necho "store.new_seconds: 5"\n' >bench/bench_store

if ! output=$(RUNS=1 CORES='' JOBS=1 CMAKE_FLAGS='' scripts/bench-compare HEAD store 2>&1); then
  printf 'FAILED: scripts/bench-compare HEAD store:\n%s\n' "$output"
  exit 1
fi
# Each line as its words: the figure, the two sides' medians, then the ratio and mark, if any.
rows=$(awk '$1 ~ /^store\./ { $1 = $1; print }' <<<"$output")
expected='store.kept_seconds 2 2 1.00
store.new_seconds - 5 new
store.old_seconds 3 - gone'
if [ "$rows" != "$expected" ]; then
  printf 'FAILED: scripts/bench-compare prints\n%s\nand should print\n%s\n(its output:\n%s)\n' \
    "$rows" "$expected" "$output"
  exit 1
fi
if ! grep -q '^# printed by one side only' <<<"$output"; then
  printf 'FAILED: no section of the figures one side prints:\n%s\n' "$output"
  exit 1
fi
echo "ok: the figures one side prints are shown apart, marked new or gone"
