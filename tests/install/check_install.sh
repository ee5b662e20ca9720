#!/usr/bin/env bash
# Installs the program into a scratch folder (DESTDIR) as `make install` would and checks what a
# desktop reads from it: the desktop entry and the AppStream metainfo pass their validators, the
# entry's program is installed, and its icon name resolves in the hicolor theme (scalable and
# 256 px); and what a distribution reads: the manual page formats without warnings, the
# copyright file is machine-readable with the icons' and the URL test data's stanzas, and the
# changelog, the metainfo's newest release and `velloran --version` name one version. The
# install runs under umask 077, and its folders must still be rwxr-xr-x and its files rw-r--r--
# (rwxr-xr-x for the program). A second install under another prefix goes into the same
# DESTDIR, and a third into another DESTDIR: `make uninstall` must leave nothing of the first
# two, neither files nor the folders the installs made (DESTDIR itself and those above it
# included, under either umask, unless they were there before: those stay, with their modes),
# and all of the third; it must find an install by any spelling of its DESTDIR,
# and say so when a DESTDIR has none.
# Exits 77 (skipped) when a validator is not installed.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)

missing=()
for tool in desktop-file-validate appstreamcli groff; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: ${missing[*]} not installed (scripts/install-deps installs desktop-file-utils, appstream and groff-base)"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(
  umask 077
  for install in root:/usr/local root:/opt/velloran other:/usr/local; do
    DESTDIR=$scratch/${install%%:*} bash "$source/scripts/install-tree" install "$build" \
      --prefix "${install#*:}"
  done
) >"$scratch/install.log"
root=$scratch/root/usr/local
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

# Readable by all whatever the installer's umask.
modes=$(cd "$scratch/root" && find . -mindepth 1 \( -type d ! -perm 755 \) -o \
  \( -type f ! -perm 644 ! -path '*/bin/velloran' \) -o \( -path '*/bin/velloran' ! -perm 755 \) |
  xargs -r stat -c '%A %n' | tr '\n' ' ')
[ -z "$modes" ] || fail "installed under umask 077 with other modes than rwxr-xr-x and rw-r--r--: $modes"

# The value of `key` in the desktop entry's main group.
entry_value() {
  sed -n '/^\[Desktop Entry\]/,/^\[/p' "$2" | sed -n "s/^$1=//p" | head -n 1
}

