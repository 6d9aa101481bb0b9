#!/usr/bin/env bash
# Builds the benchmarks (Release) and prints one "name: value unit" line per
# figure. The server: VELNO_BENCH_PARAMS (libpq connection string), or the
# cluster named by VELNO_TEST_PGHOST; without either, a private cluster under
# ./var/bench-ds is created (and stopped again at the end).
# Google Benchmark's own table goes to $BUILD/bench/last-run.log.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELNO_BENCH_BUILD:-$ROOT/build-bench}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELNO_BENCH=ON >/dev/null
ninja -C "$BUILD" -j2 velno_bench_dataset velno_worklist_bench velno_bench_call_session velno_callwindow_bench velno_selection_bench velno_productlist_bench velno_item_add_bench velno_productlist_ui_bench velno_calcular_bench velno_finalize_bench velno_export_bench velno_mysales_bench velno_orderquery_bench >/dev/null

if [[ -z "${VELNO_BENCH_PARAMS:-}" && -z "${VELNO_TEST_PGHOST:-}" ]]; then
  DIR="$ROOT/var/bench-ds"
  "$ROOT/erpdb/velno-db" init "$DIR" --scale test >/dev/null
  trap '"$ROOT/erpdb/velno-db" stop "$DIR" >/dev/null 2>&1 || true' EXIT
  eval "$("$ROOT/erpdb/velno-db" env "$DIR")"
fi

"$BUILD/bench/velno_bench_dataset" "$@" 2> "$BUILD/bench/last-run.log"
# The product list panel needs no database (5,000 products in memory).
"$BUILD/bench/velno_productlist_ui_bench" 2>>"$BUILD/bench/last-run.log"
# The grid export needs no database (100,000 rows in memory).
"$BUILD/bench/velno_export_bench" 2>>"$BUILD/bench/last-run.log"

# The work list needs the bench-scale ERP data (100,000 customers).
BDIR="${VELNO_BENCH_DIR:-$ROOT/var/bench}"
"$ROOT/erpdb/velno-db" init "$BDIR" --scale bench >/dev/null
(
  eval "$("$ROOT/erpdb/velno-db" env "$BDIR")"
  "$BUILD/bench/velno_worklist_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_bench_call_session" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_callwindow_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_item_add_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_calcular_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_productlist_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_selection_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_finalize_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_orderquery_bench" 2>>"$BUILD/bench/last-run.log"
  "$BUILD/bench/velno_mysales_bench" 2>>"$BUILD/bench/last-run.log"
)
