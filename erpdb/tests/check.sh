#!/usr/bin/env bash
# Self-check of the ERP stand-in: builds a private cluster at test scale in a
# temporary folder and checks the session contract the module relies on.
# Prints "N passed, N failed"; exits non-zero when anything failed.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
VDB="$HERE/../velno-db"
PSQL=/usr/lib/postgresql/15/bin/psql

DIR="$(mktemp -d /tmp/velno-check-XXXXXX)"
WORK="$DIR/work"
mkdir -p "$WORK"
cleanup() {
  local p
  for p in "${SESSION_PIDS[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  "$VDB" stop "$DIR" >/dev/null 2>&1 || true
  rm -rf "$DIR"
}
SESSION_PIDS=()
trap cleanup EXIT

passed=0
failed=0
check() { # name expected actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}

"$VDB" init "$DIR" --scale test >/dev/null
SOCK="$(cat "$DIR/socket-dir")"
ROLE_PW="$(cat "$DIR/role-password")"
agent_pw() { awk -F: -v l="$1" '$1 == l { print $2 }' "$DIR/agent-passwords"; }

# A database of our own, copied from the template as the module's tests do.
DB=velno_check
admin() { # psql as superuser on DB; SQL on stdin
  PGPASSWORD="$(cat "$DIR/admin-password")" "$PSQL" -X -q -At -v ON_ERROR_STOP=1 \
    -h "$SOCK" -U postgres -d "${ADMIN_DB:-$DB}" "$@"
}
ADMIN_DB=postgres admin -c "CREATE DATABASE $DB TEMPLATE velno_template"

# One-shot agent session: login, optional module set-up, then the SQL. Prints
# the result rows; on error prints the SQLSTATE only.
agent() { # login setup(yes|no) sql
  local login="$1" setup="$2" sql="$3" pre=""
  if [ "$setup" = yes ]; then
    pre="SELECT velno.verifica_senha_papel(:'rp') \\g /dev/null
SET ROLE velno_user;
CALL velno.set_nls_parameters();"
  fi
  PGPASSWORD="$(agent_pw "$login")" "$PSQL" -X -q -At -v rp="$ROLE_PW" \
    -h "$SOCK" -U "$login" -d "$DB" 2>/dev/null <<EOF || true
\\set ON_ERROR_STOP 1
\\set VERBOSITY sqlstate
$pre
\\set ON_ERROR_STOP 0
$sql
\\if :ERROR
\\echo :LAST_ERROR_SQLSTATE
\\endif
EOF
}

# Long-lived agent sessions, fed through FIFOs, for checks across sessions.
declare -A S_IN S_OUT
open_session() { # name login
  local name="$1" login="$2"
  mkfifo "$WORK/$name.in" "$WORK/$name.out"
  PGPASSWORD="$(agent_pw "$login")" "$PSQL" -X -q -At -v rp="$ROLE_PW" \
    -h "$SOCK" -U "$login" -d "$DB" <"$WORK/$name.in" >"$WORK/$name.out" 2>&1 &
  SESSION_PIDS+=("$!")
  exec {fd_in}>"$WORK/$name.in"
  exec {fd_out}<"$WORK/$name.out"
  S_IN[$name]=$fd_in
  S_OUT[$name]=$fd_out
  say "$name" "\\set VERBOSITY sqlstate
SELECT velno.verifica_senha_papel(:'rp') \\g /dev/null
SET ROLE velno_user;
CALL velno.set_nls_parameters();" >/dev/null
}
say() { # name sql -> output lines of the statements
  local name="$1" line out=""
  printf '%s\n\\echo __fim__\n' "$2" >&"${S_IN[$name]}"
  while IFS= read -r line <&"${S_OUT[$name]}"; do
    [ "$line" = __fim__ ] && break
    out+="${out:+$'\n'}$line"
  done
  printf '%s' "$out"
}
close_session() { # name
  local name="$1"
  printf '\\q\n' >&"${S_IN[$name]}"
  eval "exec ${S_IN[$name]}>&- ${S_OUT[$name]}<&-"
}

# ---------------------------------------------------------------- Oracle helpers
check "nvl/decode/dual" "1|dois|X" \
  "$(agent mariana yes "SELECT nvl(null, 1), decode(2, 1, 'um', 2, 'dois', 'outro'), dummy FROM dual;")"
check "trunc/add_months" "2024-01-31 00:00:00|2024-02-29" \
  "$(agent mariana yes "SELECT trunc(TIMESTAMP '2024-01-31 15:20:00'), add_months(DATE '2024-01-31', 1);")"
check "language settings" "ISO, DMY|5s|America/Sao_Paulo" \
  "$(agent mariana yes "SELECT current_setting('DateStyle'), current_setting('lock_timeout'), current_setting('TimeZone');")"

# ---------------------------------------------------------------- session company
check "company round trip" "0|7|2" \
  "$(agent mariana yes "SELECT pkg_velno.get_empresa();
CALL pkg_velno.set_empresa(7);
SELECT pkg_velno.get_empresa();
CALL pkg_velno.set_empresa(CAST(2.0 AS double precision));
SELECT pkg_velno.get_empresa();" | paste -sd'|')"
check "company is per session" "0" "$(agent mariana yes "SELECT pkg_velno.get_empresa();")"
check "replication mode" "f|t|f" \
  "$(agent mariana yes "SELECT pkg_rpl.replication_mode();
CALL pkg_rpl.enable_replication_mode();
SELECT pkg_rpl.replication_mode();
CALL pkg_rpl.disable_replication_mode();
SELECT pkg_rpl.replication_mode();" | paste -sd'|')"

# ---------------------------------------------------------------- role password and privileges
check "wrong role password" "28P01" "$(agent joao no "SELECT velno.verifica_senha_papel('ERRADA');")"
check "right role password" "" "$(agent joao no "SELECT velno.verifica_senha_papel(:'rp');")"
# name | login | set-up | statement | expected
while IFS='|' read -r name login setup sql expected; do
  check "$name" "$expected" "$(agent "$login" "$setup" "$sql")"
done <<'EOF'
agent without role reads customers|joao|no|SELECT count(*) FROM velno_fin.cliente;|42501
agent without role reads companies|carla|no|SELECT count(*) FROM velno_fis.empresa;|42501
agent without role calls set_empresa|carla|no|CALL pkg_velno.set_empresa(1);|42501
agent with role reads customers|joao|yes|SELECT count(*) >= 20 FROM velno_fin.cliente;|t
agent with role reads the secret|joao|yes|SELECT count(*) FROM velno.role_secret;|42501
agent with role reads all scratch rows|joao|yes|SELECT count(*) FROM velno.clausula_in_dados;|42501
login stays the user after SET ROLE|carla|yes|SELECT concat_ws('/', session_user, current_user, velno.usuario());|carla/velno_user/carla
permitted companies of the supervisor|mariana|yes|SELECT string_agg(codigo_empresa::text, ',' ORDER BY 1) FROM velno.empresas_permitidas;|1,2
permitted companies of an agent|carla|yes|SELECT string_agg(codigo_empresa::text, ',' ORDER BY 1) FROM velno.empresas_permitidas;|2
EOF
check "nothing granted to PUBLIC on tables" "0" "$(admin <<'EOF'
SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace,
       aclexplode(c.relacl) a
 WHERE (n.nspname LIKE 'velno%' OR n.nspname LIKE 'pkg\_%') AND a.grantee = 0;
EOF
)"
check "routines executable by PUBLIC" "verifica_senha_papel" "$(admin <<'EOF'
SELECT string_agg(p.proname, ',' ORDER BY 1) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE (n.nspname LIKE 'velno%' OR n.nspname LIKE 'pkg\_%')
   AND has_function_privilege('public', p.oid, 'EXECUTE');
