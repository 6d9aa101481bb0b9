-- Schema VELNO_CRM: occurrence types, call schedules, attendances and the
-- occurrence history; package PKG_AGENDA_CALLCENTER with the work list
-- (PPL_CLIENTES_TELEMARKETING).

-- Occurrence types (call outcomes). PARAMETRO_CALLCENTER points at 1 (sale)
-- and 3 (order cancelled).
CREATE SEQUENCE IF NOT EXISTS velno_crm.sq_tipo_ocorrencia;
CREATE TABLE IF NOT EXISTS velno_crm.tipo_ocorrencia (
  id_tipo_ocorrencia  numeric(10) PRIMARY KEY DEFAULT nextval('velno_crm.sq_tipo_ocorrencia'),
  descricao           varchar(60) NOT NULL,
  exige_agendamento   numeric(1) NOT NULL DEFAULT 0,   -- 1 = needs a return call
  acao                varchar(60),
  ocorrencia_venda    numeric(1) NOT NULL DEFAULT 0,   -- 1 = the type means a sale
  ativo               numeric(1) NOT NULL DEFAULT 1
);
INSERT INTO velno_crm.tipo_ocorrencia (id_tipo_ocorrencia, descricao, exige_agendamento, acao, ocorrencia_venda) VALUES
  (1, 'VENDA REALIZADA', 0, 'VENDA', 1),
  (2, 'CLIENTE SEM INTERESSE', 0, NULL, 0),
  (3, 'PEDIDO CANCELADO', 0, 'CANCELAMENTO', 0),
  (4, 'RETORNAR LIGAÇÃO', 1, 'RETORNO', 0),
  (5, 'CLIENTE NÃO ATENDEU', 1, 'RETORNO', 0),
  (6, 'COMPRADOR AUSENTE', 1, 'RETORNO', 0),
  (7, 'CLIENTE COM ESTOQUE', 0, NULL, 0)
ON CONFLICT (id_tipo_ocorrencia) DO NOTHING;
SELECT setval('velno_crm.sq_tipo_ocorrencia',
              CAST(GREATEST((SELECT max(id_tipo_ocorrencia) FROM velno_crm.tipo_ocorrencia), 1) AS bigint));

-- Call schedules. A schedule is "open" while no attendance points at it.
CREATE SEQUENCE IF NOT EXISTS velno_crm.sq_agenda_callcenter;
CREATE TABLE IF NOT EXISTS velno_crm.agenda_callcenter (
  id_agenda_callcenter  numeric(10) PRIMARY KEY DEFAULT nextval('velno_crm.sq_agenda_callcenter'),
  codigo_empresa        numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  id_agente_vendas      numeric(10) REFERENCES velno_fin.representante,
  codigo_cliente        numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  data_criacao          timestamp(0) DEFAULT CAST(localtimestamp AS timestamp(0)),
  data_agenda           timestamp(0) NOT NULL,
  id_tipo_ocorrencia    numeric(10) REFERENCES velno_crm.tipo_ocorrencia,
  nome_contato          varchar(60),
  telefone              varchar(30),
  observacao            varchar(4000),
  usuario               varchar(30)
);
CREATE INDEX IF NOT EXISTS agenda_callcenter_empresa_data
  ON velno_crm.agenda_callcenter (codigo_empresa, data_agenda);
CREATE INDEX IF NOT EXISTS agenda_callcenter_cliente
  ON velno_crm.agenda_callcenter (codigo_cliente, data_agenda);

-- Attendances (calls). ID_AGENDA_CALLCENTER is the schedule answered, if any.
-- TIPO_ATENDIMENTO: 'A' active call, 'P' passive call.
CREATE SEQUENCE IF NOT EXISTS velno_crm.sq_atendimento_callcenter;
CREATE TABLE IF NOT EXISTS velno_crm.atendimento_callcenter (
  id_atendimento_callcenter  numeric(10) PRIMARY KEY DEFAULT nextval('velno_crm.sq_atendimento_callcenter'),
  codigo_empresa             numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  id_agenda_callcenter       numeric(10) REFERENCES velno_crm.agenda_callcenter,
  codigo_cliente             numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  id_agente_vendas           numeric(10) REFERENCES velno_fin.representante,
  inicio_atendimento         timestamp(0),
  final_atendimento          timestamp(0),
  nome_contato               varchar(60),
  telefone                   varchar(30),
  tipo_atendimento           char(1) CHECK (tipo_atendimento IN ('A', 'P'))
);
CREATE INDEX IF NOT EXISTS atendimento_callcenter_agenda
  ON velno_crm.atendimento_callcenter (id_agenda_callcenter) WHERE id_agenda_callcenter IS NOT NULL;
