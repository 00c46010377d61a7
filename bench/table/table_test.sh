#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# table_test.sh WINDOW_BENCH: the rows `window-bench table` makes of raw figures, and its refusal
# of what is not one.
set -euo pipefail
bench=$1
status=0

# expect NAME RAW ROWS: the raw figures RAW ("|" for a tab) give exactly ROWS.
expect() {
    local made
    made=$(tr '|' '\t' <<<"$2" | "$bench" table)
    if [ "$made" != "$3" ]; then
        printf 'FAIL %s\nexpected:\n%s\nmade:\n%s\n' "$1" "$3" "$made"
        status=1
    fi
}

expect "median, range and count; samples of one figure from several lines, in first-named order" \
'sample|B|ms|1|4|1
sample|A, unitless||0|7
sample|B|ms|1|2|8' \
'| B | 3.0 ms | 1.0 – 8.0 ms | 4 |  |  |
| A, unitless | 7 | 7 – 7 | 1 |  |  |'

expect "goals met and not, on the median, the least and the most" \
'sample|memory|MiB|2|1.2|1.49
goal|memory|< 1.5 MiB in every run|most < 1.5
sample|life|ms|0|250|251|262
goal|life|median 250–265 ms, none under 250 ms|median >= 250 median <= 265 least >= 250
sample|ticks|ticks|0|0|1
goal|ticks|0 ticks in every run|most == 0' \
'| memory | 1.34 MiB | 1.20 – 1.49 MiB | 2 | < 1.5 MiB in every run | yes |
| life | 251 ms | 250 – 262 ms | 3 | median 250–265 ms, none under 250 ms | yes |
| ticks | 0 ticks | 0 – 1 ticks | 2 | 0 ticks in every run | **no** |'

expect "runs summarised by their producer: median of medians, least and most of all, counts added" \
'summary|On sway: press|ms|0|14|7|32|8
summary|On sway: press|ms|0|25|18|31|8
summary|On sway: press|ms|0|60|11|40|3' \
'| On sway: press | 25 ms | 7 – 40 ms | 19 |  |  |'

expect "ratios of medians, plain and with the range of redrawn samples" \
'sample|program|ms|1|20|30|40
sample|floor|ms|1|10|10|10
ratio|program ÷ floor|program|floor
goal|program ÷ floor|≤ 2× the floor|median <= 2
resampled-ratio|program / itself|program|program' \
'| program | 30.0 ms | 20.0 – 40.0 ms | 3 |  |  |
| floor | 10.0 ms | 10.0 – 10.0 ms | 3 |  |  |
| program ÷ floor | 3.0× |  |  | ≤ 2× the floor | **no** |
| program / itself | 1.00 | 0.50 – 2.00 (95 %) | 3 |  |  |'

for wrong in 'row|A|ms|1|2' 'sample|A' 'goal|A|≤ 1|median <= 1' 'ratio|R|A|B' \
    'sample|A|ms|1|2
goal|A|≤ 1|mean <= 1'; do
    if tr '|' '\t' <<<"$wrong" | "$bench" table >/dev/null 2>&1; then
        printf 'FAIL accepted: %s\n' "$wrong"
        status=1
    fi
done
exit "$status"