EOF
)"

# ---------------------------------------------------------------- CLAUSULA_IN
open_session a mariana
open_session b joao
say a "INSERT INTO velno.clausula_in (chave, numero) VALUES (1, 10), (1, 11);" >/dev/null
say b "INSERT INTO velno.clausula_in (chave, numero) VALUES (1, 99);" >/dev/null
check "session a sees its rows" "10.0000,11.0000" \
  "$(say a "SELECT string_agg(numero::text, ',' ORDER BY numero) FROM velno.clausula_in WHERE chave = 1;")"
check "session b sees its rows" "99.0000" \
  "$(say b "SELECT string_agg(numero::text, ',' ORDER BY numero) FROM velno.clausula_in WHERE chave = 1;")"
say a "DELETE FROM velno.clausula_in WHERE chave = 1;" >/dev/null
check "delete leaves the other session's rows" "0|1" \
  "$(say a "SELECT count(*) FROM velno.clausula_in WHERE chave = 1;")|$(say b "SELECT count(*) FROM velno.clausula_in WHERE chave = 1;")"
say a "BEGIN;
INSERT INTO velno.clausula_in (chave, numero) VALUES (19, 1001);
INSERT INTO velno.clausula_in (chave, data) VALUES (20, TIMESTAMP '2024-05-01 00:00:00');
COMMIT;
BEGIN;
INSERT INTO velno.clausula_in (chave, numero) VALUES (12, 5);
ROLLBACK;" >/dev/null
check "rows survive the commit" "1001.0000|2024-05-01 00:00:00|0" \
  "$(say a "SELECT (SELECT numero FROM velno.clausula_in WHERE chave = 19),
       (SELECT data FROM velno.clausula_in WHERE chave = 20),
       (SELECT count(*) FROM velno.clausula_in WHERE chave = 12);")"
