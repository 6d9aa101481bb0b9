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
-- compile the query (JIT) for seconds. The sorts of the "all customers" mode
-- need more than the default work memory.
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
  -- the customers to show
  IF COALESCE(p_meus_clientes, 0) = 1 THEN
    -- linked to the user's representative
    v_cli := ARRAY(SELECT DISTINCT cr.codigo_cliente FROM velno_fin.cliente_representante cr
                    WHERE cr.codigo_representante = ANY (v_reps) AND cr.data_exclusao IS NULL);
  ELSE
    -- linked to any agent, or with an event of the company
    v_cli := ARRAY(SELECT cr.codigo_cliente FROM velno_fin.cliente_representante cr
                    WHERE cr.data_exclusao IS NULL
                   UNION
                   SELECT a.codigo_cliente FROM velno_crm.agenda_callcenter a
                    WHERE a.codigo_empresa = v_emp
                      AND NOT EXISTS (SELECT 1 FROM velno_crm.atendimento_callcenter t
                                       WHERE t.id_agenda_callcenter = a.id_agenda_callcenter)
                   UNION
                   SELECT t.codigo_cliente FROM velno_crm.atendimento_callcenter t
                    WHERE t.codigo_empresa = v_emp
                      AND t.inicio_atendimento >= v_hoje AND t.inicio_atendimento < v_hoje + 1
                   UNION
                   SELECT p.codigo_cliente FROM velno_ven.pedido p
                    WHERE p.codigo_empresa = v_emp
                      AND p.data_emissao >= v_hoje AND p.data_emissao < v_hoje + 1
                      AND p.situacao <> 'C');
  END IF;
  -- One statement text, values bound: planned for the actual list size.
  RETURN QUERY EXECUTE $q$

  WITH par AS (
    SELECT CAST($2 AS numeric) AS emp, CAST($3 AS date) AS hoje, CAST($4 AS date) AS domingo,
           CAST($5 AS date) AS desde, CAST($6 AS text) AS vis
  ),
  alvo AS (
    SELECT x.codigo_cliente FROM unnest(CAST($1 AS numeric[])) AS x(codigo_cliente)   -- no duplicates
  ),
  -- active links of those customers: "mine" and a default agent
  vinc AS (
    SELECT cr.codigo_cliente,
           max(CASE WHEN cr.codigo_representante = ANY (CAST($7 AS numeric[])) THEN 1 ELSE 0 END) AS meu,
           min(cr.codigo_representante) FILTER (WHERE cr.codigo_representante = ANY (CAST($7 AS numeric[]))) AS rep_meu,
           min(cr.codigo_representante) AS rep
      FROM velno_fin.cliente_representante cr
      JOIN alvo ON alvo.codigo_cliente = cr.codigo_cliente
     WHERE cr.data_exclusao IS NULL
     GROUP BY cr.codigo_cliente
  ),
  -- open schedules of the company: the oldest overdue one and the next one
  abertas AS MATERIALIZED (
    SELECT a.id_agenda_callcenter, a.codigo_cliente, a.data_agenda, a.id_agente_vendas,
           a.nome_contato, a.telefone
      FROM velno_crm.agenda_callcenter a
      CROSS JOIN par
      JOIN alvo ON alvo.codigo_cliente = a.codigo_cliente
     WHERE a.codigo_empresa = par.emp
       AND NOT EXISTS (SELECT 1 FROM velno_crm.atendimento_callcenter t
                        WHERE t.id_agenda_callcenter = a.id_agenda_callcenter)
  ),
  atrasada AS (
    SELECT DISTINCT ON (a.codigo_cliente) a.*
      FROM abertas a, par
     WHERE a.data_agenda < par.hoje
     ORDER BY a.codigo_cliente, a.data_agenda, a.id_agenda_callcenter
  ),
  proxima AS (
    SELECT DISTINCT ON (a.codigo_cliente) a.*
      FROM abertas a, par
     WHERE a.data_agenda >= par.desde
     ORDER BY a.codigo_cliente, a.data_agenda, a.id_agenda_callcenter
  ),
  -- today's last attendance and today's last order (not cancelled)
  atend_hoje AS (
    SELECT DISTINCT ON (t.codigo_cliente) t.*
      FROM velno_crm.atendimento_callcenter t, par
     WHERE t.codigo_empresa = par.emp
       AND t.inicio_atendimento >= par.hoje AND t.inicio_atendimento < par.hoje + 1
     ORDER BY t.codigo_cliente, t.inicio_atendimento DESC, t.id_atendimento_callcenter DESC
  ),
  pedido_hoje AS (
    SELECT DISTINCT ON (p.codigo_cliente) p.codigo_cliente, p.codigo_representante, p.data_criacao, p.data_emissao
      FROM velno_ven.pedido p, par
     WHERE p.codigo_empresa = par.emp
       AND p.data_emissao >= par.hoje AND p.data_emissao < par.hoje + 1
       AND p.situacao <> 'C'
     ORDER BY p.codigo_cliente, p.data_criacao DESC NULLS LAST, p.sequencial_pedido DESC
  ),
  -- orders earlier in the displayed week (before today)
  pedido_semana AS (
    SELECT DISTINCT p.codigo_cliente
      FROM velno_ven.pedido p, par
     WHERE p.codigo_empresa = par.emp
       AND p.data_emissao >= par.domingo AND p.data_emissao < par.hoje
       AND p.situacao <> 'C'
  ),
  -- last purchase (order not cancelled) of those customers in the company
  ultima AS (
    SELECT DISTINCT ON (p.codigo_cliente) p.codigo_cliente, p.data_emissao, p.codigo_representante
      FROM velno_ven.pedido p, par
     WHERE p.codigo_empresa = par.emp
       AND p.situacao <> 'C'
       AND p.codigo_cliente IN (SELECT alvo.codigo_cliente FROM alvo)
     ORDER BY p.codigo_cliente, p.data_emissao DESC, p.sequencial_pedido DESC
  ),
  base AS (
    SELECT c.codigo_cliente AS cod, c.id_entidade, c.nome_fantazia, c.razao_social, c.cgc, c.cgc_matriz,
           c.fone, c.tipo_pessoa, c.sequencial_regiao_venda, c.codigo_cidade, c.cidade, c.limite_credito,
           c.sequencial_situacao_cliente,
           c.compra_seg_horario, c.compra_ter_horario, c.compra_qua_horario,
           c.compra_qui_horario, c.compra_sex_horario, c.compra_sab_horario,
           v.meu, v.rep_meu, v.rep,
           ah.id_atendimento_callcenter AS ah_id, ah.inicio_atendimento AS ah_inicio,
           ah.id_agenda_callcenter AS ah_agenda, ah.id_agente_vendas AS ah_agente,
           ah.nome_contato AS ah_contato, ah.telefone AS ah_telefone,
           ph.codigo_cliente IS NOT NULL AS vendeu, ph.codigo_representante AS ph_agente,
           COALESCE(ph.data_criacao, ph.data_emissao) AS ph_momento,
           b.id_agenda_callcenter AS b_id, b.data_agenda AS b_data, b.id_agente_vendas AS b_agente,
           b.nome_contato AS b_contato, b.telefone AS b_telefone,
           a.id_agenda_callcenter AS a_id, a.data_agenda AS a_data, a.id_agente_vendas AS a_agente,
           a.nome_contato AS a_contato, a.telefone AS a_telefone,
           ps.codigo_cliente IS NOT NULL AS vendeu_semana,
           -- first purchase day of the displayed week still to come (Mon..Sat)
           LEAST(CASE WHEN c.compra_seg = 1 AND par.domingo + 1 >= par.desde THEN par.domingo + 1 END,
                 CASE WHEN c.compra_ter = 1 AND par.domingo + 2 >= par.desde THEN par.domingo + 2 END,
                 CASE WHEN c.compra_qua = 1 AND par.domingo + 3 >= par.desde THEN par.domingo + 3 END,
                 CASE WHEN c.compra_qui = 1 AND par.domingo + 4 >= par.desde THEN par.domingo + 4 END,
                 CASE WHEN c.compra_sex = 1 AND par.domingo + 5 >= par.desde THEN par.domingo + 5 END,
                 CASE WHEN c.compra_sab = 1 AND par.domingo + 6 >= par.desde THEN par.domingo + 6 END) AS dia_compra,
           par.hoje, par.vis
      FROM alvo
      JOIN velno_fin.cliente c ON c.codigo_cliente = alvo.codigo_cliente
      CROSS JOIN par
      LEFT JOIN vinc v ON v.codigo_cliente = alvo.codigo_cliente
      LEFT JOIN atend_hoje ah ON ah.codigo_cliente = alvo.codigo_cliente
      LEFT JOIN pedido_hoje ph ON ph.codigo_cliente = alvo.codigo_cliente
      LEFT JOIN atrasada b ON b.codigo_cliente = alvo.codigo_cliente
      LEFT JOIN proxima a ON a.codigo_cliente = alvo.codigo_cliente
      LEFT JOIN pedido_semana ps ON ps.codigo_cliente = alvo.codigo_cliente
  ),
  tipado AS (
    SELECT x.*,
           CASE WHEN x.vendeu THEN 'M'
                WHEN x.ah_id IS NOT NULL THEN 'L'
                WHEN x.b_id IS NOT NULL THEN 'B'
                WHEN x.a_id IS NOT NULL THEN 'A'
                WHEN x.vendeu_semana THEN 'X'
                WHEN x.dia_compra IS NOT NULL THEN 'C'
                ELSE 'N' END AS t
      FROM base x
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
     WHERE y.vis <> 'A' OR y.t <> 'N'
  )
  SELECT CAST(l.t AS char(1)),
         CAST(l.d_agenda AS timestamp(0)),
         CAST(COALESCE(l.d_agenda, l.ah_inicio, l.hoje) AS timestamp(0)),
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
         CAST(l.hoje - CAST(u.data_emissao AS date) AS numeric(6)),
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
