#!/usr/bin/env bash
# The load simulation: N agents at once (default 50) taking orders through the
# sales core with faults injected, then the audit of every order. Prints one
# "name: value unit" line per figure; exits non-zero when the audit found
# something lost, doubled or unhandled. Options go to velno_load_sim
# (--agents N --calls N --seed N --think-ms MS --terminate-every-ms MS
# --card-share X --contention X --card-timeout-ms MS --time-limit-s S --keep).
#
# The server: the cluster named by VELNO_TEST_PGHOST (its velno database, or
# velno_template), or else a private demo-scale cluster under ./var/load,
# created when missing and stopped again at the end. The run works on its own
# copy of that database. The agents' own messages go to $BUILD/bench/load-agents.log.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELNO_BENCH_BUILD:-$ROOT/build-bench}"

if [[ "${VELNO_LOAD_NO_BUILD:-0}" != 1 ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELNO_BENCH=ON >/dev/null
  ninja -C "$BUILD" -j2 velno_load_sim >/dev/null
fi

if [[ -z "${VELNO_TEST_PGHOST:-}" ]]; then
  DIR="${VELNO_LOAD_DIR:-$ROOT/var/load}"
  "$ROOT/erpdb/velno-db" init "$DIR" --scale demo >/dev/null
  trap '"$ROOT/erpdb/velno-db" stop "$DIR" >/dev/null 2>&1 || true' EXIT
  eval "$("$ROOT/erpdb/velno-db" env "$DIR")"
fi

mkdir -p "$BUILD/bench"
: > "$BUILD/bench/load-agents.log"
"$BUILD/bench/velno_load_sim" --log "$BUILD/bench/load-agents.log" "$@"
