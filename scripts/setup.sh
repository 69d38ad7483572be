#!/usr/bin/env bash
# Set-up shared by ./play, ./test and .ci/run.
#
#   scripts/setup.sh packages                     make sure every package of packages.txt is installed
#   scripts/setup.sh configure DIR [CMAKE_ARG...] configure DIR when needed
#   scripts/setup.sh build DIR [CMAKE_ARG...]     configure DIR when needed and build it on all cores
#
# Packages: as root the missing ones are installed with apt-get; otherwise the
# one command to run is printed and the script fails.
# Building: DIR is configured again only when it has never been configured,
# when the arguments change or when a CMakeLists.txt is added or removed (the
# tree discovers modules and tests by their CMakeLists.txt); everything else is
# left to the build tool.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

ensure_packages() {
    local -a wanted=() missing=()
    local line
    while IFS= read -r line || [[ -n $line ]]; do
        line=${line%%#*}
        for word in $line; do wanted+=("$word"); done
    done <"$root/scripts/packages.txt"

    local installed
    installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null |
        awk '$2 == "installed" { print $1 }' || true)
    local pkg
    for pkg in "${wanted[@]}"; do
        grep -qxF -- "$pkg" <<<"$installed" || missing+=("$pkg")
    done
    ((${#missing[@]} == 0)) && return 0

    if ((EUID != 0)); then
        echo "setup: missing Debian packages: ${missing[*]}" >&2
        echo "setup: install them with:" >&2
        echo "sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi

    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    # Refresh the package lists first only when one of the packages is not
    # known to them (a fresh machine has no lists at all).
    local need_update=0
    for pkg in "${missing[@]}"; do
        if ! apt-cache policy "$pkg" 2>/dev/null | grep -q 'Candidate: [^(]'; then
            need_update=1
            break
        fi
    done
    if ((need_update)); then
        apt-get update -q -o DPkg::Lock::Timeout=600 >&2
    fi
    local install=(apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}")
    if ! "${install[@]}" >&2; then
        # Stale lists point at files the mirror no longer has: refresh once and retry.
        ((need_update)) && exit 1
        apt-get update -q -o DPkg::Lock::Timeout=600 >&2
        "${install[@]}" >&2
    fi
}

configure() {
    local dir=$1
    shift
    [[ $dir = /* ]] || dir="$root/$dir"
    local stamp="$dir/.vestrimo-configure"
    local want
    want=$(
        printf 'args:'
        printf ' %q' "$@"
        printf '\ncc=%s cxx=%s\n' "${CC:-}" "${CXX:-}"
        cd "$root" && find . \( -path ./.git -o -path './build*' \) -prune -o -name CMakeLists.txt -print | LC_ALL=C sort
    )
    if [[ ! -f $dir/CMakeCache.txt || ! -f $stamp ]] || [[ $(<"$stamp") != "$want" ]]; then
        rm -f "$stamp"
        cmake -S "$root" -B "$dir" "$@"
        printf '%s\n' "$want" >"$stamp"
    fi
}

case ${1:-} in
packages) ensure_packages ;;
configure | build)
    verb=$1
    shift
    [[ $# -ge 1 ]] || { echo "usage: $0 $verb DIR [CMAKE_ARG...]" >&2; exit 2; }
    configure "$@"
    if [[ $verb == build ]]; then
        dir=$1
        [[ $dir = /* ]] || dir="$root/$dir"
        cmake --build "$dir" -j"$(nproc)"
    fi
    ;;
*)
    echo "usage: $0 packages | configure DIR [CMAKE_ARG...] | build DIR [CMAKE_ARG...]" >&2
    exit 2
    ;;
esac