CREATE INDEX IF NOT EXISTS atendimento_callcenter_empresa_inicio
  ON velno_crm.atendimento_callcenter (codigo_empresa, inicio_atendimento);
CREATE INDEX IF NOT EXISTS atendimento_callcenter_cliente
  ON velno_crm.atendimento_callcenter (codigo_cliente, inicio_atendimento);

-- Occurrence history: one row per occurrence registered on an attendance.
CREATE SEQUENCE IF NOT EXISTS velno_crm.sq_historico_ocorrencia;
CREATE TABLE IF NOT EXISTS velno_crm.historico_ocorrencia (
  id_historico_ocorrencia    numeric(10) PRIMARY KEY DEFAULT nextval('velno_crm.sq_historico_ocorrencia'),
  id_atendimento_callcenter  numeric(10) REFERENCES velno_crm.atendimento_callcenter,
  id_tipo_ocorrencia         numeric(10) REFERENCES velno_crm.tipo_ocorrencia,
  observacao                 varchar(4000),
  sequencial_pedido          numeric(10) REFERENCES velno_ven.pedido,
  codigo_empresa             numeric(4) REFERENCES velno_fis.empresa,
  codigo_cliente             numeric(10) REFERENCES velno_fin.cliente,
  data_agenda                timestamp(0),
  nome_contato               varchar(60),
  telefone                   varchar(30),
  id_agente_vendas           numeric(10) REFERENCES velno_fin.representante,
  finalizar_venda_sem_fechar numeric(1) DEFAULT 0,
  cancelar_fechamento_ped    numeric(1) DEFAULT 0,
  data_ocorrencia            timestamp(0) DEFAULT CAST(localtimestamp AS timestamp(0)),
  usuario                    varchar(30)
);
CREATE INDEX IF NOT EXISTS historico_ocorrencia_atendimento
  ON velno_crm.historico_ocorrencia (id_atendimento_callcenter);
CREATE INDEX IF NOT EXISTS historico_ocorrencia_pedido
  ON velno_crm.historico_ocorrencia (sequencial_pedido) WHERE sequencial_pedido IS NOT NULL;
CREATE INDEX IF NOT EXISTS historico_ocorrencia_cliente
  ON velno_crm.historico_ocorrencia (codigo_cliente);

-- ---------------------------------------------------------------- work list

CREATE SCHEMA IF NOT EXISTS pkg_agenda_callcenter;

-- The work list's last purchase per customer (orders not cancelled), read in
-- index order without touching the table.
CREATE INDEX IF NOT EXISTS pedido_empresa_cliente_ultima
  ON velno_ven.pedido (codigo_empresa, codigo_cliente, data_emissao DESC, sequencial_pedido DESC)
  INCLUDE (codigo_representante) WHERE situacao <> 'C';

-- One row per customer of the session company's work list. See the README
-- section "Work list" for the rule. TIPO, by priority:
--   'M' an order of today, not cancelled (sale made);
--   'L' an attendance today and no order of today (attended, no sale);
--   'B' an open schedule dated before today (overdue);
--   'A' an open schedule dated today or later (from the displayed week's
--       Sunday on when a later week is displayed);
--   'X' no event today, no open schedule, and an order (not cancelled)
--       earlier in the displayed week, before today;
--   'C' none of the above and a purchase day (CLIENTE.COMPRA_SEG..SAB) on a
--       day of the displayed week that is today or later; DATA_AGENDA is that
--       day at the purchase time;
--   'N' any other customer with an active agent link.
--   'Z' is never produced (kept free).
-- p_meus_clientes = 1 keeps only the customers linked to the representative of
-- the login user (FUNCIONARIO.USERNAME = session_user). p_tipo_visualizacao
-- 'T' (or null, or any other letter) returns every type; 'A' leaves out 'N'.
CREATE OR REPLACE FUNCTION pkg_agenda_callcenter.ppl_clientes_telemarketing(
  p_meus_clientes numeric, p_tipo_visualizacao text, p_data_inicio_semana date)
