#!/usr/bin/env bash
# Makes the Debian package of a build folder's program as `make package` does
# (scripts/make-package), once under umask 022 and once under umask 077, and checks that:
#   - the two are the same, byte for byte;
#   - its folders are rwxr-xr-x and its files rw-r--r--, the program rwxr-xr-x;
#   - its Depends names each package once, and each package of the libraries the program
#     loads itself (CPACK_DEBIAN_PACKAGE_DEPENDS: cmake/loaded_libraries.cmake) with at least
#     the version named there.
#   check_package.sh <build folder>
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

for mask in 022 077; do
  (umask $mask && bash "$source/scripts/make-package" "$build" "$scratch/$mask") >"$scratch/$mask.log" 2>&1 ||
    { cat "$scratch/$mask.log"; exit 1; }
done
deb=$(ls "$scratch"/022/velloran_*.deb)
other=$scratch/077/$(basename "$deb")
cmp -s "$deb" "$other" || fail "the package made under umask 077 differs from the one made under 022"

modes=$(dpkg-deb -c "$other" | awk '
  $1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1, $6 }
  $1 ~ /^-/ && $6 == "./usr/bin/velloran" && $1 != "-rwxr-xr-x" { print $1, $6 }
  $1 ~ /^-/ && $6 != "./usr/bin/velloran" && $1 != "-rw-r--r--" { print $1, $6 }' | tr '\n' ' ')
[ -z "$modes" ] || fail "made under umask 077 with other modes than rwxr-xr-x and rw-r--r--: $modes"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
twice=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *\([^ ]*\).*/\1/' | sort | uniq -d | tr '\n' ' ')
[ -z "$twice" ] || fail "Depends names more than once: $twice"
loaded=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$loaded" ] || fail "no CPACK_DEBIAN_PACKAGE_DEPENDS in $build/CPackConfig.cmake"
while read -r name version; do
  [ -n "$name" ] || continue
  named=$(echo "$depends" | tr ',' '\n' | sed -n "s/^ *$name\( (>= \(.*\))\)\{0,1\}\$/=\2/p" | head -n 1)
  have=${named#=}
  if [ -z "$named" ]; then
    fail "Depends leaves out $name"
  elif [ -n "$version" ] && { [ -z "$have" ] || ! dpkg --compare-versions "$have" ge "$version"; }; then
    fail "Depends names $name ${have:+(>= $have) }where it needs $version"
  fi
done < <(echo "$loaded" | tr ',' '\n' | sed -n 's/^ *\([^ ]*\)\( (>= \(.*\))\)\{0,1\}$/\1 \3/p')
[ $status -eq 0 ] && echo "the same package under umask 022 and 077 ($(basename "$deb")), with its modes and Depends"
exit $status
