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
# the result rows; on error prints the SQLSTATE only. Set-up "yes" is the
# module's (password check, SET ROLE, language settings); "role" takes the
# role without the password check, as a hand-made psql session could.
agent() { # login setup(yes|role|no) sql
  local login="$1" setup="$2" sql="$3" pre=""
  if [ "$setup" = yes ]; then
    pre="SELECT velno.verifica_senha_papel(:'rp') \\g /dev/null
SET ROLE velno_user;
CALL velno.set_nls_parameters();"
  elif [ "$setup" = role ]; then
    pre="SET ROLE velno_user;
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
check "company round trip" "0|2|1" \
  "$(agent mariana yes "SELECT pkg_velno.get_empresa();
CALL pkg_velno.set_empresa(2);
SELECT pkg_velno.get_empresa();
CALL pkg_velno.set_empresa(CAST(1.0 AS double precision));
SELECT pkg_velno.get_empresa();" | paste -sd'|')"
# Only the login's own companies (joao: 1; carla: 2; mariana: 1 and 2);
# 0 and null mean "no company" and stay accepted.
# name | login | statements | expected (last result or SQLSTATE)
while IFS='|' read -r name login sql expected; do
  check "$name" "$expected" "$(agent "$login" yes "$sql")"
done <<'EOF'
another user's company is refused|joao|CALL pkg_velno.set_empresa(2);|42501
a refused company keeps the session's|joao|CALL pkg_velno.set_empresa(1); CALL pkg_velno.set_empresa(2); SELECT pkg_velno.get_empresa();|1
a company that does not exist is refused|mariana|CALL pkg_velno.set_empresa(99);|42501
a refused company bound as a double|carla|CALL pkg_velno.set_empresa(CAST(1 AS double precision));|42501
company 0 is accepted|joao|CALL pkg_velno.set_empresa(2 - 2); SELECT pkg_velno.get_empresa();|0
a null company is 0|carla|CALL pkg_velno.set_empresa(CAST(NULL AS numeric)); SELECT pkg_velno.get_empresa();|0
a company forged in the setting is refused|joao|SET velno.empresa = '2'; SELECT pkg_velno.get_empresa();|42501
EOF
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
# ---------------------------------------------------------------- the role's boundary
# A login that takes the role without the password check gets nothing that
# matters, even while another session of the same login has passed it: the
# proof belongs to one database session.
open_session proof joao
# name | setup | statements | expected (SQLSTATE, or the last result)
while IFS='|' read -r name setup sql expected; do
  check "$name" "$expected" "$(agent joao "$setup" "$sql")"
done <<'EOF'
role without check updates a customer|role|UPDATE velno_fin.cliente SET observacao = 'x' WHERE codigo_cliente = 1001;|42501
role without check inserts an occurrence|role|INSERT INTO velno_crm.historico_ocorrencia (id_historico_ocorrencia) VALUES (999);|42501
role without check deletes a schedule|role|DELETE FROM velno_crm.agenda_callcenter WHERE id_agenda_callcenter = 1;|42501
role without check writes scratch rows|role|INSERT INTO velno.clausula_in (chave, numero) VALUES (1, 1);|42501
role without check writes through a routine|role|CALL pkg_cliente.bloqueio_desbloqueio_manual(1101, 'x', 9, 'B', NULL, 1);|42501
role without check reads the credentials|role|SELECT senha FROM pkg_integracao_api.credenciais(1);|42501
role without check renews the token|role|CALL pkg_integracao_api.grava_token(1, 'roubado', 3600);|42501
role without check reads the API address|role|SELECT url FROM velno_mat.integracao_api;|42501
role without check reads the resources|role|SELECT count(*) FROM velno_mat.integracao_recurso;|42501
role without check reads the state sites|role|SELECT site_sintegra FROM velno_mat.estado WHERE uf = 'SP';|42501
role without check sets a company|role|CALL pkg_velno.set_empresa(1);|42501
role without check reads the proofs|role|SELECT count(*) FROM velno.sessao_papel;|42501
role without check forges a proof|role|INSERT INTO velno.sessao_papel (sessao, usuario) VALUES (velno.sessao_atual(), 'joao');|42501
a failed check opens nothing|no|SELECT velno.verifica_senha_papel('ERRADA'); SET ROLE velno_user; UPDATE velno_fin.cliente SET observacao = 'x' WHERE codigo_cliente = 1001;|42501
checked session updates a customer|yes|UPDATE velno_fin.cliente SET observacao = 'ok' WHERE codigo_cliente = 1001; SELECT observacao FROM velno_fin.cliente WHERE codigo_cliente = 1001;|ok
checked session reads the credentials through the routine|yes|SELECT concat_ws('/', id_integracao_api, nome, usuario, senha) FROM pkg_integracao_api.credenciais(1);|1/CHECKOUT CARTAO/velno-demo/demo-secret
checked session reads the API's plain columns|yes|SELECT concat_ws('/', id_integracao_api, nome, coalesce(url, '-'), coalesce(validade_token::text, '-')) FROM velno_mat.integracao_api;|1/CHECKOUT CARTAO/-/-
checked session reads the password column|yes|SELECT senha FROM velno_mat.integracao_api;|42501
checked session reads the token column|yes|SELECT token FROM velno_mat.integracao_api;|42501
checked session reads the user column|yes|SELECT usuario FROM velno_mat.integracao_api;|42501
checked session updates the password|yes|UPDATE velno_mat.integracao_api SET senha = 'x' WHERE id_integracao_api = 1;|42501
checked session updates the token|yes|UPDATE velno_mat.integracao_api SET token = 'x' WHERE id_integracao_api = 1;|42501
checked session updates the API address|yes|UPDATE velno_mat.integracao_api SET url = 'https://example.org' WHERE id_integracao_api = 1;|42501
checked session adds an API|yes|INSERT INTO velno_mat.integracao_api (id_integracao_api, nome) VALUES (9, 'X');|42501
checked session updates a service path|yes|UPDATE velno_mat.integracao_recurso SET stored_procedure = 'x' WHERE id_integracao_recurso = 1;|42501
checked session deletes a resource|yes|DELETE FROM velno_mat.integracao_recurso WHERE id_integracao_recurso = 5;|42501
checked session records a resource's last use|yes|UPDATE velno_mat.integracao_recurso SET ponteiro_integracao = velno.sysdate(), ultima_mensagem = 'Integração OK' WHERE id_integracao_recurso = 1; SELECT ultima_mensagem FROM velno_mat.integracao_recurso WHERE id_integracao_recurso = 1;|Integração OK
checked session appends to the log|yes|INSERT INTO velno_mat.integracao_log (id_integracao_log, id_integracao_recurso, timestamp_log) VALUES (nextval('velno_mat.sq_integracao_log'), 1, velno.sysdate()); SELECT count(*) FROM velno_mat.integracao_log;|1
checked session rewrites the log|yes|UPDATE velno_mat.integracao_log SET situacao = 'x';|42501
checked session deletes the log|yes|DELETE FROM velno_mat.integracao_log;|42501
checked session reads the state sites|yes|SELECT count(*) FROM velno_mat.estado;|27
checked session updates a state site|yes|UPDATE velno_mat.estado SET site_sintegra = 'https://example.org' WHERE uf = 'SP';|42501
checked session adds a state|yes|INSERT INTO velno_mat.estado (uf, nome) VALUES ('XX', 'X');|42501
checked session reads the proofs|yes|SELECT count(*) FROM velno.sessao_papel;|42501
checked session renews the token|yes|CALL pkg_integracao_api.grava_token(1, 'novo-token', 600); SELECT validade_token > velno.sysdate() FROM velno_mat.integracao_api;|t
token of an unknown API|yes|CALL pkg_integracao_api.grava_token(99, 'x', 600);|VL031
empty token|yes|CALL pkg_integracao_api.grava_token(1, ' ', 600);|VL032
EOF
check "a password check is the session's own" "1001|ok" \
  "$(say proof "UPDATE velno_fin.cliente SET observacao = 'ok' WHERE codigo_cliente = 1001 RETURNING codigo_cliente, observacao;")"
close_session proof
check "token renewal writes the token and its validity only" "novo-token|t|velno-demo|demo-secret|-" \
  "$(admin -c "SELECT token, validade_token BETWEEN velno.sysdate() + interval '590 seconds' AND velno.sysdate() + interval '600 seconds',
                      usuario, senha, coalesce(url, '-') FROM velno_mat.integracao_api WHERE id_integracao_api = 1")"
check "every ERP table refuses writes without the check" "0" "$(admin <<'EOF'
SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE c.relkind IN ('r', 'p')
   AND (n.nspname LIKE 'velno%' OR n.nspname LIKE 'pkg\_%') AND n.nspname <> 'velno_setup'
   AND (n.nspname, c.relname) <> ('velno', 'sessao_papel')
   AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'exige_sessao_papel');
