# shellcheck shell=bash
# The opening of the scripts' tests: a scratch tree, removed when the test ends, that holds copies
# of the named scripts of the checkout (`$source`), made the current folder.
#   . "$(dirname "$0")/scratch_tree.sh" <checkout> <script of scripts/>...
set -euo pipefail
source=$(cd "$1" && pwd)
shift
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts"
for script in "$@"; do
  cp "$source/scripts/$script" "$tree/scripts/"
done
cd "$tree"
