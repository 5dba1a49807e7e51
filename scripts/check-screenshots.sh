#!/usr/bin/env bash
# Fails when two screenshots of different names are the same bytes: each
# picture is meant to show its own state, so a twin means one of them was
# taken before what it names had shown (or the state never changed).
set -euo pipefail
dir=${1:-build/screenshots}
[ -d "$dir" ] || exit 0
twins=$(cd "$dir" && find . -maxdepth 1 -name '*.png' -printf '%P\0' | xargs -0 -r sha256sum |
  sort | awk '{ names[$1] = names[$1] " " $2; count[$1]++ }
              END { for (h in count) if (count[h] > 1) print names[h] }')
if [ -n "$twins" ]; then
  echo "Screenshots of different states with the same bytes (in $dir):"
  echo "$twins" | sed 's/^/ /'
  exit 1
fi
echo "Screenshots: $(find "$dir" -maxdepth 1 -name '*.png' | wc -l) pictures, no two alike."
