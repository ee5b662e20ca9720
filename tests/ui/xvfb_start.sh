#!/usr/bin/env bash
# Starts the program under a real X server (Xvfb) on a new library in a scratch home folder and
# checks that its first window drew the library's items.
set -euo pipefail
app=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache
export XDG_DATA_HOME=$scratch/home/.local/share VELLORAN_EXIT_AFTER_FIRST_FRAME=1 NO_COLOR=1
unset QT_QPA_PLATFORM VELLORAN_DEMO
mkdir -p "$HOME"
out=$(timeout 60 xvfb-run -a -s "-screen 0 1280x900x24" "$app" --library "$scratch/lib" 2>&1)
echo "$out"
grep -q "created library at $scratch/lib (0 items)" <<<"$out"
grep -q "first frame: 0 rows of 0 items" <<<"$out"
