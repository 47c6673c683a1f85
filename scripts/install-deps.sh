#!/usr/bin/env bash
# Installs the Debian packages that are missing: "build" for building and
# running the program, "test" for that and the tests too.
set -euo pipefail

packages=(g++ cmake make pkg-config libxcb1-dev libfreetype-dev libfontconfig-dev libpng-dev libcairo2-dev libedit-dev libncurses-dev fonts-dejavu-core)
if [[ "${1:-build}" == test ]]; then
    # The versionless clang runtime matches the release's default clang;
    # llvm has its symbolizer, which names the functions in a sanitizer's
    # report and in the thread sanitizer's suppressions.
    packages+=(googletest libgtest-dev libx11-dev libxtst-dev xvfb xauth strace clang libclang-rt-dev llvm dpkg-dev file
               lintian librsvg2-bin poppler-utils libxml2-utils)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
