-- The order query ("Detalhe Pedido"): who may see an order (sales teams and
-- their members, a user's sales regions), the re-delivery control of an
-- order, return notes, currency indices, ports, free-zone discounts per ICMS
-- group, the commercial sections a customer works with; and the routines the
-- query reads: the due dates of a payment condition's titles and the
-- discounts the commercial conditions grant.
-- Tables that an earlier file created are left as they are.

-- ---------------------------------------------------------------- visibility
-- A sales team and its members (USERNAME is the login, as session_user spells it).
CREATE TABLE IF NOT EXISTS velno_ven.equipe_venda (
  id_equipe_venda      numeric(10) PRIMARY KEY,
  codigo_equipe_venda  numeric(10) NOT NULL,
  descricao            varchar(60) NOT NULL
);
CREATE TABLE IF NOT EXISTS velno_ven.equipe_venda_usuario (
  id_equipe_venda  numeric(10) NOT NULL REFERENCES velno_ven.equipe_venda,
  username         varchar(30) NOT NULL,
  PRIMARY KEY (id_equipe_venda, username)
);
-- The sales regions whose orders a user sees when FUNCIONARIO.VISUALIZAR_PEDIDOS = 0.
CREATE TABLE IF NOT EXISTS velno_fin.regiao_usuario (
  sequencial_regiao_venda  numeric(10) NOT NULL,
  username                 varchar(30) NOT NULL,
  PRIMARY KEY (sequencial_regiao_venda, username)
);

-- ---------------------------------------------------------------- delivery
-- One row per re-delivery of an order: the occurrence bulletin that sent it
-- back, the load list that carries it again, who recorded it and when.
CREATE TABLE IF NOT EXISTS velno_ven.controle_pedido_entregas (
  sequencial_pedido              numeric(10) NOT NULL REFERENCES velno_ven.pedido,
  id_boletim_ocorrencia_dev      numeric(10) NOT NULL,
  sequencial_romaneio_reentrega  numeric(10),
  usuario                        varchar(30),
  data                           timestamp(0),
  PRIMARY KEY (sequencial_pedido, id_boletim_ocorrencia_dev)
);
-- Incoming invoices (only what a return note shows).
CREATE TABLE IF NOT EXISTS velno_mat.nota_entrada (
  sequencial_nota_entrada  numeric(10) PRIMARY KEY,
  numero                   numeric(10) NOT NULL,
  serie                    varchar(5)
);
CREATE TABLE IF NOT EXISTS velno_ven.porto (
  sequencial_porto  numeric(10) PRIMARY KEY,
  descricao         varchar(60) NOT NULL
);

-- ---------------------------------------------------------------- commercial
-- Currency indices (price tables in a foreign currency point at one through
-- TABELA_PRECO.ID_INDICE).
CREATE TABLE IF NOT EXISTS velno_fin.indice (
  codigo_indice  numeric(10) PRIMARY KEY,
  descricao      varchar(60) NOT NULL
);
-- Free-zone (SUFRAMA) discount of an order category towards a region of states.
CREATE TABLE IF NOT EXISTS velno_ven.item_grupo_icms (
  sequencial_categoria_pedido  numeric(10) NOT NULL,
  destino                      numeric(4) NOT NULL,
  desconto_suframa             numeric(7,4) NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS velno_ven.secao_comercial_cliente (
  codigo_cliente      numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  id_secao_comercial  numeric(10) NOT NULL,
  PRIMARY KEY (codigo_cliente, id_secao_comercial)
);

-- VENCIMENTO_TITULOS: the due dates of the titles an order delivered on
-- p_data would have under the condition, 'DD/MM/YYYY' joined by ' - ' in the
-- order of the installments; empty for a condition without installments.
CREATE OR REPLACE FUNCTION pkg_pedido.vencimento_titulos(p_data timestamp, p_condicao numeric, p_empresa numeric)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT coalesce(string_agg(to_char(CAST(p_data AS date) + CAST(pc.dias AS integer), 'DD/MM/YYYY'), ' - '
                             ORDER BY pc.dias, pc.sequencial_parcela_condicao), '')
    FROM velno_ven.parcela_condicao pc
   WHERE pc.sequencial_condicao_pagamento = p_condicao
$$;

-- The discounts the commercial conditions grant an order, each 0 in the
-- stand-in (its agreements price the items instead of discounting the
-- order); the query shows a discount field by the representative's
-- rights and the free-zone registration.
CREATE OR REPLACE FUNCTION pkg_condicao_desconto.desconto_promocional(
  p_empresa numeric, p_representante numeric, p_cliente numeric, p_especie numeric, p_condicao numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT CAST(0 AS numeric) $$;
CREATE OR REPLACE FUNCTION pkg_condicao_desconto.desconto_especial(
  p_empresa numeric, p_representante numeric, p_cliente numeric, p_especie numeric, p_condicao numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT CAST(0 AS numeric) $$;
CREATE OR REPLACE FUNCTION pkg_condicao_desconto.desconto_financeiro(
  p_empresa numeric, p_representante numeric, p_cliente numeric, p_especie numeric, p_condicao numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT CAST(0 AS numeric) $$;