RETURNS TABLE (
  tipo                         char(1),
  data_agenda                  timestamp(0),
  data_agenda_ordenacao        timestamp(0),
  hora_agenda                  varchar(5),
  data_atendimento             timestamp(0),
  id_agente_agenda             numeric(10),
  nome_agente_agenda           varchar(60),
  id_agenda_callcenter         numeric(10),
  codigo_cliente               numeric(10),
  nome_fantasia                varchar(60),
  razao_social                 varchar(60),
  id_agente_vendas             numeric(10),
  nome_contato                 varchar(150),
  telefone                     varchar(20),
  cgc_matriz                   varchar(18),
  cgc                          varchar(18),
  id_entidade                  numeric(10),
  sequencial_regiao_venda      numeric(10),
  desc_tipo_cliente            varchar(60),
  desc_regiao_venda            varchar(60),
  desc_cidade                  varchar(60),
  limite_credito               numeric(15,2),
  ultima_compra                timestamp(0),
  codigo_agente_ultima_compra  numeric(10),
  nome_agente_ultima_compra    varchar(60),
  dias_ultima_compra           numeric(6),
  status                       varchar(20),
  meu_cliente                  numeric(1))
LANGUAGE plpgsql STABLE
-- The estimates of the many joins are far too high and would make the server
-- compile the query (JIT) for seconds. The hash tables of the "all customers"
-- mode need more than the default work memory.
SET jit = off
SET work_mem = '64MB'
AS $f$
DECLARE
  v_emp     numeric := pkg_velno.get_empresa();
  v_hoje    date := CAST(velno.sysdate() AS date);
  v_domingo date;
  v_reps    numeric[];
  v_cli     numeric[];
