#!/usr/bin/env bash
# Installs the Debian packages and locales Korvane needs. Does nothing when all are present,
# so a second run costs no apt call. Sourced by run.sh and test.sh.
set -euo pipefail

KORVANE_PACKAGES=(
    build-essential cmake ninja-build clang-14 libclang-rt-14-dev clang-format clang-tidy
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev qt6-svg-dev qt6-qpa-plugins
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth locales fonts-wine fonts-open-sans fonts-dejavu-core
    desktop-file-utils appstream shared-mime-info groff-base dpkg-dev poppler-utils
    nec2c
)

korvane_missing_packages() {
    local missing=()
    for p in "${KORVANE_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    echo "${missing[@]:-}"
}

korvane_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

korvane_setup() {
    local missing
    missing=$(korvane_missing_packages)
    if [ -n "$missing" ]; then
        echo "Installing: $missing"
        korvane_as_root apt-get update -qq
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive korvane_as_root apt-get install -y -qq $missing
    fi
    # The tests run under a decimal-comma locale to prove numbers never depend on it.
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        korvane_as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen ||
            echo 'de_DE.UTF-8 UTF-8' | korvane_as_root tee -a /etc/locale.gen >/dev/null
        korvane_as_root locale-gen >/dev/null
    fi
}
