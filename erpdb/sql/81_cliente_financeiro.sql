-- Customer, financial, credit, history and graph data read by the call
-- session: invoices, return reports, post-dated cheques, load lists, lots,
-- the credit-analysis suppliers and the ERP routines that sum a customer's
-- position. The routines are stand-ins: simple, deterministic rules that give
-- the module plausible figures; only their arguments and results matter here.

-- ---------------------------------------------------------------- invoices
-- SITUACAO 'N' normal, 'C' cancelled. NUMERO_NOTA is the printed number.
CREATE SEQUENCE IF NOT EXISTS velno_mat.sq_nota_saida;
CREATE TABLE IF NOT EXISTS velno_mat.nota_saida (
  sequencial_nota_saida  numeric(10) PRIMARY KEY DEFAULT nextval('velno_mat.sq_nota_saida'),
  codigo_empresa         numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  numero_nota            numeric(10) NOT NULL,
  serie                  varchar(5) DEFAULT '1',
  sequencial_pedido      numeric(10) REFERENCES velno_ven.pedido,
  codigo_cliente         numeric(10) REFERENCES velno_fin.cliente,
  data_emissao           timestamp(0) NOT NULL,
  data_saida             timestamp(0),
  situacao               char(1) NOT NULL DEFAULT 'N' CHECK (situacao IN ('N', 'C')),
  valor_total            numeric(15,2)
);
CREATE INDEX IF NOT EXISTS nota_saida_pedido ON velno_mat.nota_saida (sequencial_pedido);

-- ---------------------------------------------------------------- load lists and lots
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_romaneio;
CREATE TABLE IF NOT EXISTS velno_ven.romaneio (
  sequencial_romaneio  numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_romaneio'),
  data                 timestamp(0),
  numero_lacre         varchar(30)          -- seal of the loaded truck; null until sealed
);

-- A row per lot picked for an order item: the item is being expedited.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_item_pedido_lote;
CREATE TABLE IF NOT EXISTS velno_ven.item_pedido_lote (
  id_item_pedido_lote     numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_item_pedido_lote'),
  sequencial_item_pedido  numeric(10) NOT NULL REFERENCES velno_ven.item_pedido,
  lote                    varchar(30),
  quantidade              numeric(15,3)
);
CREATE INDEX IF NOT EXISTS item_pedido_lote_item ON velno_ven.item_pedido_lote (sequencial_item_pedido);

-- ---------------------------------------------------------------- return reports
CREATE TABLE IF NOT EXISTS velno_ven.motivo_devolucao_venda (
  id_motivo_devolucao_venda  numeric(10) PRIMARY KEY,
  descricao                  varchar(60) NOT NULL
);
INSERT INTO velno_ven.motivo_devolucao_venda (id_motivo_devolucao_venda, descricao)
VALUES (1, 'PRODUTO AVARIADO'), (2, 'PRODUTO VENCIDO'), (3, 'PEDIDO EM DUPLICIDADE'),
       (4, 'CLIENTE AUSENTE NA ENTREGA')
ON CONFLICT (id_motivo_devolucao_venda) DO NOTHING;

