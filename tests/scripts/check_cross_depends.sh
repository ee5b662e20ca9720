#!/usr/bin/env bash
# scripts/check-cross --depends asks apt, through mmdebstrap, whether the packages of
# scripts/build-depends install on each release architecture, and names those on which they do
# not with the packages missing there; here with a stand-in mmdebstrap, on which armel has no
# OpenBLAS and mipsel lacks a dependency of a dependency.
#   check_cross_depends.sh <source folder>
# shellcheck source=tests/scripts/scratch_tree.sh
. "$(dirname "$0")/scratch_tree.sh" "$1" check-cross
cat >scripts/build-depends <<'LIST'
# The compiler.
build-essential
# Two on a line, and a comment after one.
libsqlite3-dev libvips-dev
libopenblas-dev  # the products
LIST

# The stand-in: records its arguments, one a line, in calls/<architecture>, and answers as
# apt does on the two architectures that lack something (unless ALL_INSTALL is set).
mkdir bin calls
cat >bin/mmdebstrap <<'SH'
#!/usr/bin/env bash
architecture=
for argument in "$@"; do
  case $argument in --arch=*) architecture=${argument#--arch=} ;; esac
done
printf '%s\n' "$@" >"calls/$architecture"
[ -n "${ALL_INSTALL:-}" ] ||
case $architecture in
armel)
  echo "I: running apt-get update..."
  echo "E: Package 'libopenblas-dev' has no installation candidate" >&2
  exit 1 ;;
mipsel)
  echo "The following packages have unmet dependencies:"
  echo " libvips-dev : Depends: libvips42 (= 8.14.1-3+deb12u1) but it is not installable"
  echo "E: Unable to correct problems, you have held broken packages." >&2
  exit 1 ;;
esac
echo "I: simulated"
SH
chmod +x bin/mmdebstrap

failed() {
  printf 'FAILED: %s; scripts/check-cross --depends gave:\n%s\n' "$1" "$output"
  exit 1
}
status=0
output=$(PATH=$PWD/bin:$PATH scripts/check-cross --depends 2>&1) || status=$?
[ $status = 1 ] || failed "it exited $status, not 1"
grep -qx "FAILED for armel: the build dependencies do not install, none of libopenblas-dev there" \
  <<<"$output" || failed "armel is not reported with the package it has none of"
grep -qxF "E: Package 'libopenblas-dev' has no installation candidate" <<<"$output" ||
  failed "apt's error on armel is not shown"
grep -qx "FAILED for mipsel: the build dependencies do not install" <<<"$output" ||
  failed "mipsel is not reported"
grep -qF "libvips-dev : Depends: libvips42" <<<"$output" || failed "apt's reason on mipsel is not shown"
echo "ok: the architectures on which they do not install are named, with apt's reasons"

# Every architecture asked once, in the report; each the packages without their comments, of
# Debian 12.
asked=$(ls calls)
reported=$(sed -n 's/^\(FAILED for \)\{0,1\}\([a-z0-9]*\): the build dependencies .*/\2/p' <<<"$output" | sort)
[ "$asked" = "$reported" ] || failed "asked about ${asked//$'\n'/ }, reported ${reported//$'\n'/ }"
grep -qx armhf <<<"$asked" || failed "armhf is not asked about"
[ "$(grep -c ': the build dependencies install$' <<<"$output")" = $(($(wc -l <<<"$asked") - 2)) ] ||
  failed "the other architectures are not reported as installing"
for call in calls/*; do
  for argument in --simulate --variant=extract bookworm \
    --include=build-essential,libsqlite3-dev,libvips-dev,libopenblas-dev; do
    grep -qxF -- "$argument" "$call" || failed "${call#calls/} was asked without $argument"
  done
done
echo "ok: every architecture is asked about every package of the list, and reported"

# Where they install everywhere, the check passes.
output=$(ALL_INSTALL=1 PATH=$PWD/bin:$PATH scripts/check-cross --depends 2>&1) || failed "it failed"
! grep -q FAILED <<<"$output" || failed "it reports a failure"
echo "ok: where they install on every architecture, the check passes"
