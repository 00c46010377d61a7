#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# installed_files.sh BUILD_DIR VERSION: installs into a scratch root and checks what desktops and
# software centres read there: the launcher entry, the AppStream metadata and the icon they name.
set -euo pipefail
build=$1
version=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share

shopt -s nullglob
entries=("$share"/applications/*.desktop)
[ ${#entries[@]} -eq 1 ] || fail "expected one desktop entry, found: ${entries[*]}"
entry=${entries[0]}
desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid desktop entry"

# Validates the metadata and checks that the desktop entry it launches is installed under its id.
appstreamcli validate-tree --no-net "$root" || fail "the AppStream metadata does not validate"

key() {
    sed -n "s/^$1=//p" "$entry"
}
exec_name=$(key Exec)
[ -x "$root/usr/bin/${exec_name%% *}" ] || fail "Exec=$exec_name is not an installed program"

icon=$share/icons/hicolor/scalable/apps/$(key Icon).svg
[ -f "$icon" ] || fail "Icon=$(key Icon) has no scalable icon in the hicolor theme"
[ "$(xmllint --xpath 'local-name(/*)' "$icon")" = svg ] || fail "$(basename "$icon") is not an SVG"

# The version stands in the metadata and the changelog as well as in the build.
metainfo=("$share"/metainfo/*.metainfo.xml)
changelog=$share/doc/password-generator/changelog.gz
declare -A newest=(
    [metadata]=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "${metainfo[0]}")
    [changelog]=$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)
)
for place in "${!newest[@]}"; do
    [ "${newest[$place]}" = "$version" ] ||
        fail "the newest release in the $place is ${newest[$place]}, not $version"
done
