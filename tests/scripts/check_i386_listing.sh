#!/usr/bin/env bash
# scripts/check-i386's checks of the run that lists the tests under the emulator: the libraries
# opened from outside the root, read from the emulator's record of the system calls (a path the
# root has is read from the root, any other from this machine; a file in the root named by its
# path on this machine is the root's too; a library this machine does not have, which it failed
# to open, and other files do not count; whatever result another thread's call, come between
# an open and its own, prints beside it), and the
# skip list's filters that match no listed test (a parameterised test is named with its
# instance and its parameter); and the whole check with stand-ins for its tools, which a library
# the tests' runs open from outside the root fails.
#   check_i386_listing.sh <source folder>
set -euo pipefail
check=$1/scripts/check-i386
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# Ends the test unless what `$1` gave ($2) is what it should be ($3).
expect() {
  if [ "$2" != "$3" ]; then
    printf 'FAILED: %s gives\n%s\nand should give\n%s\n' "$1" "$2" "$3"
    exit 1
  fi
}

root=$tree/root
mkdir -p "$root/lib/i386-linux-gnu" "$root/usr/lib/i386-linux-gnu/qt6/plugins" "$root/etc"
touch "$root/lib/i386-linux-gnu/libc.so.6" "$root/usr/lib/i386-linux-gnu/libQt6Core.so.6.4.2" \
  "$root/usr/lib/i386-linux-gnu/qt6/plugins/libqoffscreen.so" "$root/etc/ld.so.cache"
ln -s libQt6Core.so.6.4.2 "$root/usr/lib/i386-linux-gnu/libQt6Core.so.6"
elsewhere=$tree/machine
mkdir -p "$elsewhere/lib32" "$elsewhere/plugins"
touch "$elsewhere/lib32/libstdc++.so.6" "$elsewhere/lib32/libgcc_s.so.1" "$elsewhere/lib32/libz.so.1" \
  "$elsewhere/plugins/libqjpeg.so"
