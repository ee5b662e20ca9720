#!/usr/bin/env bash
# Each function the program calls through the stubs of library/util/lazy_stubs.S (the
# LAZY_FUNCTION lines of library/util/*_functions.inc) is defined by one of the libraries
# cmake/loaded_libraries.cmake names, so that the Debian package depends on the package that
# has it: one defined by a library that another brings along, as Leptonica by Tesseract, would
# otherwise be called from a library the package does not name.
#   check_loaded_functions.sh <source folder> <library file>...
set -euo pipefail
export LC_ALL=C
source=$1
shift
defined=$(for library in "$@"; do nm -D --defined-only "$(realpath "$library")"; done |
  awk '{ print $NF }' | sed 's/@.*//' | sort -u)
called=$(cat "$source"/library/util/*_functions.inc |
  sed -n 's/^LAZY_FUNCTION([a-z_]*, *\([^)]*\)).*/\1/p' | sort -u)
[ -n "$called" ] || { echo "FAILED: no LAZY_FUNCTION in $source/library/util/*_functions.inc"; exit 1; }
missing=$(comm -23 <(echo "$called") <(echo "$defined") | tr '\n' ' ')
if [ -n "$missing" ]; then
  echo "FAILED: defined by none of $*: $missing"
  exit 1
fi
echo "$(echo "$called" | wc -l) functions, each defined by a loaded library"
