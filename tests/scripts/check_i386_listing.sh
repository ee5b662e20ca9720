#!/usr/bin/env bash
# scripts/check-i386's checks of the run that lists the tests under the emulator: the libraries
# opened from outside the root, read from the emulator's record of the system calls (a path the
# root has is read from the root, any other from this machine; a file in the root named by its
# path on this machine is the root's too; failed opens and other files do not count), and the
# skip list's filters that match no listed test (a parameterised test is named with its
# instance and its parameter).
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
cat >"$tree/strace" <<EOF
4101 openat(AT_FDCWD,"/etc/ld.so.cache",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4101 openat(AT_FDCWD,"/lib/i386-linux-gnu/libc.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4101 openat(AT_FDCWD,"$elsewhere/lib32/libstdc++.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4101 openat(AT_FDCWD,"$elsewhere/lib32/libm.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = -1 errno=2 (No such file or directory)
4101 openat(AT_FDCWD,"/usr/lib/i386-linux-gnu/libQt6Core.so.6",O_RDONLY|O_LARGEFILE|O_CLOEXEC) = 3
4102 open("$elsewhere/lib32/libgcc_s.so.1",O_RDONLY) = 4
4102 openat(AT_FDCWD,"$root/usr/lib/i386-linux-gnu/qt6/plugins/libqoffscreen.so",O_RDONLY|O_CLOEXEC) = 5
4102 openat(AT_FDCWD,"$elsewhere/share/fonts/Inter.ttc",O_RDONLY) = 6
EOF
expect "the libraries from outside the root" "$("$check" --outside-root "$root" "$tree/strace")" \
  "libgcc_s.so.1 from $elsewhere/lib32/libgcc_s.so.1
libstdc++.so.6 from $elsewhere/lib32/libstdc++.so.6"
grep -v lib32 "$tree/strace" >"$tree/strace-root"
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