EOF
)"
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

# ---------------------------------------------------------------- prices
# Every rule of the price function on the fixed rows of data/test/42_comercial.sql,
# one case per branch, all run in one agent session. A case names only the
# arguments that differ from the defaults below and the columns it checks.
declare -A PRECO_PADRAO=([tabela]=1 [produto]=1 [empresa]=1 [cliente]=1004 [condicao]=1 [data]=2026-03-02
  [linha]=0 [regiao]=1 [representante]=1 [especie]=1 [secao]=0 [peso]=0 [quantidade]=0 [item]=0 [campanha]=0)
PRECO_ORDEM=(tabela produto empresa cliente condicao data linha regiao representante especie secao peso quantidade
  item campanha)
price_args() { # "key=value ..." -> the function's 15 arguments in order
  local -A a=()
  local k kv out=""
  for k in "${!PRECO_PADRAO[@]}"; do a[$k]="${PRECO_PADRAO[$k]}"; done
  for kv in $1; do
    k="${kv%%=*}"
    [ -n "${a[$k]+x}" ] || { echo "price case: unknown argument $k" >&2; exit 1; }
    a[$k]="${kv#*=}"
  done
  for k in "${PRECO_ORDEM[@]}"; do
    if [ "$k" = data ]; then out+="${out:+, }TIMESTAMP '${a[$k]}'"; else out+="${out:+, }${a[$k]}"; fi
  done
  printf '%s' "$out"
}
# kind: preco (arguments as key=value, columns of the price row), fator
# (CALCULA_FATOR's arguments) or saldo (PPL_SALDO_DISPONIVEL's arguments; the
# rows as product/units/kg). Cases on stdin: name|arguments|columns|expected.
run_cases() {
  local kind="$1" name args cols expected sql="" n=0 c sel
  local -a names=() wants=()
  while IFS='|' read -r name args cols expected; do
    [ -n "$name" ] || continue
    sel=""
    for c in $cols; do sel+="${sel:+, }coalesce(CAST(trim_scale($c) AS text), 'null')"; done
    case "$kind" in
      preco) sql+="SELECT '$n:' || concat_ws('/', $sel) FROM pkg_tabela_preco.ppl_tabela_preco($(price_args "$args"));"$'\n' ;;
      fator) sql+="SELECT '$n:' || trim_scale(pkg_item_preco.calcula_fator($args));"$'\n' ;;
      saldo) sql+="SELECT '$n:' || coalesce(string_agg(concat_ws('/', sequencial_produto,
                     trim_scale(qtde_disponivel_producao), trim_scale(peso_disponivel_producao)), ','
                     ORDER BY sequencial_produto), '')
                     FROM pkg_saldo_estoque.ppl_saldo_disponivel($args);"$'\n' ;;
    esac
    names+=("$name"); wants+=("$expected"); n=$((n + 1))
  done
  local out i
  out="$(agent mariana yes "$sql")"
  for ((i = 0; i < n; i++)); do
    check "${names[$i]}" "${wants[$i]}" "$(printf '%s\n' "$out" | sed -n "s/^$i://p")"
  done
}
COLS_PRECO="venda_liberada preco_tabela preco_minimo preco_minimo_tabela preco_maximo"
COLS_TERMOS="preco_liberado preco_acordo preco_promocao preco_fifo peso_minimo_negociado"
COLS_BASE="tabela_preco_base sequencial_produto_base numero_tabela_base preco_base"
run_cases preco <<EOF
table price, minimum and maximum|tabela=1|$COLS_PRECO|1/42.9/39.5/39.5/49.9
no terms for a plain customer|tabela=1|$COLS_TERMOS|0/0/0/0/0
'CO' table: the condition's own row|tabela=4 condicao=3|$COLS_PRECO|1/46.2/45/45/0
'CO' table: the row without condition|tabela=4 condicao=2|$COLS_PRECO|1/44/0/0/0
'CA' rule of the condition, 2 decimals|tabela=7 condicao=2|$COLS_PRECO|1/41/37.93/37.93/49.2
'CA' rule of the product's line, an amount|tabela=7 produto=3 condicao=2|preco_tabela|10
'CA' rule of the line given|tabela=7 produto=3 condicao=2 linha=1|preco_tabela|9.23
'CA' rule of another condition|tabela=7 condicao=3|preco_tabela|42
'CA' condition without a rule|tabela=7 condicao=1|preco_tabela|40
'CA' rule ignored while a campaign is chosen|tabela=7 condicao=3 campanha=1|preco_tabela|40
granted discount lowers price and floor|tabela=7 produto=4|$COLS_PRECO|1/18/17.1/17.1/25
band 1 below its limit|tabela=7 quantidade=5|$COLS_PRECO|1/40/37/37/48
band 1 at its limit|tabela=7 quantidade=10|preco_tabela|40
band 2 above band 1|tabela=7 quantidade=11|$COLS_PRECO|1/39/36/37/48
band 3 above band 2|tabela=7 quantidade=51|preco_tabela preco_minimo|37.5/34.5
band 3 has no band 4 above it|tabela=7 quantidade=120|preco_tabela|37.5
band of the weight (65 kg = 50 pieces)|tabela=7 peso=65|preco_tabela|39
band of the weight (66,3 kg = 51 pieces)|tabela=7 peso=66.3|preco_tabela|37.5
expected quantity wins over the weight|tabela=7 peso=66.3 quantidade=5|preco_tabela|40
band counted in items of 6 units (20 items)|tabela=7 produto=3 peso=240|preco_tabela|8.7
band 3 does not exist for that product|tabela=7 produto=3 peso=252|preco_tabela|8.7
no bands on a table that does not vary|tabela=1 quantidade=500|preco_tabela|42.9
blocked table: not released, prices still read|tabela=3|$COLS_PRECO|0/40/38/38/0
negotiated minimum weight of the item price|tabela=3|peso_minimo_negociado|10
cancelled table without prices|tabela=5|$COLS_PRECO|0/0/0/0/0
product missing from the table|tabela=7 produto=2|$COLS_PRECO|0/0/0/0/0
unknown product: still one row|tabela=1 produto=99|venda_liberada preco_tabela|0/0
unknown table|tabela=999|venda_liberada preco_tabela|0/0
released price inside its period, with its weight|cliente=1001 especie=2|preco_liberado peso_minimo_negociado|41/20
released price outside its period|cliente=1001 especie=2 data=2026-04-15|preco_liberado peso_minimo_negociado|0/0
released price of the order item first|cliente=1001 especie=2 item=1001|preco_liberado peso_minimo_negociado|40.5/0
released price of the order item in another table|cliente=1001 especie=2 item=1001 tabela=9|preco_liberado|41
released price of another company|cliente=1001 especie=2 empresa=2|preco_liberado|0
released price of another customer|cliente=1002 especie=2|preco_liberado|0
agreement of the customer|cliente=2003 secao=9 regiao=4 representante=3 especie=4|preco_acordo|40.755
agreement of the chain's head office|cliente=2003 regiao=4 representante=3 especie=4|preco_acordo|41.613
agreement of the region|cliente=2001 regiao=4 representante=3 especie=4|preco_acordo|42.042
agreement of the agent|cliente=2001 representante=3 especie=4|preco_acordo|42.2565
agreement with null keys last, a surcharge|cliente=2001 especie=4|preco_acordo|43.329
the company's rule before the any-company rule|cliente=1001|preco_acordo|43.5435
no agreement|cliente=2001|preco_acordo|0
agreement on the FIFO price, surcharged|cliente=2003 secao=9 especie=4 campanha=1|preco_fifo preco_acordo|38/39.9
promotion inside its period|produto=2 data=2026-03-10|preco_promocao|23.9
promotion outside every period|produto=2 data=2026-02-10|preco_promocao|0
promotion of another period|produto=2 data=2026-01-10|preco_promocao|22
promotion of another table|tabela=9 produto=2 data=2026-03-10|preco_promocao|0
FIFO price of a campaign in force|campanha=1|preco_fifo|38
FIFO price of an expired campaign|campanha=3|preco_fifo|0
FIFO price of a campaign of another agent|campanha=1 representante=2|preco_fifo|0
FIFO price of a product outside the campaign|campanha=1 produto=2|preco_fifo|0
no base table|tabela=1|$COLS_BASE|0/0/0/0
base table pricing the product|tabela=9|$COLS_PRECO $COLS_BASE|1/45/43/43/52/8/1/80/35
product missing from the base table|tabela=9 produto=2|$COLS_BASE|8/null/80/0
EOF
run_cases fator <<'EOF'
item factor of a table without one|1, 1, 2||2
item factor: 24 units in items of 6|7, 3, 24||4
item factor of a product without price|7, 2, 5||5
item factor without table or quantity|NULL, 1, NULL||0
EOF
run_cases saldo <<'EOF'
stock of every warehouse|1, 0, 44, TIMESTAMP '2026-03-02 10:00:00'||4/16/8
stock of one warehouse|1, 2, 44, TIMESTAMP '2026-03-02 10:00:00'||4/6/3
stock with production ready that day|1, 0, 44, TIMESTAMP '2026-03-05 00:00:00'||4/36/18
stock of one warehouse with production|1, 1, 44, TIMESTAMP '2026-03-06 00:00:00'||4/30/15
stock of another company|2, 0, 44, TIMESTAMP '2026-03-02 00:00:00'||4/99/49.5
material without products|1, 0, 45, NULL||
EOF

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