entry=$root/share/applications/velloran.desktop
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  exec_program=$(entry_value Exec "$entry" | awk '{print $1}')
  [ -x "$root/bin/$exec_program" ] || fail "Exec names $exec_program, not installed in bin/"
  icon=$(entry_value Icon "$entry")
  case $icon in
    "" | */*) fail "Icon must be a theme icon's name, not \"$icon\"" ;;
  esac
else
  fail "no desktop entry at share/applications/velloran.desktop"
  icon=""
fi

# hicolor's lookup by name: <size>/apps/<name>.png, or .svg in the scalable folder.
hicolor=$root/share/icons/hicolor
if [ -n "$icon" ]; then
  svg=$hicolor/scalable/apps/$icon.svg
  png=$hicolor/256x256/apps/$icon.png
  if [ -f "$svg" ]; then
    grep -q "<svg" "$svg" || fail "$svg is not an SVG picture"
  else
    fail "icon \"$icon\" has no scalable picture"
  fi
  if [ -f "$png" ]; then
    # The PNG signature, then the header chunk's width and height (big-endian).
    signature=$(od -A n -t x1 -N 8 "$png" | tr -d ' \n')
    size=$(od -A n -t u1 -j 16 -N 8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$signature" = "89504e470d0a1a0a" ] || fail "$png is not a PNG picture"
    [ "$size" = "256x256" ] || fail "$png is $size, not 256x256"
  else
    fail "icon \"$icon\" has no 256 px picture"
  fi
fi

metainfo=$(find "$root/share/metainfo" -name '*.metainfo.xml' 2>/dev/null | head -n 1 || true)
if [ -n "$metainfo" ]; then
  appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo" | head -n 1)
  [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$(basename "$metainfo") does not carry the id $id"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [ -f "$root/share/applications/$launchable" ] || fail "the launchable $launchable is not installed"
  grep -q "<caption>" "$metainfo" || fail "the metainfo has no screenshot captions"
  grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo names no licence"
else
  fail "no metainfo under share/metainfo"
fi

# The manual page: compressed without a name or time inside, formatted without a warning.
man_page=$root/share/man/man1/velloran.1.gz
if [ -f "$man_page" ]; then
  warnings=$(gzip -dc "$man_page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff $man_page"
  [ -z "$warnings" ] || fail "the manual page formats with warnings: $warnings"
  [ "$(od -A n -t u4 -j 4 -N 4 "$man_page" | tr -d ' ')" = 0 ] || fail "$man_page carries a time"
  gzip -dc "$man_page" | grep -q "VELLORAN_CLIP_MODEL_SOURCE" || fail "the manual page leaves out the environment"
else
  fail "no manual page at share/man/man1/velloran.1.gz"
fi

# The copyright file (Debian's machine-readable format) and the changelog of the version.
docs=$root/share/doc/velloran
if [ -f "$docs/copyright" ]; then
  head -n 1 "$docs/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not machine-readable"
  for line in "Files: \*" "Files: ui/assets/icons/\*" "License: Expat" "Copyright: .*Paweł Kuna" \
    "Files: tests/data/urltestdata.json" "License: BSD-3-Clause"; do
    grep -q "^$line\$" "$docs/copyright" || fail "the copyright file has no \"$line\""
  done
else
  fail "no copyright file at share/doc/velloran/copyright"
fi
if [ -f "$docs/changelog.gz" ]; then
  version=$("$root/bin/velloran" --version | awk '{print $2}')
  gzip -dc "$docs/changelog.gz" | head -n 1 | grep -q "^velloran ($version) " ||
    fail "the changelog does not start with version $version"
  [ -n "$metainfo" ] && { grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the metainfo's releases do not name version $version"; }
else
  fail "no changelog at share/doc/velloran/changelog.gz"
fi

[ $status -eq 0 ] && echo "installed tree checked: $(cd "$root" && find . -type f | sort | tr '\n' ' ')"

# (Without the make variables of a `make test` this runs under.)
uninstall() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source" uninstall PACKAGE_BUILD="$build" \
    DESTDIR="$1" >"$scratch/uninstall.log" 2>&1 || fail "make uninstall: $(cat "$scratch/uninstall.log")"
}
files_under() {
  (cd "$1" && find . -mindepth 1 ${2:-} | sort | tr '\n' ' ')
}
# What an uninstall left of a DESTDIR its install made: the folder and what it holds.
left_of() {
  [ ! -e "$1" ] || echo "$1 $(files_under "$1")"
}
other_files=$(files_under "$scratch/other" "-type f")
uninstall "$scratch/root"
left=$(left_of "$scratch/root")
[ -z "$left" ] || fail "make uninstall after installs under /usr/local and /opt/velloran left $left"
[ "$(files_under "$scratch/other" "-type f")" = "$other_files" ] ||
  fail "make uninstall removed files of another DESTDIR: $(files_under "$scratch/other" "-type f")"
uninstall "$scratch/other"
left=$(left_of "$scratch/other")
[ -z "$left" ] || fail "make uninstall of the other DESTDIR left $left"
# A DESTDIR that was there before its install stays, empty.
mkdir "$scratch/there"
DESTDIR=$scratch/there bash "$source/scripts/install-tree" install "$build" --prefix /usr/local \
  >>"$scratch/install.log"
uninstall "$scratch/there"
[ -d "$scratch/there" ] || fail "make uninstall removed $scratch/there, which was there before its install"
left=$(files_under "$scratch/there")
[ -z "$left" ] || fail "make uninstall of a DESTDIR that was there before left $left"

# One folder by two spellings, `<install's DESTDIR>|<uninstall's DESTDIR>` (relative ones from the
# checkout, where make runs; `record:` an install recorded with the spelling as given, as
# records were written before): the uninstall finds the install's record.
ln -s "$scratch" "$scratch/link"
relative=$(realpath --relative-to="$source" "$scratch")
for spellings in "$scratch/a|$scratch/a/" "$scratch/b/|$scratch/b" "$scratch/c|$relative/c" \
  "$relative/d|$scratch/d" "$scratch//e/.|$scratch/link/e" "record:$scratch/f/|$scratch/f"; do
  spelt=${spellings%|*}
  given=${spelt#record:}
  folder=$(cd "$source" && realpath -m "$given")
  (cd "$source" && DESTDIR=$given bash scripts/install-tree install "$build" --prefix /usr/local) \
    >>"$scratch/install.log"
  if [ "$spelt" != "$given" ]; then
    GIVEN=$given FOLDER=$folder awk -F '\t' -v OFS='\t' \
      '$2 == ENVIRON["FOLDER"] { $2 = ENVIRON["GIVEN"] } { print }' "$build/installed.txt" \
      >"$scratch/installed.txt"
    cp "$scratch/installed.txt" "$build/installed.txt"
  fi
  uninstall "${spellings#*|}"
  left=$(left_of "$folder")
  [ -z "$left" ] || fail "make uninstall DESTDIR=${spellings#*|} after an install with DESTDIR=$spelt left $left"
done
# DESTDIRs below folders that are not there yet, `<umask> <DESTDIR> <folder there before, as
# <mode>:<path>, or ->` (under the scratch folder): the install makes them, whatever the umask,
# and the uninstall removes them; one that was there before stays, with its mode.
for row in "022 up1/a/b/c -" "077 up2/a/b/c -" "022 up3/a/b/c 700:up3/a" "077 up4/a/b/c 751:up4"; do
  read -r mask destdir before <<<"$row"
  top=${destdir%%/*}
  there=${before#*:}
  if [ "$before" != - ]; then
    mkdir -p "$scratch/$there"
    chmod "${before%%:*}" "$scratch/$there"
  fi
  umask_before=$(umask)
  umask "$mask"
  DESTDIR=$scratch/$destdir bash "$source/scripts/install-tree" install "$build" \
    --prefix /usr/local >>"$scratch/install.log"
  uninstall "$scratch/$destdir"
  umask "$umask_before"
  if [ "$before" = - ]; then
    left=$(left_of "$scratch/$top")
  else
    left=$(files_under "$scratch/$top" "! -path .${there#"$top"}")
    mode=$(stat -c %a "$scratch/$there")
    [ "$mode" = "${before%%:*}" ] ||
      fail "make uninstall DESTDIR=$destdir (umask $mask) left $there, there before, with mode $mode"
  fi
  [ -z "$left" ] || fail "make uninstall DESTDIR=$destdir (umask $mask) left $left"
done
# A DESTDIR without an install: said on stderr, and a failure.
if env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source" uninstall PACKAGE_BUILD="$build" \
  DESTDIR="$scratch/none" >"$scratch/uninstall.log" 2>"$scratch/uninstall.err"; then
  fail "make uninstall of a DESTDIR without an install succeeded"
fi
grep -qF "nothing was installed with DESTDIR=$scratch/none" "$scratch/uninstall.err" ||
  fail "make uninstall of a DESTDIR without an install said: $(cat "$scratch/uninstall.err")"
exit $status