close_session b
sleep 0.5
open_session c carla
say c "INSERT INTO velno.clausula_in (chave, numero) VALUES (91, 1);" >/dev/null
check "rows of ended sessions are removed" "0" "$(admin <<'EOF'
SELECT count(*) FROM velno.clausula_in_dados d
 WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                    WHERE velno.token_sessao(a.pid, a.backend_start) = d.sessao);
EOF
)"
check "live sessions keep their rows" "2|1" \
  "$(say a "SELECT count(*) FROM velno.clausula_in;")|$(say c "SELECT count(*) FROM velno.clausula_in;")"
close_session a
close_session c

# ---------------------------------------------------------------- server clock
check "sysdate without offset" "t" \
  "$(agent mariana yes "SELECT abs(extract(epoch FROM velno.sysdate() - localtimestamp)) < 2;")"
admin -c "ALTER DATABASE $DB SET velno.clock_offset = '3 hours 1 second'"
check "sysdate with offset" "t|0" \
  "$(agent mariana yes "SELECT abs(extract(epoch FROM velno.sysdate() - localtimestamp) - 10801) < 2,
       extract(microseconds FROM velno.sysdate())::bigint % 1000000;")"
admin -c "ALTER DATABASE $DB RESET velno.clock_offset"

# ---------------------------------------------------------------- data
check "CNPJ and CPF check digits" "11.222.333/0001-81|529.982.247-25|t|f" \
  "$(admin -c "SELECT velno_setup.cnpj('112223330001'), velno_setup.cpf('529982247'),
                      velno_setup.cgc_valido('11.222.333/0001-81'), velno_setup.cgc_valido('11.222.333/0001-82')")"
check "every customer's CGC is valid" "0" \
  "$(admin -c "SELECT count(*) FROM velno_fin.cliente WHERE NOT velno_setup.cgc_valido(cgc)")"
check "agents" "mariana joao carla" "$("$VDB" agents "$DIR" | paste -sd' ')"
params="$("$VDB" params "$DIR" carla --db "$DB")"
check "params lines" "SERVER NAME=host=$SOCK dbname=$DB|USER NAME=carla|PASSWORD=$(agent_pw carla)|DEFAULT COMPANY=2" \
  "$(printf '%s' "$params" | tr -d '\r' | tr '\n' '|')"
check "params end lines with CR LF" "4" "$(printf '%s' "$params" | grep -c $'\r$')"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
