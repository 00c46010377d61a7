#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# deb_lifecycle.sh BUILD_DIR VERSION X_DRIVER: builds the .deb, checks it with lintian, installs it
# on this machine as a user would, starts the installed program on a private X server, quits it
# with Control+q and purges it again.
set -euo pipefail
build=$1
version=$2
driver=$3
here=$(cd "$(dirname "$0")" && pwd)
package=password-generator

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package takes root"
    exit 77
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
installed=no
# A failed run must not leave the package behind.
cleanup() {
    [ "$installed" = no ] || dpkg --purge "$package" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The same test in another build directory would install and purge the same package meanwhile.
exec 9>"/tmp/$package-deb-test.lock"
flock -w 300 9 || fail "another run of this test held the lock for five minutes"

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$work/${package}_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work")"
# Debian's own checks of a package, as its archive runs them: no error and no warning.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'running with root privileges' "$work/lintian.log")"

depends=$(dpkg-deb -f "$deb" Depends)
# Debian 13 names Qt's core library for its 64-bit time, libqt6core6t64, and the interface of the
# Qt the program was built with qt6-base-private-abi.
for needed in 'libqt6core6(t64)?' libqt6gui6 libqt6widgets6 fonts-liberation2 \
    'qt6-base(-private)?-abi'; do
    [[ ", $depends," =~ ,\ $needed[\ ,] ]] || fail "the package does not depend on $needed: $depends"
done

# apt reads a local package as its unprivileged user.
chmod 755 "$work"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=120 "$deb" >"$work/apt.log" 2>&1 || fail "apt-get: $(cat "$work/apt.log")"

files=()
while read -r path; do
    [ -f "$path" ] && files+=("$path")
done < <(dpkg -L "$package")
for wanted in /usr/bin/password-generator /usr/share/applications/ /usr/share/metainfo/ \
    /usr/share/icons/hicolor/scalable/apps/; do
    [[ " ${files[*]} " == *" $wanted"* ]] || fail "the package installed nothing in $wanted"
done
entry=$(printf '%s\n' "${files[@]}" | grep '^/usr/share/applications/.*\.desktop$')

# The driver ends the program with Control+q and fails unless it ends with status 0.
figures=$(bash "$here/../desktops/x11_desktop.sh" openbox "$driver" window-class /usr/bin/password-generator) ||
    fail "the installed program did not start and end as it should"
# Docks and task bars match the running window to its launcher by this class.
wm_class=$(sed -n 's/^window_class=//p' <<<"$figures")
launcher_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$wm_class" = "$launcher_class" ] ||
    fail "the window's class is '$wm_class', the launcher's StartupWMClass '$launcher_class'"

dpkg --purge "$package" >"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
installed=no
! dpkg-query -W "$package" >/dev/null 2>&1 || fail "$package is still known to dpkg after the purge"
for path in "${files[@]}"; do
    [ ! -e "$path" ] || fail "$path is left after the purge"
done
