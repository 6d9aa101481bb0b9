#!/usr/bin/env bash
# Opens the telemarketing work list on the demo ERP database (created on
# first use under ./var/demo). Without a display it renders under Xvfb and
# writes a PNG of the opened window.
#   ./run.sh [--agent LOGIN] [--company N] [--modeless] [--screenshot FILE.png]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts/setup.sh"

AGENT="" ; EXTRA=() ; SHOT=""
while (($#)); do
  case "$1" in
    --agent) AGENT="$2"; shift 2 ;;
    --screenshot) SHOT="$2"; shift 2 ;;
    *) EXTRA+=("$1"); shift ;;
  esac
done

velno_install_packages
velno_build
DIR="$ROOT/var/demo"
"$ROOT/erpdb/velno-db" init "$DIR" --scale demo
eval "$("$ROOT/erpdb/velno-db" env "$DIR")"

PARAMS="$(mktemp)"; chmod 600 "$PARAMS"
trap 'rm -f "$PARAMS"' EXIT
"$ROOT/erpdb/velno-db" params "$DIR" ${AGENT:+"$AGENT"} > "$PARAMS"

HOST="$ROOT/build/bin/velno-host"
# The agent's desktop keeps the ERP server's wall clock (Brazil).
export TZ="${TZ:-America/Sao_Paulo}"
if [[ -z "${DISPLAY:-}" ]]; then
  SHOT="${SHOT:-$ROOT/var/worklist.png}"
  mkdir -p "$(dirname "$SHOT")"
  echo "No display: rendering under Xvfb."
  xvfb-run -a -s "-screen 0 1366x768x24" "$HOST" --params-file "$PARAMS" --screenshot "$SHOT" "${EXTRA[@]}"
  echo "Work-list picture: $SHOT"
else
  "$HOST" --params-file "$PARAMS" ${SHOT:+--screenshot "$SHOT"} "${EXTRA[@]}"
fi
