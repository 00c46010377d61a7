#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's folders build on each other one way only: no folder includes a header of a folder
# that, directly or through others, includes one of its own.
set -euo pipefail
src=$1

edges=$(for folder in "$src"/*/; do
    name=$(basename "$folder")
    grep -ho '^#include "[a-z_]*/' "$folder"* | sed 's/^#include "\(.*\)\//\1/' | sort -u |
        while read -r used; do
            if [ "$used" != "$name" ]; then echo "$name $used"; fi
        done
done)
echo "$edges"
if ! tsort <<<"$edges" >/dev/null 2>&1; then
    echo "The folders above include each other in a loop:" >&2
    tsort <<<"$edges" 2>&1 >/dev/null | grep -v '^tsort: -: input contains a loop:' >&2
    exit 1
fi
