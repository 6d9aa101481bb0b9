#!/usr/bin/env bash
# Installs what is missing, builds, starts one private PostgreSQL cluster for
# the run (./var/test), runs every CTest test and stops the cluster again.
# Exits non-zero on any failure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts/setup.sh"

velno_install_packages
velno_build

DIR="$ROOT/var/test"
rm -rf "$DIR"
"$ROOT/erpdb/velno-db" init "$DIR" --scale test
trap '"$ROOT/erpdb/velno-db" stop "$DIR" || true' EXIT
eval "$("$ROOT/erpdb/velno-db" env "$DIR")"
export VELNO_TEST_TEMPLATE=velno_template

rc=0
if [[ -x "$ROOT/erpdb/tests/check.sh" ]]; then
  "$ROOT/erpdb/tests/check.sh" || rc=1
fi
(cd "$ROOT/build" && ctest --output-on-failure -j 2 --timeout 900) || rc=1
exit $rc
