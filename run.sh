#!/usr/bin/env bash
# Opens the telemarketing work list on the demo ERP database (created on
# first use under ./var/demo). Without a display it renders under Xvfb and
# writes a PNG of the opened window. A fake checkout service (card payment
# links) and fake state registration sites run on 127.0.0.1 while the host is
# open; their addresses are written into the demo's INTEGRACAO_API.URL and
# ESTADO.SITE_SINTEGRA.
#   ./run.sh [--agent LOGIN] [--company N] [--modeless] [--screenshot FILE.png]
#   ./run.sh --check-ie UF IE     one state registration lookup on the fake sites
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
PEER_PIDS=() ; PEER_OUTS=()
cleanup() {
  local pid
  for pid in "${PEER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -f "$PARAMS" "${PEER_OUTS[@]}"
}
trap cleanup EXIT
"$ROOT/erpdb/velno-db" params "$DIR" ${AGENT:+"$AGENT"} > "$PARAMS"

# Starts a fake peer on a free loopback port; it prints its address first.
# Sets PEER_URL (empty when the peer did not start).
start_peer() { # program [args...]
  local out; out="$(mktemp)"; PEER_OUTS+=("$out")
  "$@" > "$out" &
  local pid=$!; PEER_PIDS+=("$pid")
  PEER_URL=""
  for _ in $(seq 1 50); do
    PEER_URL="$(head -n 1 "$out" 2>/dev/null || true)"
    [[ "$PEER_URL" == http://127.0.0.1:* ]] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  PEER_URL=""
}
# The address is the peer's own output (a loopback URL), passed as a psql variable.
demo_sql() { # sql url
  echo "$1" | "$ROOT/erpdb/velno-db" psql "$DIR" -d velno -q -v ON_ERROR_STOP=1 -v url="$2" >/dev/null
}

# Fake checkout service; tokens live ten minutes, so a long demo session renews one.
start_peer "$ROOT/build/tools/velno_fakecheckout_server" --token-lifetime 600
if [[ -z "$PEER_URL" ]]; then
  echo "run.sh: the fake checkout service did not start; payment links will fail." >&2
else
  demo_sql "UPDATE velno_mat.integracao_api SET url = :'url', token = NULL, validade_token = NULL WHERE id_integracao_api = 1;" "$PEER_URL"
  echo "Fake checkout service: $PEER_URL"
fi

# Fake state registration sites, one consultation page per state.
start_peer "$ROOT/build/tools/velno_fakesites_server"
if [[ -z "$PEER_URL" ]]; then
  echo "run.sh: the fake state sites did not start; registration lookups will fail." >&2
else
  demo_sql "UPDATE velno_mat.estado SET site_sintegra = :'url' || '/' || lower(uf) || '/consulta';" "$PEER_URL"
  echo "Fake state registration sites: $PEER_URL"
fi

HOST="$ROOT/build/bin/velno-host"
# The agent's desktop keeps the ERP server's wall clock (Brazil).
export TZ="${TZ:-America/Sao_Paulo}"
CHECK_IE=0
for a in "${EXTRA[@]}"; do [[ "$a" == --check-ie ]] && CHECK_IE=1; done
if [[ "$CHECK_IE" == 1 && -z "${DISPLAY:-}" ]]; then
  # Nobody can type a verification code here: the picture of the lookup is
  # taken and the lookup ends (states with a code then give -1).
  SHOT="${SHOT:-$ROOT/var/sintegra.png}"
  xvfb-run -a -s "-screen 0 1366x768x24" "$HOST" --params-file "$PARAMS" --screenshot "$SHOT" "${EXTRA[@]}"
  echo "Lookup picture: $SHOT"
elif [[ -z "${DISPLAY:-}" ]]; then
  SHOT="${SHOT:-$ROOT/var/worklist.png}"
  mkdir -p "$(dirname "$SHOT")"
  echo "No display: rendering under Xvfb."
  xvfb-run -a -s "-screen 0 1366x768x24" "$HOST" --params-file "$PARAMS" --screenshot "$SHOT" "${EXTRA[@]}"
  echo "Work-list picture: $SHOT"
else
  "$HOST" --params-file "$PARAMS" ${SHOT:+--screenshot "$SHOT"} "${EXTRA[@]}"
fi
