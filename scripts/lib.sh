# SPDX-License-Identifier: MIT
# Shared by scripts/run, scripts/test and scripts/test-debian13: package installation, the build
# and the normal suite.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages [LIST]: installs whatever of LIST (scripts/packages.txt by default) is missing;
# asks apt only when something is.
install_packages() {
    local wanted missing=()
    mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "${1:-$repo/scripts/packages.txt}")
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]: configures and builds the project in DIR.
build() {
    local dir=$1
    shift
    cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir"
}

# check_format: every C++ file as .clang-format describes it. Versions of clang-format format some
# code differently, so the one that .clang-format was written for judges, and no other.
check_format() {
    local version
    version=$(clang-format --version)
    if [[ $version != *" version 14."* ]]; then
        echo "Format check skipped: .clang-format is clang-format 14's, and this is $version."
        return 0
    fi
    find "$repo/src" "$repo/tests" "$repo/bench" \( -name '*.cpp' -o -name '*.h' \) -print0 |
        xargs -0 clang-format --dry-run --Werror
}

# normal_suite DIR [CTEST_ARGUMENT...]: installs what is missing, checks the format, builds in DIR
# with warnings as errors and runs every test, or those that the ctest arguments select.
normal_suite() {
    install_packages
    install_packages "$repo/scripts/desktop-packages.txt"
    check_format
    build "$1" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    ctest --test-dir "$1" --output-on-failure --timeout 600 "${@:2}"
}
