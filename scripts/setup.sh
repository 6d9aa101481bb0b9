#!/usr/bin/env bash
# Installs the system packages (only the missing ones, quietly) and builds
# the project into ./build. Sourced by run.sh and test.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

velno_install_packages() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$ROOT/scripts/packages.txt"
  if ((${#missing[@]})); then
    echo "Installing system packages: ${missing[*]}"
    local SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

velno_build() {
  local type="${VELNO_BUILD_TYPE:-RelWithDebInfo}"
  if [[ ! -f "$ROOT/build/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
  fi
  # Automoc's stamp does not see headers that a glob picked up after the
  # first build; dropping the stamps makes each target re-check (cheap).
  find "$ROOT/build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  cmake --build "$ROOT/build" -j "$(nproc)" -- -k 0 ${VELNO_BUILD_TARGETS:-}
}
