#!/usr/bin/env bash
# Opens the telemarketing work list on the demo ERP database (created on
# first use under ./var/demo). Without a display it renders under Xvfb and
# writes a PNG of the opened window. A fake checkout service for the card
# payment links runs on 127.0.0.1 while the host is open; its address is
# written into the demo's INTEGRACAO_API.URL.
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
CHECKOUT_PID=""
CHECKOUT_OUT="$(mktemp)"
cleanup() {
  if [[ -n "$CHECKOUT_PID" ]]; then kill "$CHECKOUT_PID" 2>/dev/null || true; wait "$CHECKOUT_PID" 2>/dev/null || true; fi
  rm -f "$PARAMS" "$CHECKOUT_OUT"
}
trap cleanup EXIT
"$ROOT/erpdb/velno-db" params "$DIR" ${AGENT:+"$AGENT"} > "$PARAMS"

# The fake checkout service picks a free port and prints its address first.
# Tokens live ten minutes, so a long demo session renews one.
"$ROOT/build/tools/velno_fakecheckout_server" --token-lifetime 600 > "$CHECKOUT_OUT" &
CHECKOUT_PID=$!
CHECKOUT_URL=""
for _ in $(seq 1 50); do
  CHECKOUT_URL="$(head -n 1 "$CHECKOUT_OUT" 2>/dev/null || true)"
  [[ "$CHECKOUT_URL" == http://127.0.0.1:* ]] && break
  kill -0 "$CHECKOUT_PID" 2>/dev/null || break
  sleep 0.1
done
if [[ "$CHECKOUT_URL" != http://127.0.0.1:* ]]; then
  echo "run.sh: the fake checkout service did not start; payment links will fail." >&2
else
  # The address is the server's own output (a loopback URL), passed as a psql variable.
  echo "UPDATE velno_mat.integracao_api SET url = :'url', token = NULL, validade_token = NULL WHERE id_integracao_api = 1;" |
    "$ROOT/erpdb/velno-db" psql "$DIR" -d velno -q -v ON_ERROR_STOP=1 -v url="$CHECKOUT_URL" >/dev/null
  echo "Fake checkout service: $CHECKOUT_URL"
fi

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
