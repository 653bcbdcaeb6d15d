#!/usr/bin/env bash
# The include layers: fails when a file includes a header of a folder above its
# own. The folders stack base < board < attack < movegen < eval < search < shell,
# with tool and fuzz on top (neither includes the other). Test files
# (*_test.cpp) and the headers that only tests include may reach up. testing/
# holds the helpers that several test binaries share: it may include any
# folder, and only test files and other test helpers may include it.
#
#   tool/check-layers.sh          the check: each upward include, then exit 1
#   tool/check-layers.sh --graph  folder-to-folder include edges with counts,
#                                 test files and their helpers left out
set -euo pipefail
cd "$(dirname "$0")/.."

mode=check
if [ "${1:-}" = "--graph" ]; then mode=graph; fi

# Every tracked or new source file, so that a change is checked before it is
# committed.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')

for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f" | sed "s|^|$f |"
done | awk -v mode="$mode" '
BEGIN {
    n = split("base board attack movegen eval search shell tool fuzz", names, " ")
    for (i = 1; i <= n; i++) rank[names[i]] = i
    rank["fuzz"] = rank["tool"]  # both on top
}
function folder(path) { return substr(path, 1, index(path, "/") - 1) }
function mode_of(path) {
    if (path ~ /^search\/classic\//) return "classic"
    if (path ~ /^search\/modern\//) return "modern"
    return ""
}
{
    from[NR] = $1; to[NR] = $2
    includers[$2] = includers[$2] " " $1
    if ($1 ~ /_test\.cpp$/) test_only[$1] = 1
}
END {
    # A header is a test helper when every file that includes it is a test
    # file or another test helper.
    do {
        grew = 0
        for (h in includers) {
            if (h in test_only) continue
            k = split(includers[h], who, " ")
            all = 1
            for (j = 1; j <= k; j++) if (!(who[j] in test_only)) { all = 0; break }
            if (all) { test_only[h] = 1; grew = 1 }
        }
    } while (grew)

    bad = 0
    for (i = 1; i <= NR; i++) {
        a = folder(from[i]); b = folder(to[i])
        # The two modes share the common parts of the search, never each other.
        ma = mode_of(from[i]); mb = mode_of(to[i])
        if (ma != "" && mb != "" && ma != mb) {
            if (mode == "check") printf "%s includes %s: neither mode includes the other\n", from[i], to[i]
            bad++
            continue
        }
        if (b == "testing" && a != "testing" && !(from[i] in test_only)) {
            if (mode == "check") printf "%s includes %s: only tests include testing/\n", from[i], to[i]
            bad++
            continue
        }
        if (!(a in rank) || !(b in rank) || (from[i] in test_only)) continue
        if (mode == "graph") { if (a != b) edges[a " -> " b]++; continue }
        if (a != b && rank[b] >= rank[a]) {
            printf "%s includes %s: %s is not below %s\n", from[i], to[i], b, a
            bad++
        }
    }
    if (mode == "graph") {
        for (e in edges) printf "%s %d\n", e, edges[e] | "sort"
        exit 0
    }
    if (bad) { printf "%d include(s) run upward\n", bad; exit 1 }
}'