-- A report names either the order (its invoices are the order's) or, for a
-- return without an order, the invoice itself.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_boletim_ocorrencia_dev;
CREATE TABLE IF NOT EXISTS velno_ven.boletim_ocorrencia_dev (
  id_boletim_ocorrencia_dev  numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_boletim_ocorrencia_dev'),
  data                       timestamp(0) NOT NULL,
  codigo_cliente             numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  sequencial_pedido          numeric(10) REFERENCES velno_ven.pedido,
  sequencial_nota_saida      numeric(10) REFERENCES velno_mat.nota_saida,
  id_motivo_devolucao_venda  numeric(10) REFERENCES velno_ven.motivo_devolucao_venda,
  observacao                 varchar(4000)
);
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_boletim_ocorrencia_dev_item;
CREATE TABLE IF NOT EXISTS velno_ven.boletim_ocorrencia_dev_item (
  id_boletim_ocorrencia_dev_item  numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_boletim_ocorrencia_dev_item'),
  id_boletim_ocorrencia_dev       numeric(10) NOT NULL REFERENCES velno_ven.boletim_ocorrencia_dev,
  sequencial_produto              numeric(10) REFERENCES velno_mat.produto,
  peso                            numeric(15,3)
);

-- ---------------------------------------------------------------- settlements
CREATE TABLE IF NOT EXISTS velno_fin.tipo_baixa (
  id_tipo_baixa  numeric(10) PRIMARY KEY,
  descricao      varchar(60) NOT NULL
);
INSERT INTO velno_fin.tipo_baixa (id_tipo_baixa, descricao)
VALUES (1, 'PAGAMENTO EM BANCO'), (2, 'PAGAMENTO EM CARTEIRA'), (3, 'DEVOLUÇÃO'), (4, 'ABATIMENTO')
ON CONFLICT (id_tipo_baixa) DO NOTHING;

ALTER TABLE velno_fin.titulo_receber
  ADD COLUMN IF NOT EXISTS id_tipo_baixa numeric(10) REFERENCES velno_fin.tipo_baixa;
CREATE INDEX IF NOT EXISTS titulo_receber_cliente ON velno_fin.titulo_receber (codigo_cliente);

-- ---------------------------------------------------------------- post-dated cheques
CREATE TABLE IF NOT EXISTS velno_fin.motivo_devolucao (
  id_motivo_devolucao  numeric(10) PRIMARY KEY,
  codigo               varchar(5),
  descricao            varchar(60) NOT NULL
);
INSERT INTO velno_fin.motivo_devolucao (id_motivo_devolucao, codigo, descricao)
VALUES (11, '11', 'CHEQUE SEM FUNDOS - 1ª APRESENTAÇÃO'), (12, '12', 'CHEQUE SEM FUNDOS - 2ª APRESENTAÇÃO'),
       (21, '21', 'CHEQUE SUSTADO OU REVOGADO')
ON CONFLICT (id_motivo_devolucao) DO NOTHING;

CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_cheque_pre;
CREATE TABLE IF NOT EXISTS velno_fin.cheque_pre (
  sequencial_cheque_pre  numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_cheque_pre'),
  codigo_empresa         numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  codigo_cliente         numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  codigo_representante   numeric(10) REFERENCES velno_fin.representante,
  sequencial_pedido      numeric(10) REFERENCES velno_ven.pedido,   -- the order it paid, if any
  numero_cheque          numeric(10) NOT NULL,
  banco                  varchar(5),
  data                   timestamp(0) NOT NULL,                    -- received
  vencimento             timestamp(0) NOT NULL,                    -- good-for date
  valor                  numeric(15,2) NOT NULL,
  data_baixa             timestamp(0),
  valor_baixado          numeric(15,2),
  id_tipo_baixa          numeric(10) REFERENCES velno_fin.tipo_baixa
);
CREATE INDEX IF NOT EXISTS cheque_pre_cliente ON velno_fin.cheque_pre (codigo_cliente);

-- Bank movements of a cheque: TIPO 1 deposit, 2 return (bounced), 3 re-deposit.
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_movimento_cheque_pre;
CREATE TABLE IF NOT EXISTS velno_fin.movimento_cheque_pre (
  id_movimento_cheque_pre  numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_movimento_cheque_pre'),
  sequencial_cheque_pre    numeric(10) NOT NULL REFERENCES velno_fin.cheque_pre,
  tipo                     numeric(2) NOT NULL,
  data                     timestamp(0) NOT NULL,
  id_motivo_devolucao      numeric(10) REFERENCES velno_fin.motivo_devolucao
);
CREATE INDEX IF NOT EXISTS movimento_cheque_pre_cheque ON velno_fin.movimento_cheque_pre (sequencial_cheque_pre);

-- ---------------------------------------------------------------- credit analysis by a supplier
CREATE TABLE IF NOT EXISTS velno_fin.tipo_analise_credito (
  id_tipo_analise_credito  numeric(10) PRIMARY KEY,
  descricao                varchar(60) NOT NULL,
  supplier_logotipo        bytea
);
-- FORMA_ANALISE_CREDITO 2: the credit is analysed by the supplier named here.
ALTER TABLE velno_fin.cliente
  ADD COLUMN IF NOT EXISTS id_tipo_analise_credito numeric(10) REFERENCES velno_fin.tipo_analise_credito;

-- ---------------------------------------------------------------- routines
CREATE SCHEMA IF NOT EXISTS pkg_cliente;
CREATE SCHEMA IF NOT EXISTS pkg_cliente_acumulo_debito;
CREATE SCHEMA IF NOT EXISTS pkg_titulo_receber;
CREATE SCHEMA IF NOT EXISTS pkg_cheque_pre;
CREATE SCHEMA IF NOT EXISTS pkg_financeiro;

-- Late charge of the stand-in: 1 % a month, pro rata per day after the due date.
CREATE OR REPLACE FUNCTION pkg_financeiro.valor_com_juros(p_valor numeric, p_vencimento timestamp, p_data timestamp)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT round(p_valor * (1 + 0.01 * GREATEST(CAST(date_trunc('day', p_data) AS date)
                                              - CAST(date_trunc('day', p_vencimento) AS date), 0) / 30.0), 2)
$$;

-- A due date on a Saturday or Sunday moves to the next Monday.
CREATE OR REPLACE FUNCTION pkg_financeiro.vencimento_prorrogado(p_empresa numeric, p_data timestamp)
RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT CAST(date_trunc('day', p_data)
              + CASE extract(isodow FROM p_data) WHEN 6 THEN 2 WHEN 7 THEN 1 ELSE 0 END * interval '1 day'
              AS timestamp(0))
$$;

CREATE OR REPLACE FUNCTION pkg_titulo_receber.valor_aberto(p_titulo numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN t.data_baixa IS NOT NULL THEN 0
              ELSE t.valor - COALESCE(t.valor_recebido, 0) END
    FROM velno_fin.titulo_receber t WHERE t.sequencial_titulo_receber = p_titulo
$$;

CREATE OR REPLACE FUNCTION pkg_titulo_receber.valor_atualizado(p_titulo numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT pkg_financeiro.valor_com_juros(pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber),
                                        t.data_vencimento, velno.sysdate())
    FROM velno_fin.titulo_receber t WHERE t.sequencial_titulo_receber = p_titulo
$$;

CREATE OR REPLACE FUNCTION pkg_cheque_pre.valor_aberto(p_cheque numeric, p_data timestamp)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN c.data_baixa IS NOT NULL AND c.data_baixa <= p_data THEN 0
              ELSE c.valor - COALESCE(c.valor_baixado, 0) END
    FROM velno_fin.cheque_pre c WHERE c.sequencial_cheque_pre = p_cheque
$$;

CREATE OR REPLACE FUNCTION pkg_cheque_pre.valor_atualizado(p_cheque numeric, p_data timestamp)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT pkg_financeiro.valor_com_juros(pkg_cheque_pre.valor_aberto(c.sequencial_cheque_pre, p_data),
                                        c.vencimento, p_data)
    FROM velno_fin.cheque_pre c WHERE c.sequencial_cheque_pre = p_cheque
$$;

-- The customers whose debt and limit are shared with p_cliente: every store
-- of its chain, unless the store ignores the head office's limit.
CREATE OR REPLACE FUNCTION pkg_cliente.clientes_grupo_credito(p_cliente numeric)
RETURNS SETOF numeric LANGUAGE sql STABLE AS $$
  SELECT o.codigo_cliente
    FROM velno_fin.cliente c
    JOIN velno_fin.cliente o
      ON o.codigo_cliente = c.codigo_cliente
      OR (c.cgc_matriz IS NOT NULL AND COALESCE(c.ignorar_limite_credito_matriz, 0) = 0
          AND o.cgc_matriz = c.cgc_matriz AND COALESCE(o.ignorar_limite_credito_matriz, 0) = 0)
   WHERE c.codigo_cliente = p_cliente
$$;

-- The head office's limit for a store of a chain (unless it ignores it), the
-- customer's own limit otherwise.
CREATE OR REPLACE FUNCTION pkg_cliente.limite_credito(p_cliente numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE(CASE WHEN c.cgc_matriz IS NOT NULL AND COALESCE(c.ignorar_limite_credito_matriz, 0) = 0
                       THEN (SELECT m.limite_credito FROM velno_fin.cliente m
                              WHERE m.cgc = c.cgc_matriz ORDER BY m.codigo_cliente LIMIT 1) END,
                  c.limite_credito, 0)
    FROM velno_fin.cliente c WHERE c.codigo_cliente = p_cliente
$$;

-- Open titles plus open cheques of the customer's credit group.
CREATE OR REPLACE FUNCTION pkg_cliente.valor_debito(p_cliente numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE((SELECT sum(pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber))
                     FROM velno_fin.titulo_receber t
                    WHERE t.codigo_cliente IN (SELECT pkg_cliente.clientes_grupo_credito(p_cliente))), 0)
       + COALESCE((SELECT sum(pkg_cheque_pre.valor_aberto(c.sequencial_cheque_pre, velno.sysdate()))
                     FROM velno_fin.cheque_pre c
                    WHERE c.codigo_cliente IN (SELECT pkg_cliente.clientes_grupo_credito(p_cliente))), 0)
$$;

-- Value of the customer's orders still to be invoiced (pending or approved)
-- in the company, leaving out p_pedido (the order being saved).
CREATE OR REPLACE FUNCTION pkg_cliente.pedidos_pendentes(p_cliente numeric, p_empresa numeric,
                                                         p_pedido numeric DEFAULT 0)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE(sum(p.valor_total), 0)
    FROM velno_ven.pedido p
   WHERE p.codigo_cliente = p_cliente
     AND p.codigo_empresa = p_empresa
     AND p.situacao IN ('E', 'A')
     AND p.sequencial_pedido <> COALESCE(p_pedido, 0)
$$;

-- The name the company shows for its customers (PARAMETROS.TIPO_NOME_CLIENTE).
CREATE OR REPLACE FUNCTION pkg_cliente.retorna_nome_cliente(p_cliente numeric, p_empresa numeric)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT CAST(CASE WHEN (SELECT pr.tipo_nome_cliente FROM velno_ven.parametros pr
                          WHERE pr.codigo_empresa = p_empresa) = 'R'
                   THEN c.razao_social
                   ELSE COALESCE(c.nome_fantazia, c.razao_social) END AS varchar)
    FROM velno_fin.cliente c WHERE c.codigo_cliente = p_cliente
$$;

-- Average days between due date and settlement over settled titles and
-- cheques ('A': all of them); early payments count 0.
CREATE OR REPLACE FUNCTION pkg_cliente.media_dias_atraso(p_cliente numeric, p_tipo varchar)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE(round(avg(GREATEST(CAST(date_trunc('day', x.baixa) AS date)
                                     - CAST(date_trunc('day', x.vencimento) AS date), 0)), 2), 0)
    FROM (SELECT t.data_baixa AS baixa, t.data_vencimento AS vencimento
            FROM velno_fin.titulo_receber t
           WHERE t.codigo_cliente = p_cliente AND t.data_baixa IS NOT NULL
          UNION ALL
          SELECT c.data_baixa, c.vencimento
            FROM velno_fin.cheque_pre c
           WHERE c.codigo_cliente = p_cliente AND c.data_baixa IS NOT NULL) x
$$;

-- Open debt of the customer by due date: overdue (before today), due in the
-- next 30 days (today included) and due later.
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.debito_entre(p_cliente numeric, p_de integer, p_ate integer)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE(sum(x.aberto), 0)
    FROM (SELECT pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber) AS aberto,
                 t.data_vencimento AS vencimento
            FROM velno_fin.titulo_receber t WHERE t.codigo_cliente = p_cliente
          UNION ALL
          SELECT pkg_cheque_pre.valor_aberto(c.sequencial_cheque_pre, velno.sysdate()), c.vencimento
            FROM velno_fin.cheque_pre c WHERE c.codigo_cliente = p_cliente) x
   WHERE CAST(date_trunc('day', x.vencimento) AS date) - CAST(date_trunc('day', velno.sysdate()) AS date)
         BETWEEN p_de AND p_ate
$$;
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.valor_debito_vencido(p_cliente numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT pkg_cliente_acumulo_debito.debito_entre(p_cliente, -100000, -1) $$;
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.valor_debito_vincendo(p_cliente numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT pkg_cliente_acumulo_debito.debito_entre(p_cliente, 0, 30) $$;
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.valor_debito_a_vencer(p_cliente numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT pkg_cliente_acumulo_debito.debito_entre(p_cliente, 31, 100000) $$;

-- Last purchase: the customer's latest invoice that was not cancelled.
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.valor_ultima_compra(p_cliente numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE((SELECT n.valor_total FROM velno_mat.nota_saida n
                    WHERE n.codigo_cliente = p_cliente AND n.situacao <> 'C'
                    ORDER BY n.data_emissao DESC, n.sequencial_nota_saida DESC LIMIT 1), 0)
$$;
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.data_ultima_compra(p_cliente numeric)
RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
  SELECT max(n.data_emissao) FROM velno_mat.nota_saida n
   WHERE n.codigo_cliente = p_cliente AND n.situacao <> 'C'
$$;

-- Highest debt the customer ever carried: for each title issue date, the
-- titles issued by then and not yet settled; the latest date wins a tie.
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.acumulos(p_cliente numeric)
RETURNS TABLE (data timestamp(0), valor numeric) LANGUAGE sql STABLE AS $$
  SELECT d.data_emissao,
         (SELECT sum(t.valor) FROM velno_fin.titulo_receber t
           WHERE t.codigo_cliente = p_cliente AND t.data_emissao <= d.data_emissao
             AND (t.data_baixa IS NULL OR t.data_baixa > d.data_emissao))
    FROM (SELECT DISTINCT data_emissao FROM velno_fin.titulo_receber
           WHERE codigo_cliente = p_cliente AND data_emissao IS NOT NULL) d
$$;
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.valor_maior_acumulo(p_cliente numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE((SELECT a.valor FROM pkg_cliente_acumulo_debito.acumulos(p_cliente) a
                    ORDER BY a.valor DESC NULLS LAST, a.data DESC LIMIT 1), 0)
$$;
CREATE OR REPLACE FUNCTION pkg_cliente_acumulo_debito.data_maior_acumulo(p_cliente numeric)
RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
  SELECT a.data FROM pkg_cliente_acumulo_debito.acumulos(p_cliente) a
   ORDER BY a.valor DESC NULLS LAST, a.data DESC LIMIT 1
$$;

-- Invoice numbers of an order that were not cancelled, "123, 124".
CREATE OR REPLACE FUNCTION velno_ven.notas_pedido(p_pedido numeric)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT CAST(string_agg(CAST(n.numero_nota AS text), ', ' ORDER BY n.numero_nota) AS varchar)
    FROM velno_mat.nota_saida n
   WHERE n.sequencial_pedido = p_pedido AND n.situacao <> 'C'
$$;

-- The (highest) invoice of the order a cheque paid; null when none.
CREATE OR REPLACE FUNCTION velno_ven.nota_saida_cheque(p_cheque numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT max(n.numero_nota)
    FROM velno_fin.cheque_pre c
    JOIN velno_mat.nota_saida n ON n.sequencial_pedido = c.sequencial_pedido AND n.situacao <> 'C'
   WHERE c.sequencial_cheque_pre = p_cheque
$$;