BEGIN
  v_domingo := COALESCE(p_data_inicio_semana, v_hoje - CAST(extract(isodow FROM v_hoje) AS integer) + 1) - 1;
  -- the representative(s) of the login user
  SELECT COALESCE(array_agg(r.codigo_representante), CAST('{}' AS numeric[])) INTO v_reps
    FROM velno_rh.funcionario f
    JOIN velno_fin.representante r ON r.id_entidade = f.id_entidade
   WHERE f.username = CAST(session_user AS text);
  IF COALESCE(p_meus_clientes, 0) = 1 THEN
    -- the customers linked to the user's representative (a short list; null
    -- below means every customer)
    v_cli := ARRAY(SELECT DISTINCT cr.codigo_cliente FROM velno_fin.cliente_representante cr
                    WHERE cr.codigo_representante = ANY (v_reps) AND cr.data_exclusao IS NULL);
  END IF;
  -- One statement, values bound, planned for them on every call: with $1 null
  -- the conditions on $1 drop out and each table is read once, in a single
  -- pass, and joined by hash; with a list only those customers are kept.
  RETURN QUERY EXECUTE $q$
  WITH
  -- active links: "mine" and a default agent
  vinc AS (
    SELECT cr.codigo_cliente,
           max(CASE WHEN cr.codigo_representante = ANY ($7) THEN 1 ELSE 0 END) AS meu,
           min(cr.codigo_representante) FILTER (WHERE cr.codigo_representante = ANY ($7)) AS rep_meu,
           min(cr.codigo_representante) AS rep
      FROM velno_fin.cliente_representante cr
     WHERE cr.data_exclusao IS NULL
       AND ($1 IS NULL OR cr.codigo_cliente = ANY ($1))
     GROUP BY cr.codigo_cliente
  ),
  -- open schedules of the company, per customer: the oldest overdue one (b_)
  -- and the next one from "desde" on (a_); g 3 = open, dated in between
  agenda AS (
    SELECT y.codigo_cliente,
           max(y.id_agenda_callcenter) FILTER (WHERE y.g = 1) AS b_id,
           max(y.data_agenda) FILTER (WHERE y.g = 1) AS b_data,
           max(y.id_agente_vendas) FILTER (WHERE y.g = 1) AS b_agente,
           max(y.nome_contato) FILTER (WHERE y.g = 1) AS b_contato,
           max(y.telefone) FILTER (WHERE y.g = 1) AS b_telefone,
           max(y.id_agenda_callcenter) FILTER (WHERE y.g = 2) AS a_id,
           max(y.data_agenda) FILTER (WHERE y.g = 2) AS a_data,
           max(y.id_agente_vendas) FILTER (WHERE y.g = 2) AS a_agente,
           max(y.nome_contato) FILTER (WHERE y.g = 2) AS a_contato,
           max(y.telefone) FILTER (WHERE y.g = 2) AS a_telefone
      FROM (SELECT DISTINCT ON (o.codigo_cliente, o.g) o.*
              FROM (SELECT a.codigo_cliente, a.id_agenda_callcenter, a.data_agenda,
                           a.id_agente_vendas, a.nome_contato, a.telefone,
                           CASE WHEN a.data_agenda < $3 THEN 1 WHEN a.data_agenda >= $5 THEN 2 ELSE 3 END AS g
                      FROM velno_crm.agenda_callcenter a
                     WHERE a.codigo_empresa = $2
                       AND ($1 IS NULL OR a.codigo_cliente = ANY ($1))
                       AND NOT EXISTS (SELECT 1 FROM velno_crm.atendimento_callcenter t
                                        WHERE t.id_agenda_callcenter = a.id_agenda_callcenter)) o
             ORDER BY o.codigo_cliente, o.g, o.data_agenda, o.id_agenda_callcenter) y
     GROUP BY y.codigo_cliente
  ),
  -- today's last attendance and today's last order (not cancelled)
  atend_hoje AS (
    SELECT DISTINCT ON (t.codigo_cliente) t.codigo_cliente, t.id_atendimento_callcenter,
           t.inicio_atendimento, t.id_agenda_callcenter, t.id_agente_vendas, t.nome_contato, t.telefone
      FROM velno_crm.atendimento_callcenter t
     WHERE t.codigo_empresa = $2
       AND t.inicio_atendimento >= $3 AND t.inicio_atendimento < $3 + 1
     ORDER BY t.codigo_cliente, t.inicio_atendimento DESC, t.id_atendimento_callcenter DESC
  ),
  pedido_hoje AS (
    SELECT DISTINCT ON (p.codigo_cliente) p.codigo_cliente, p.codigo_representante,
           COALESCE(p.data_criacao, p.data_emissao) AS momento
      FROM velno_ven.pedido p
     WHERE p.codigo_empresa = $2
       AND p.data_emissao >= $3 AND p.data_emissao < $3 + 1
       AND p.situacao <> 'C'
     ORDER BY p.codigo_cliente, p.data_criacao DESC NULLS LAST, p.sequencial_pedido DESC
  ),
  -- orders earlier in the displayed week (before today)
  pedido_semana AS (
    SELECT DISTINCT p.codigo_cliente
      FROM velno_ven.pedido p
     WHERE p.codigo_empresa = $2
       AND p.data_emissao >= $4 AND p.data_emissao < $3
       AND p.situacao <> 'C'
  ),
  -- last purchase (order not cancelled) in the company, read in index order
  ultima AS (
    SELECT DISTINCT ON (p.codigo_cliente) p.codigo_cliente, p.data_emissao, p.codigo_representante
      FROM velno_ven.pedido p
     WHERE p.codigo_empresa = $2
       AND p.situacao <> 'C'
       AND ($1 IS NULL OR p.codigo_cliente = ANY ($1))
     ORDER BY p.codigo_cliente, p.data_emissao DESC, p.sequencial_pedido DESC
  ),
  -- the events above side by side, one row per customer that has any
  evento AS (
    SELECT COALESCE(ag.codigo_cliente, ah.codigo_cliente, ph.codigo_cliente, ps.codigo_cliente) AS codigo_cliente,
           (ag.codigo_cliente IS NOT NULL OR ah.codigo_cliente IS NOT NULL
            OR ph.codigo_cliente IS NOT NULL) AS conta,
           ah.codigo_cliente IS NOT NULL AS atendeu,
           ah.inicio_atendimento AS ah_inicio, ah.id_agenda_callcenter AS ah_agenda,
           ah.id_agente_vendas AS ah_agente, ah.nome_contato AS ah_contato, ah.telefone AS ah_telefone,
           ph.codigo_cliente IS NOT NULL AS vendeu, ph.codigo_representante AS ph_agente, ph.momento AS ph_momento,
           ag.b_id, ag.b_data, ag.b_agente, ag.b_contato, ag.b_telefone,
           ag.a_id, ag.a_data, ag.a_agente, ag.a_contato, ag.a_telefone,
           ps.codigo_cliente IS NOT NULL AS vendeu_semana
      FROM agenda ag
      FULL JOIN atend_hoje ah ON ah.codigo_cliente = ag.codigo_cliente
      FULL JOIN pedido_hoje ph ON ph.codigo_cliente = COALESCE(ag.codigo_cliente, ah.codigo_cliente)
      FULL JOIN pedido_semana ps ON ps.codigo_cliente = COALESCE(ag.codigo_cliente, ah.codigo_cliente, ph.codigo_cliente)
  ),
  -- the customers shown, with their type (OFFSET 0: the type is worked out
  -- once per row, not again in every expression that uses it)
  tipado AS (
    SELECT c.codigo_cliente AS cod, c.id_entidade, c.nome_fantazia, c.razao_social, c.cgc, c.cgc_matriz,
           c.fone, c.tipo_pessoa, c.sequencial_regiao_venda, c.codigo_cidade, c.cidade, c.limite_credito,
           c.sequencial_situacao_cliente,
           c.compra_seg_horario, c.compra_ter_horario, c.compra_qua_horario,
           c.compra_qui_horario, c.compra_sex_horario, c.compra_sab_horario,
           v.meu, v.rep_meu, v.rep,
           e.ah_inicio, e.ah_agenda, e.ah_agente, e.ah_contato, e.ah_telefone, e.ph_agente, e.ph_momento,
           e.b_id, e.b_data, e.b_agente, e.b_contato, e.b_telefone,
           e.a_id, e.a_data, e.a_agente, e.a_contato, e.a_telefone,
           x.dia_compra,
           CASE WHEN e.vendeu THEN 'M'
                WHEN e.atendeu THEN 'L'
                WHEN e.b_id IS NOT NULL THEN 'B'
                WHEN e.a_id IS NOT NULL THEN 'A'
                WHEN e.vendeu_semana THEN 'X'
                WHEN x.dia_compra IS NOT NULL THEN 'C'
                ELSE 'N' END AS t
      FROM velno_fin.cliente c
      LEFT JOIN vinc v ON v.codigo_cliente = c.codigo_cliente
      LEFT JOIN evento e ON e.codigo_cliente = c.codigo_cliente
      -- first purchase day of the displayed week still to come (Mon..Sat)
      CROSS JOIN LATERAL (
        SELECT LEAST(CASE WHEN c.compra_seg = 1 AND $4 + 1 >= $5 THEN $4 + 1 END,
                     CASE WHEN c.compra_ter = 1 AND $4 + 2 >= $5 THEN $4 + 2 END,
                     CASE WHEN c.compra_qua = 1 AND $4 + 3 >= $5 THEN $4 + 3 END,
                     CASE WHEN c.compra_qui = 1 AND $4 + 4 >= $5 THEN $4 + 4 END,
                     CASE WHEN c.compra_sex = 1 AND $4 + 5 >= $5 THEN $4 + 5 END,
                     CASE WHEN c.compra_sab = 1 AND $4 + 6 >= $5 THEN $4 + 6 END) AS dia_compra) x
     WHERE ($1 IS NULL AND (v.codigo_cliente IS NOT NULL OR e.conta))
        OR ($1 IS NOT NULL AND v.codigo_cliente IS NOT NULL)
    OFFSET 0
  ),
  linhas AS (
    SELECT y.*,
           CASE y.t WHEN 'M' THEN COALESCE(y.ah_inicio, y.ph_momento)
                    WHEN 'L' THEN y.ah_inicio
                    WHEN 'B' THEN y.b_data
                    WHEN 'A' THEN y.a_data
                    WHEN 'C' THEN y.dia_compra
                                  + COALESCE(CAST(CASE CAST(extract(isodow FROM y.dia_compra) AS integer)
                                                    WHEN 1 THEN y.compra_seg_horario WHEN 2 THEN y.compra_ter_horario
                                                    WHEN 3 THEN y.compra_qua_horario WHEN 4 THEN y.compra_qui_horario
                                                    WHEN 5 THEN y.compra_sex_horario WHEN 6 THEN y.compra_sab_horario END
                                                  AS time), TIME '08:00')
           END AS d_agenda,
           CASE y.t WHEN 'M' THEN COALESCE(y.ah_agente, y.ph_agente)
                    WHEN 'L' THEN y.ah_agente
                    WHEN 'B' THEN y.b_agente
                    WHEN 'A' THEN y.a_agente END AS agente_agenda,
           CASE y.t WHEN 'M' THEN y.ah_agenda WHEN 'L' THEN y.ah_agenda
                    WHEN 'B' THEN y.b_id WHEN 'A' THEN y.a_id END AS agenda_id,
           CASE y.t WHEN 'B' THEN y.b_contato WHEN 'A' THEN y.a_contato
                    WHEN 'M' THEN y.ah_contato WHEN 'L' THEN y.ah_contato END AS contato_evento,
           CASE y.t WHEN 'B' THEN y.b_telefone WHEN 'A' THEN y.a_telefone
                    WHEN 'M' THEN y.ah_telefone WHEN 'L' THEN y.ah_telefone END AS telefone_evento
      FROM tipado y
     WHERE $6 <> 'A' OR y.t <> 'N'
    OFFSET 0
  )
  SELECT CAST(l.t AS char(1)),
         CAST(l.d_agenda AS timestamp(0)),
         CAST(COALESCE(l.d_agenda, l.ah_inicio, $3) AS timestamp(0)),
         CAST(to_char(l.d_agenda, 'HH24:MI') AS varchar(5)),
         CAST(CASE WHEN l.t IN ('M', 'L') THEN l.ah_inicio END AS timestamp(0)),
         CAST(l.agente_agenda AS numeric(10)),
         CAST(ra.nome_fantasia AS varchar(60)),
         CAST(l.agenda_id AS numeric(10)),
         CAST(l.cod AS numeric(10)),
         CAST(l.nome_fantazia AS varchar(60)),
         CAST(l.razao_social AS varchar(60)),
         CAST(COALESCE(l.agente_agenda, l.rep_meu, l.rep) AS numeric(10)),
         CAST(COALESCE(l.contato_evento, en.contato) AS varchar(150)),
         CAST(COALESCE(l.telefone_evento, l.fone, en.fone) AS varchar(20)),
         CAST(l.cgc_matriz AS varchar(18)),
         CAST(l.cgc AS varchar(18)),
         CAST(l.id_entidade AS numeric(10)),
         CAST(l.sequencial_regiao_venda AS numeric(10)),
         CAST(CASE l.tipo_pessoa WHEN 'F' THEN 'Pessoa Física' ELSE 'Pessoa Jurídica' END AS varchar(60)),
         CAST(rv.descricao AS varchar(60)),
         CAST(COALESCE(ci.descricao, l.cidade) AS varchar(60)),
         CAST(l.limite_credito AS numeric(15,2)),
         CAST(u.data_emissao AS timestamp(0)),
         CAST(u.codigo_representante AS numeric(10)),
         CAST(ru.nome_fantasia AS varchar(60)),
         CAST($3 - CAST(u.data_emissao AS date) AS numeric(6)),
         CAST(CASE WHEN COALESCE(s.bloqueia_venda, 0) = 1 THEN 'Bloqueado' ELSE 'Liberado' END AS varchar(20)),
         CAST(COALESCE(l.meu, 0) AS numeric(1))
    FROM linhas l
    LEFT JOIN velno_ven.entidade en ON en.id_entidade = l.id_entidade
    LEFT JOIN velno_fin.representante ra ON ra.codigo_representante = l.agente_agenda
    LEFT JOIN velno_ven.regiao_venda rv ON rv.sequencial_regiao_venda = l.sequencial_regiao_venda
    LEFT JOIN velno_fin.cidade ci ON ci.id_cidade = l.codigo_cidade
    LEFT JOIN velno_fin.situacao_cliente s ON s.sequencial_situacao_cliente = l.sequencial_situacao_cliente
    LEFT JOIN ultima u ON u.codigo_cliente = l.cod
    LEFT JOIN velno_fin.representante ru ON ru.codigo_representante = u.codigo_representante
  $q$
  USING v_cli, v_emp, v_hoje, v_domingo, GREATEST(v_hoje, v_domingo),
        upper(COALESCE(p_tipo_visualizacao, 'T')), v_reps;
END
$f$;

REVOKE ALL ON SCHEMA pkg_agenda_callcenter FROM PUBLIC;
REVOKE ALL ON FUNCTION pkg_agenda_callcenter.ppl_clientes_telemarketing(numeric, text, date) FROM PUBLIC;
GRANT USAGE ON SCHEMA pkg_agenda_callcenter TO velno_user;
GRANT EXECUTE ON FUNCTION pkg_agenda_callcenter.ppl_clientes_telemarketing(numeric, text, date) TO velno_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON velno_crm.tipo_ocorrencia, velno_crm.agenda_callcenter,
  velno_crm.atendimento_callcenter, velno_crm.historico_ocorrencia TO velno_user;
GRANT USAGE, SELECT ON SEQUENCE velno_crm.sq_tipo_ocorrencia, velno_crm.sq_agenda_callcenter,
  velno_crm.sq_atendimento_callcenter, velno_crm.sq_historico_ocorrencia TO velno_user;