cat >"$tree/strace" <<EOF
4101 openat(AT_FDCWD,"/etc/ld.so.cache",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4101 openat(AT_FDCWD,"/lib/i386-linux-gnu/libc.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4101 openat(AT_FDCWD,"$elsewhere/lib32/libstdc++.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4101 openat(AT_FDCWD,"$elsewhere/lib32/libm.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = -1 errno=2 (No such file or directory)
4101 openat(AT_FDCWD,"/usr/lib/i386-linux-gnu/libQt6Core.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4102 open("$elsewhere/lib32/libgcc_s.so.1",O_RDONLY) = 4
4102 openat(AT_FDCWD,"$root/usr/lib/i386-linux-gnu/qt6/plugins/libqoffscreen.so",O_RDONLY|O_CLOEXEC) = 5
4102 openat(AT_FDCWD,"$elsewhere/share/fonts/Inter.ttc",O_RDONLY) = 6
4102 futex(0x5e3c,FUTEX_WAIT,2,NULL,NULL,0)4102 openat(AT_FDCWD,"$elsewhere/lib32/libz.so.1",O_RDONLY|O_CLOEXEC) = -1 errno=11 (Resource temporarily unavailable)
 = 7
4102 openat(AT_FDCWD,"$elsewhere/plugins/libqjpeg.so",O_RDONLY|O_CLOEXEC)4102 getppid() = 4100
 = 8
4102 openat(AT_FDCWD,"$elsewhere/plugins/libqgif.so",O_RDONLY|O_CLOEXEC) = 0
 = -1 errno=2 (No such file or directory)
EOF
expect "the libraries from outside the root" "$("$check" --outside-root "$root" "$tree/strace")" \
  "libgcc_s.so.1 from $elsewhere/lib32/libgcc_s.so.1
libstdc++.so.6 from $elsewhere/lib32/libstdc++.so.6
libz.so.1 from $elsewhere/lib32/libz.so.1
libqjpeg.so from $elsewhere/plugins/libqjpeg.so"
grep -v "$elsewhere" "$tree/strace" >"$tree/strace-root"
expect "a run that loads the root's libraries" \
  "$("$check" --outside-root "$root" "$tree/strace-root")" ""
echo "ok: the libraries opened from outside the root are named with where they came from"

cat >"$tree/listing" <<'EOF'
ProcessTest.
  KillsTheChildAndWhatItStartedAtTheDeadline
  ReportsWhyAProgramCannotStart
Codecs/VideoPlayerTest.
  PlaysTheClip/0  # GetParam() = "vp9"
  PlaysTheClip/1  # GetParam() = "h264"
Sizes/ArenaTyped/0.  # TypeParam = int
  Grows
EOF
expect "the filters that match no test" "$("$check" --unmatched "$tree/listing" \
  ProcessTest.ReportsWhyAProgramCannotStart ProcessTest.ReportsWhyAProgramCannotStartNow \
  'ProcessTest.*' 'Process?est.KillsTheChild*' 'VideoPlayerTest.*' VideoPlayerTest.PlaysTheClip \
  '*VideoPlayerTest.PlaysTheClip/*' 'Codecs/VideoPlayerTest.PlaysTheClip/1' \
  'Sizes/ArenaTyped/*.Grows' 'AppDeathTest.*')" \
  "ProcessTest.ReportsWhyAProgramCannotStartNow
VideoPlayerTest.*
VideoPlayerTest.PlaysTheClip
AppDeathTest.*"
echo "ok: a skip list's filter that matches no listed test is named"

# The whole check, with stand-ins for the tools it runs: the emulator prints a listing that each
# entry of the skip list matches, passes every test, and writes the record a program makes (the
# root's C library; and for one share of a run, when asked, a plugin from this machine). A
# library that a run opens from outside the root fails the check, as one the listing opens does.
bin=$tree/bin
mkdir "$bin"
for tool in i686-linux-gnu-gcc i686-linux-gnu-g++ cmake pkg-config ldconfig; do
  printf '#!/bin/sh\nexit 0\n' >"$bin/$tool"
done
cat >"$bin/mmdebstrap" <<'EOF'
#!/usr/bin/env bash
# The root: the folders the check links into, and the C library.
while [ "$1" != bookworm ]; do shift; done
mkdir -p "$2/usr/lib/i386-linux-gnu/pkgconfig" "$2/usr/include/i386-linux-gnu" \
  "$2/lib/i386-linux-gnu" "$2/etc"
touch "$2/lib/i386-linux-gnu/libc.so.6"
EOF
cat >"$bin/qemu-i386-static" <<'EOF'
#!/usr/bin/env bash
record=/dev/null
while [ $# -gt 0 ]; do
  case $1 in
  -cpu | -L) shift ;;
  -D) record=$2; shift ;;
  -strace) ;;
  *) break ;;
  esac
  shift
done
echo '7 openat(AT_FDCWD,"/lib/i386-linux-gnu/libc.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3' >>"$record"
if [ "$2" = --gtest_list_tests ]; then
  cat "$LISTING"
  exit
fi
if [ "$(basename "$1").$GTEST_SHARD_INDEX" = "$LOADS_OUTSIDE" ]; then
  echo "7 openat(AT_FDCWD,\"$PLUGIN\",O_RDONLY|O_CLOEXEC) = 5" >>"$record"
fi
printf '[==========] 1 test from 1 test suite ran. (1 ms total)\n[  PASSED  ] 1 test.\n'
EOF
chmod +x "$bin"/*
# A test for each entry of the skip list (a suite's `*` as one test of it).
sed -n '/^emulated=(/,/^)/s/^ *"\([^:]*\):.*/\1/p' "$check" |
  awk -F . '{ print $1 "."; print "  " ($2 == "*" ? "Any" : $2) }' >"$tree/skipped-listing"
plugin=$elsewhere/qt6/plugins/imageformats/libqjpeg.so
mkdir -p "$(dirname "$plugin")"
touch "$plugin"
# Runs the check: check_with <share that loads the plugin, as <program>.<share>, or nothing>.
check_with() {
  PATH=$bin:$PATH LISTING=$tree/skipped-listing LOADS_OUTSIDE=$1 PLUGIN=$plugin \
    "$check" -j 2 "$tree/build" 2>&1
}
if ! output=$(check_with ""); then
  printf 'FAILED: scripts/check-i386 with every library from the root:\n%s\n' "$output"
  exit 1
fi
if output=$(check_with ui_tests.1); then
  printf 'FAILED: scripts/check-i386 passed a run that loaded %s:\n%s\n' "$plugin" "$output"
  exit 1
fi
expect "a run that loads a plugin from this machine" "$(grep -A1 '^FAILED' <<<"$output")" \
  "FAILED: libraries the tests' runs loaded from this machine, not from $tree/build/i386/root:
  libqjpeg.so from $plugin"
echo "ok: a library a run of the tests opens from outside the root is named"
