-- The product price list of a call: what an agent may sell (lines of an
-- agent, blocked materials), the price views per table and per FIFO campaign,
-- and the stock a list shows (pkg_estoque_integrado). README "Product price
-- list" states every rule.

-- ---------------------------------------------------------------- product and item columns
-- TIPO_UNIDADE_EXPEDICAO: how the product is shipped, 'U' by the unit (box,
-- piece) or 'P' by weight; null = by its unit of measure (KG = 'P').
-- PERMITE_CARREGAR_PRODUCAO_DIA 1 = may be loaded from the day's production.
ALTER TABLE velno_mat.produto
  ADD COLUMN IF NOT EXISTS tipo_unidade_expedicao         char(1) CHECK (tipo_unidade_expedicao IN ('U', 'P')),
  ADD COLUMN IF NOT EXISTS permite_carregar_producao_dia  numeric(1) DEFAULT 0;

-- QUANTIDADE_RESGATADA: how much of the item's cut (QUANTIDADE_CORTE) later
-- orders made up for; the rest of the cut is pending.
ALTER TABLE velno_ven.item_pedido
  ADD COLUMN IF NOT EXISTS quantidade_resgatada numeric(15,3);

-- ---------------------------------------------------------------- lines of an agent
-- The product lines an agent sells; the price list shows only products of them.
CREATE TABLE IF NOT EXISTS velno_ven.linha_representante (
  codigo_representante  numeric(10) NOT NULL REFERENCES velno_fin.representante,
  sequencial_linha      numeric(10) NOT NULL REFERENCES velno_ven.linha,
  PRIMARY KEY (codigo_representante, sequencial_linha)
);

-- ---------------------------------------------------------------- material blocks
-- Block history of a stock material: TIPO 'B' blocked, 'D' released. The
-- latest row (DATA, then the highest id) decides; a material without rows is
-- released. A blocked material's products are not sold.
CREATE SEQUENCE IF NOT EXISTS velno_mat.sq_historico_bloqueio_material;
CREATE TABLE IF NOT EXISTS velno_mat.historico_bloqueio_material (
  id_historico_bloqueio_material  numeric(10) PRIMARY KEY
                                  DEFAULT nextval('velno_mat.sq_historico_bloqueio_material'),
  codigo_material                 numeric(10) NOT NULL,
  data                            timestamp(0) NOT NULL,
  tipo                            char(1) NOT NULL CHECK (tipo IN ('B', 'D')),
  motivo                          varchar(200),
  usuario                         varchar(30)
);
CREATE INDEX IF NOT EXISTS historico_bloqueio_material_material
  ON velno_mat.historico_bloqueio_material (codigo_material, data DESC, id_historico_bloqueio_material DESC);

-- ---------------------------------------------------------------- price views
-- VELNO_VEN.V_TABELA_PRECO_VARIACAO: one row per item price of a table (a
-- table of kind 'CO' has one per condition: SEQUENCIAL_CONDICAO_PAGAMENTO),
-- with the table, the product, its line and the quantity bands.
-- The bands are shown as the price function reaches them
-- (pkg_item_preco.faixa): band 1 always; band k > 1 when band k - 1 has an
-- upper limit and band k has an amount. FAIXAk is null for a band that is
-- never reached; the last band reached with no upper limit shows the limit of
-- the band before it, so a list opens it just above that limit. Read that way,
-- "FAIXAk not null" means "band k exists" and the list's captions and band
-- prices agree with the prices an order gets.
CREATE OR REPLACE VIEW velno_ven.v_tabela_preco_variacao AS
SELECT t.codigo_empresa,
       t.sequencial_tabela_preco,
       t.numero_tabela,
       t.descricao AS descricao_tabela_preco,
       t.tipo_preco,
       t.variacao_unidade_vendida,
       i.sequencial_item_preco,
       i.sequencial_condicao_pagamento,
       p.sequencial_produto,
       p.codigo_produto,
       p.descricao AS nome_produto,
       p.codigo_material,
       p.codigo_unidade_medida,
       CAST(COALESCE(p.tipo_unidade_expedicao,
                     CASE WHEN upper(p.codigo_unidade_medida) = 'KG' THEN 'P' ELSE 'U' END) AS char(1))
         AS tipo_unidade_expedicao,
       p.forma_expedicao_padrao,
       COALESCE(p.permite_carregar_producao_dia, 0) AS permite_carregar_producao_dia,
       p.sequencial_linha,
       l.codigo_linha,
       l.descricao_linha,
       i.preco,
       COALESCE(i.desconto_concedido, 0) AS desconto_concedido,
       i.faixa1,
       CAST(CASE WHEN b.r2 THEN COALESCE(i.faixa2, i.faixa1) END AS numeric(15,3)) AS faixa2,
       CAST(CASE WHEN b.r3 THEN COALESCE(i.faixa3, i.faixa2) END AS numeric(15,3)) AS faixa3,
       CAST(CASE WHEN b.r4 THEN COALESCE(i.faixa4, i.faixa3) END AS numeric(15,3)) AS faixa4,
       CAST(CASE WHEN b.r5 THEN COALESCE(i.faixa5, i.faixa4) END AS numeric(15,3)) AS faixa5,
       CAST(CASE WHEN b.r6 THEN COALESCE(i.faixa6, i.faixa5) END AS numeric(15,3)) AS faixa6,
       i.vlr_desconto_faixa,
       CAST(CASE WHEN b.r2 THEN i.vlr_desconto_faixa2 END AS numeric(15,4)) AS vlr_desconto_faixa2,
       CAST(CASE WHEN b.r3 THEN i.vlr_desconto_faixa3 END AS numeric(15,4)) AS vlr_desconto_faixa3,
       CAST(CASE WHEN b.r4 THEN i.vlr_desconto_faixa4 END AS numeric(15,4)) AS vlr_desconto_faixa4,
       CAST(CASE WHEN b.r5 THEN i.vlr_desconto_faixa5 END AS numeric(15,4)) AS vlr_desconto_faixa5,
       CAST(CASE WHEN b.r6 THEN i.vlr_desconto_faixa6 END AS numeric(15,4)) AS vlr_desconto_faixa6
  FROM velno_ven.item_preco i
  JOIN velno_ven.tabela_preco t ON t.sequencial_tabela_preco = i.sequencial_tabela_preco
  JOIN velno_mat.produto p ON p.sequencial_produto = i.sequencial_produto
  LEFT JOIN velno_ven.linha l ON l.sequencial_linha = p.sequencial_linha
  CROSS JOIN LATERAL (
    SELECT i.faixa1 IS NOT NULL AND i.vlr_desconto_faixa2 IS NOT NULL AS r2,
           i.faixa1 IS NOT NULL AND i.vlr_desconto_faixa2 IS NOT NULL
             AND i.faixa2 IS NOT NULL AND i.vlr_desconto_faixa3 IS NOT NULL AS r3,
           i.faixa1 IS NOT NULL AND i.vlr_desconto_faixa2 IS NOT NULL
             AND i.faixa2 IS NOT NULL AND i.vlr_desconto_faixa3 IS NOT NULL
             AND i.faixa3 IS NOT NULL AND i.vlr_desconto_faixa4 IS NOT NULL AS r4,
           i.faixa1 IS NOT NULL AND i.vlr_desconto_faixa2 IS NOT NULL
             AND i.faixa2 IS NOT NULL AND i.vlr_desconto_faixa3 IS NOT NULL
             AND i.faixa3 IS NOT NULL AND i.vlr_desconto_faixa4 IS NOT NULL
             AND i.faixa4 IS NOT NULL AND i.vlr_desconto_faixa5 IS NOT NULL AS r5,
           i.faixa1 IS NOT NULL AND i.vlr_desconto_faixa2 IS NOT NULL
             AND i.faixa2 IS NOT NULL AND i.vlr_desconto_faixa3 IS NOT NULL
             AND i.faixa3 IS NOT NULL AND i.vlr_desconto_faixa4 IS NOT NULL
             AND i.faixa4 IS NOT NULL AND i.vlr_desconto_faixa5 IS NOT NULL
             AND i.faixa5 IS NOT NULL AND i.vlr_desconto_faixa6 IS NOT NULL AS r6) b;

-- VELNO_VEN.V_TABELA_PRECO_VARIACAO_FIFO: the rows of the view above for the
-- products of a FIFO campaign, on every table whose number is the number of a
-- table linked to the campaign (the price function links them the same way).
-- CODIGO_EMPRESA is the campaign's company; PRECO_PROMOCAO the campaign price
-- (PRECO_FIFO); the validity is the campaign's.
CREATE OR REPLACE VIEW velno_ven.v_tabela_preco_variacao_fifo AS
SELECT c.codigo_empresa,
       v.sequencial_tabela_preco, v.numero_tabela, v.descricao_tabela_preco, v.tipo_preco,
       v.variacao_unidade_vendida, v.sequencial_item_preco, v.sequencial_condicao_pagamento,
       v.sequencial_produto, v.codigo_produto, v.nome_produto, v.codigo_material, v.codigo_unidade_medida,
       v.tipo_unidade_expedicao, v.forma_expedicao_padrao, v.permite_carregar_producao_dia,
       v.sequencial_linha, v.codigo_linha, v.descricao_linha, v.preco, v.desconto_concedido,
       v.faixa1, v.faixa2, v.faixa3, v.faixa4, v.faixa5, v.faixa6,
       v.vlr_desconto_faixa, v.vlr_desconto_faixa2, v.vlr_desconto_faixa3, v.vlr_desconto_faixa4,
       v.vlr_desconto_faixa5, v.vlr_desconto_faixa6,
       c.id_campanha_fifo,
       cp.preco_fifo AS preco_promocao,
       c.data_vigencia_inicial,
       c.data_vigencia_final
  FROM velno_ven.campanha_fifo c
  JOIN velno_ven.campanha_fifo_produto cp ON cp.id_campanha_fifo = c.id_campanha_fifo
  JOIN velno_ven.v_tabela_preco_variacao v ON v.sequencial_produto = cp.sequencial_produto
 WHERE EXISTS (SELECT 1
                 FROM velno_ven.campanha_fifo_tabela_preco ct
                 JOIN velno_ven.tabela_preco x ON x.sequencial_tabela_preco = ct.sequencial_tabela_preco
                WHERE ct.id_campanha_fifo = c.id_campanha_fifo
                  AND x.numero_tabela = v.numero_tabela);

-- ---------------------------------------------------------------- integrated stock
CREATE SCHEMA IF NOT EXISTS pkg_estoque_integrado;

-- VELNO_VEN.PKG_ESTOQUE_INTEGRADO.PPL_ESTOQUE_INTEGRADO(company, date, kind,
-- product, warehouse, campaign): the stock a company can sell, one row per
-- product and warehouse, read from the same rows as
-- PKG_SALDO_ESTOQUE.PPL_SALDO_DISPONIVEL (velno_mat.saldo_disponivel).
--   kind 2: what is in stock now plus what becomes available (production,
--           transfers) on or before the date's day (a null date is today);
--           any other kind: what is in stock now only.
--   product, warehouse: 0 or null = every one.
--   campaign above 0: only the products of that FIFO campaign.
-- With kind 2 and every warehouse, a product's sum equals PPL_SALDO_DISPONIVEL
-- on the same day. One set-based statement (an inlined SQL function): callers
-- join it for a whole list.
CREATE OR REPLACE FUNCTION pkg_estoque_integrado.ppl_estoque_integrado(
    p_codigo_empresa numeric, p_data timestamp, p_tipo numeric, p_sequencial_produto numeric,
    p_codigo_almoxarifado numeric, p_id_campanha_fifo numeric)
RETURNS TABLE (sequencial_produto numeric, codigo_almoxarifado numeric, quantidade numeric, peso numeric)
LANGUAGE sql STABLE AS $$
  SELECT s.sequencial_produto, s.codigo_almoxarifado,
         sum(s.qtde_disponivel_producao), sum(s.peso_disponivel_producao)
    FROM velno_mat.saldo_disponivel s
   WHERE s.codigo_empresa = p_codigo_empresa
     AND (COALESCE(p_sequencial_produto, 0) = 0 OR s.sequencial_produto = p_sequencial_produto)
     AND (COALESCE(p_codigo_almoxarifado, 0) = 0 OR s.codigo_almoxarifado = p_codigo_almoxarifado)
     AND (s.data_disponivel IS NULL
          OR (p_tipo = 2
              AND CAST(s.data_disponivel AS date) <= CAST(COALESCE(p_data, velno.sysdate()) AS date)))
     AND (COALESCE(p_id_campanha_fifo, 0) = 0
          OR EXISTS (SELECT 1 FROM velno_ven.campanha_fifo_produto cp
                      WHERE cp.id_campanha_fifo = p_id_campanha_fifo
                        AND cp.sequencial_produto = s.sequencial_produto))
   GROUP BY s.sequencial_produto, s.codigo_almoxarifado
$$;

-- ---------------------------------------------------------------- indexes of the list
-- Pending cuts of a customer's orders; the items of one order.
CREATE INDEX IF NOT EXISTS pedido_cliente_representante
  ON velno_ven.pedido (codigo_cliente, codigo_representante, codigo_empresa);
CREATE INDEX IF NOT EXISTS saldo_disponivel_empresa
  ON velno_mat.saldo_disponivel (codigo_empresa, sequencial_produto);
