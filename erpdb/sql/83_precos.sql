-- Prices: product lines, released prices, promotions, FIFO campaign prices,
-- the quantity bands and item factor (pkg_item_preco), the agreement rule
-- (pkg_condicao_desconto), promotions of an agent (pkg_promocao) and the
-- price function (pkg_tabela_preco.ppl_tabela_preco). The price tables,
-- item prices, condition rules, agreements and campaigns themselves are
-- created in 82_comercial.sql. README "Prices" states every rule.

-- ---------------------------------------------------------------- product lines
-- PRODUTO.SEQUENCIAL_LINHA points here (not enforced: products are older).
CREATE TABLE IF NOT EXISTS velno_ven.linha (
  sequencial_linha  numeric(10) PRIMARY KEY,
  codigo_linha      varchar(10) NOT NULL,
  descricao_linha   varchar(60) NOT NULL
);
INSERT INTO velno_ven.linha (sequencial_linha, codigo_linha, descricao_linha) VALUES
  (1, '01', 'CARNES BOVINAS'),
  (2, '02', 'AVES'),
  (3, '03', 'SUÍNOS E EMBUTIDOS'),
  (4, '04', 'FRIOS E LATICÍNIOS'),
  (5, '05', 'PESCADOS'),
  (6, '06', 'CONGELADOS'),
  (7, '07', 'MERCEARIA E BEBIDAS')
ON CONFLICT (sequencial_linha) DO NOTHING;

-- ---------------------------------------------------------------- released prices
-- A price a supervisor released for one customer and product during a period
-- (days DATA_INICIAL..DATA_FINAL, both included). Optional narrower keys:
-- CODIGO_EMPRESA, SEQUENCIAL_TABELA_PRECO, SEQUENCIAL_ITEM_PEDIDO (only that
-- order item); null = any. PESO_MINIMO_NEGOCIADO: the weight the customer
-- committed to for that price.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_preco_liberado;
CREATE TABLE IF NOT EXISTS velno_ven.preco_liberado (
  id_preco_liberado        numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_preco_liberado'),
  codigo_cliente           numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  sequencial_produto       numeric(10) NOT NULL REFERENCES velno_mat.produto,
  codigo_empresa           numeric(4) REFERENCES velno_fis.empresa,
  sequencial_tabela_preco  numeric(10) REFERENCES velno_ven.tabela_preco,
  sequencial_item_pedido   numeric(10),
  preco                    numeric(15,4) NOT NULL CHECK (preco > 0),
  peso_minimo_negociado    numeric(15,3),
  data_inicial             timestamp(0) NOT NULL,
  data_final               timestamp(0) NOT NULL CHECK (data_final >= data_inicial),
  usuario                  varchar(30),
  data_liberacao           timestamp(0)
);
CREATE INDEX IF NOT EXISTS preco_liberado_cliente_produto
  ON velno_ven.preco_liberado (codigo_cliente, sequencial_produto);

-- ---------------------------------------------------------------- promotions
-- A promotional price of a product in a table during a period (days
-- DATA_INICIAL..DATA_FINAL, both included).
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_promocao;
CREATE TABLE IF NOT EXISTS velno_ven.promocao (
  id_promocao              numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_promocao'),
  sequencial_tabela_preco  numeric(10) NOT NULL REFERENCES velno_ven.tabela_preco,
  sequencial_produto       numeric(10) NOT NULL REFERENCES velno_mat.produto,
  descricao                varchar(60),
  preco_promocional        numeric(15,4) NOT NULL CHECK (preco_promocional > 0),
  data_inicial             timestamp(0) NOT NULL,
  data_final               timestamp(0) NOT NULL CHECK (data_final >= data_inicial)
);
CREATE INDEX IF NOT EXISTS promocao_tabela_produto ON velno_ven.promocao (sequencial_tabela_preco, sequencial_produto);

-- ---------------------------------------------------------------- FIFO campaign prices
-- The products of a FIFO campaign (stock to sell first) and the price below
-- which they may not be sold in it.
CREATE TABLE IF NOT EXISTS velno_ven.campanha_fifo_produto (
  id_campanha_fifo    numeric(10) NOT NULL REFERENCES velno_ven.campanha_fifo,
  sequencial_produto  numeric(10) NOT NULL REFERENCES velno_mat.produto,
  preco_fifo          numeric(15,4) NOT NULL CHECK (preco_fifo > 0),
  PRIMARY KEY (id_campanha_fifo, sequencial_produto)
);

-- ---------------------------------------------------------------- bands and item factor
CREATE SCHEMA IF NOT EXISTS pkg_item_preco;

-- The band of a quantity on an item-price row: k = 1; while k < 6, band k has
-- an upper limit, the quantity is above it and band k + 1 exists, k = k + 1.
-- A quantity equal to a limit stays in that band.
CREATE OR REPLACE FUNCTION pkg_item_preco.faixa(p_item velno_ven.item_preco, p_quantidade numeric)
RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_limite numeric[] := ARRAY[p_item.faixa1, p_item.faixa2, p_item.faixa3, p_item.faixa4, p_item.faixa5,
                              p_item.faixa6];
  v_valor numeric[] := ARRAY[p_item.vlr_desconto_faixa, p_item.vlr_desconto_faixa2, p_item.vlr_desconto_faixa3,
                             p_item.vlr_desconto_faixa4, p_item.vlr_desconto_faixa5, p_item.vlr_desconto_faixa6];
  k integer := 1;
BEGIN
  WHILE k < 6 AND v_limite[k] IS NOT NULL AND COALESCE(p_quantidade, 0) > v_limite[k]
        AND v_valor[k + 1] IS NOT NULL LOOP
    k := k + 1;
  END LOOP;
  RETURN k;
END
$$;

-- The amount band k adds to the row's prices (0 when none).
CREATE OR REPLACE FUNCTION pkg_item_preco.valor_faixa(p_item velno_ven.item_preco, p_faixa integer)
RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT COALESCE((ARRAY[p_item.vlr_desconto_faixa, p_item.vlr_desconto_faixa2, p_item.vlr_desconto_faixa3,
                         p_item.vlr_desconto_faixa4, p_item.vlr_desconto_faixa5, p_item.vlr_desconto_faixa6])[p_faixa], 0)
$$;

-- VELNO_VEN.PKG_ITEM_PRECO.CALCULA_FATOR(price table, product, quantity in
-- units): the quantity that counts for the table's bands, the units divided
-- by the product's QUANTIDADE_FATOR in the table (its row without a condition
-- first; 1 when the table has none), rounded to 3 decimals.
CREATE OR REPLACE FUNCTION pkg_item_preco.calcula_fator(
    p_sequencial_tabela_preco numeric, p_sequencial_produto numeric, p_quantidade numeric)
RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT round(COALESCE(p_quantidade, 0)
               / COALESCE((SELECT NULLIF(ip.quantidade_fator, 0) FROM velno_ven.item_preco ip
                            WHERE ip.sequencial_tabela_preco = p_sequencial_tabela_preco
                              AND ip.sequencial_produto = p_sequencial_produto
                            ORDER BY ip.sequencial_condicao_pagamento NULLS FIRST, ip.sequencial_item_preco
                            LIMIT 1), 1), 3)
$$;

-- ---------------------------------------------------------------- agreements
CREATE SCHEMA IF NOT EXISTS pkg_condicao_desconto;

-- The agreement rule that applies to a sale: rules whose every key is null
-- (any) or equal to the sale's; the customer key also matches a rule written
-- for the head office of the customer's chain with INCLUIR_REDE = 1; a rule's
-- commercial section must equal the sale's (0 = none). Most specific first:
-- the customer's own rule, then its chain's, then rules without customer;
-- then a rule naming the region, the agent, the charge type, the condition,
-- the section, the company, each before one that leaves it empty; then the
-- lowest id. PERCENTUAL is the financial discount when above 0, else the
-- instruction discount; ACRESCIDO its flag (1 = added to the price).
CREATE OR REPLACE FUNCTION pkg_condicao_desconto.acordo_vigente(
    p_codigo_empresa numeric, p_codigo_cliente numeric, p_sequencial_regiao_venda numeric,
    p_codigo_representante numeric, p_id_especie_cobranca numeric, p_sequencial_condicao_pagamento numeric,
    p_id_secao_comercial numeric)
RETURNS TABLE (id_condicao_desconto numeric, percentual numeric, acrescido numeric, acrescido_fifo numeric)
LANGUAGE sql STABLE AS $$
  SELECT cd.id_condicao_desconto,
         CASE WHEN COALESCE(cd.desconto_financeiro, 0) > 0 THEN cd.desconto_financeiro
              ELSE COALESCE(cd.desconto_instrucao, 0) END,
         CASE WHEN COALESCE(cd.desconto_financeiro, 0) > 0 THEN COALESCE(cd.desconto_financeiro_acrescido, 0)
              ELSE COALESCE(cd.desconto_instrucao_acrescido, 0) END,
         COALESCE(cd.desconto_acrescido_fifo, 0)
    FROM velno_ven.condicao_desconto cd
    LEFT JOIN velno_fin.cliente c ON c.codigo_cliente = p_codigo_cliente
   WHERE (cd.codigo_cliente IS NULL
          OR cd.codigo_cliente = p_codigo_cliente
          OR (cd.incluir_rede = 1
              AND EXISTS (SELECT 1 FROM velno_fin.cliente m
                           WHERE m.codigo_cliente = cd.codigo_cliente AND m.cgc = c.cgc_matriz)))
     AND (cd.codigo_empresa IS NULL OR cd.codigo_empresa = p_codigo_empresa)
     AND (cd.sequencial_regiao_venda IS NULL OR cd.sequencial_regiao_venda = p_sequencial_regiao_venda)
     AND (cd.codigo_representante IS NULL OR cd.codigo_representante = p_codigo_representante)
     AND (cd.id_especie_cobranca IS NULL OR cd.id_especie_cobranca = p_id_especie_cobranca)
     AND (cd.sequencial_condicao_pagamento IS NULL
          OR cd.sequencial_condicao_pagamento = p_sequencial_condicao_pagamento)
     AND (cd.id_secao_comercial IS NULL OR cd.id_secao_comercial = COALESCE(p_id_secao_comercial, 0))
   ORDER BY CASE WHEN cd.codigo_cliente = p_codigo_cliente THEN 0
                 WHEN cd.codigo_cliente IS NOT NULL THEN 1 ELSE 2 END,
            cd.sequencial_regiao_venda IS NULL, cd.codigo_representante IS NULL, cd.id_especie_cobranca IS NULL,
            cd.sequencial_condicao_pagamento IS NULL, cd.id_secao_comercial IS NULL, cd.codigo_empresa IS NULL,
            cd.id_condicao_desconto
   LIMIT 1
$$;

-- ---------------------------------------------------------------- promotions
CREATE SCHEMA IF NOT EXISTS pkg_promocao;

-- The promotion of a product in a table on a day: of those in force, the
-- lowest price (then the latest end).
CREATE OR REPLACE FUNCTION pkg_promocao.promocao_vigente(
    p_sequencial_tabela_preco numeric, p_sequencial_produto numeric, p_data date)
RETURNS TABLE (preco_promocional numeric, data_final timestamp(0))
LANGUAGE sql STABLE AS $$
  SELECT pr.preco_promocional, pr.data_final
    FROM velno_ven.promocao pr
   WHERE pr.sequencial_tabela_preco = p_sequencial_tabela_preco
     AND pr.sequencial_produto = p_sequencial_produto
     AND p_data BETWEEN CAST(pr.data_inicial AS date) AND CAST(pr.data_final AS date)
   ORDER BY pr.preco_promocional, pr.data_final DESC, pr.id_promocao
   LIMIT 1
$$;

-- VELNO_VEN.PKG_PROMOCAO.PPL_PROMOCAO_REPRESENTANTE(agent, date): the
-- promotion in force on the date of every product of the agent's tables.
CREATE OR REPLACE FUNCTION pkg_promocao.ppl_promocao_representante(p_codigo_representante numeric, p_data timestamp)
RETURNS TABLE (sequencial_tabela_preco numeric, sequencial_produto numeric, preco_promocional numeric,
               data_final timestamp(0))
LANGUAGE sql STABLE AS $$
  SELECT x.sequencial_tabela_preco, x.sequencial_produto, v.preco_promocional, v.data_final
    FROM (SELECT DISTINCT pr.sequencial_tabela_preco, pr.sequencial_produto
            FROM velno_ven.promocao pr
            JOIN velno_ven.tabela_preco_representante tr
              ON tr.sequencial_tabela_preco = pr.sequencial_tabela_preco
             AND tr.codigo_representante = p_codigo_representante) x
    CROSS JOIN LATERAL pkg_promocao.promocao_vigente(x.sequencial_tabela_preco, x.sequencial_produto,
                                                     CAST(COALESCE(p_data, velno.sysdate()) AS date)) v
$$;

-- ---------------------------------------------------------------- price function
CREATE SCHEMA IF NOT EXISTS pkg_tabela_preco;

-- A price of an item-price row after the condition rule and the granted
-- discount: x plus ACRESCIMO (a percentage when TIPO_REGRA is 'P' or null,
-- rounded to PRECISAO decimals, else an amount), then less DESCONTO_CONCEDIDO
-- percent, rounded to 4 decimals. Null stays null.
CREATE OR REPLACE FUNCTION pkg_tabela_preco.ajusta(
    p_valor numeric, p_tipo_regra char, p_acrescimo numeric, p_precisao numeric, p_desconto numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT round(CASE WHEN p_acrescimo IS NULL THEN p_valor
                    WHEN COALESCE(p_tipo_regra, 'P') = 'P'
                      THEN round(p_valor * (100 + p_acrescimo) / 100, CAST(COALESCE(p_precisao, 4) AS integer))
                    ELSE p_valor + p_acrescimo END
               * (100 - COALESCE(p_desconto, 0)) / 100, 4)
$$;

-- The prices of a product in one table, before the customer's terms:
-- the item-price row (for the condition first, then the one without), the
-- band of the quantity (QUANTIDADE when above 0, else the units the weight
-- makes, counted by CALCULA_FATOR; bands only on tables that vary with the
-- quantity), the condition rule of a 'CA' table (the product's line first,
-- then the rule without line; none while a FIFO campaign is chosen) and the
-- granted discount. PRECO_MINIMO_TABELA is the floor of band 1, PRECO_MINIMO
-- the floor of the quantity's band. Absent values are 0.
CREATE OR REPLACE FUNCTION pkg_tabela_preco.precos_item(
    p_seq_tabela_preco numeric, p_seq_produto numeric, p_seq_condicao_pagamento numeric,
    p_sequencial_linha numeric, p_quantidade numeric, p_peso numeric, p_com_campanha boolean)
RETURNS TABLE (encontrado boolean, faixa integer, preco_tabela numeric, preco_minimo numeric,
               preco_minimo_tabela numeric, preco_maximo numeric, peso_minimo_negociado numeric)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
  t velno_ven.tabela_preco%ROWTYPE;
  i velno_ven.item_preco%ROWTYPE;
  pr velno_mat.produto%ROWTYPE;
  r velno_ven.tabela_preco_condicao%ROWTYPE;
  v_qtd numeric := 0;
  v_faixa integer := 1;
BEGIN
  SELECT * INTO i FROM velno_ven.item_preco ip
   WHERE ip.sequencial_tabela_preco = p_seq_tabela_preco
     AND ip.sequencial_produto = p_seq_produto
     AND (ip.sequencial_condicao_pagamento = p_seq_condicao_pagamento OR ip.sequencial_condicao_pagamento IS NULL)
   ORDER BY ip.sequencial_condicao_pagamento NULLS LAST, ip.sequencial_item_preco
   LIMIT 1;
  IF NOT FOUND THEN
    RETURN QUERY SELECT false, 1, CAST(0 AS numeric), CAST(0 AS numeric), CAST(0 AS numeric), CAST(0 AS numeric),
                        CAST(0 AS numeric);
    RETURN;
  END IF;
  SELECT * INTO t FROM velno_ven.tabela_preco tp WHERE tp.sequencial_tabela_preco = p_seq_tabela_preco;
  SELECT * INTO pr FROM velno_mat.produto p WHERE p.sequencial_produto = p_seq_produto;

  IF COALESCE(t.variacao_unidade_vendida, 0) = 1 THEN
    v_qtd := CASE WHEN COALESCE(p_quantidade, 0) > 0 THEN p_quantidade
                  WHEN COALESCE(p_peso, 0) > 0
                    THEN COALESCE(pkg_item_preco.calcula_fator(p_seq_tabela_preco, p_seq_produto,
                                                               p_peso / NULLIF(pr.peso_liquido, 0)), 0)
                  ELSE 0 END;
    v_faixa := pkg_item_preco.faixa(i, v_qtd);
  END IF;

  IF t.tipo_preco = 'CA' AND NOT p_com_campanha THEN
    SELECT * INTO r FROM velno_ven.tabela_preco_condicao tc
     WHERE tc.sequencial_tabela_preco = p_seq_tabela_preco
       AND tc.sequencial_condicao_pagamento = p_seq_condicao_pagamento
       AND (tc.sequencial_linha = COALESCE(NULLIF(p_sequencial_linha, 0), pr.sequencial_linha)
            OR tc.sequencial_linha IS NULL)
     ORDER BY tc.sequencial_linha NULLS LAST
     LIMIT 1;
  END IF;

  RETURN QUERY SELECT
    true, v_faixa,
    pkg_tabela_preco.ajusta(i.preco + pkg_item_preco.valor_faixa(i, v_faixa), r.tipo_regra, r.acrescimo,
                            r.precisao, i.desconto_concedido),
    COALESCE(pkg_tabela_preco.ajusta(i.preco_minimo + pkg_item_preco.valor_faixa(i, v_faixa), r.tipo_regra,
                                     r.acrescimo, r.precisao, i.desconto_concedido), 0),
    COALESCE(pkg_tabela_preco.ajusta(i.preco_minimo + pkg_item_preco.valor_faixa(i, 1), r.tipo_regra,
                                     r.acrescimo, r.precisao, i.desconto_concedido), 0),
    COALESCE(pkg_tabela_preco.ajusta(i.preco_maximo, r.tipo_regra, r.acrescimo, r.precisao, 0), 0),
    COALESCE(i.peso_minimo_negociado, 0);
END
$$;

-- The released price of a customer's product on a day: rows in force whose
-- optional keys (company, table, order item) are null or the sale's; the one
-- naming the order item first, then the table, then the company, then the
-- latest start, then the highest id.
CREATE OR REPLACE FUNCTION pkg_tabela_preco.preco_liberado(
    p_codigo_cliente numeric, p_seq_produto numeric, p_codigo_empresa numeric, p_seq_tabela_preco numeric,
    p_sequencial_item_pedido numeric, p_data date)
RETURNS TABLE (preco numeric, peso_minimo_negociado numeric)
LANGUAGE sql STABLE AS $$
  SELECT l.preco, l.peso_minimo_negociado
    FROM velno_ven.preco_liberado l
   WHERE l.codigo_cliente = p_codigo_cliente
     AND l.sequencial_produto = p_seq_produto
     AND (l.codigo_empresa IS NULL OR l.codigo_empresa = p_codigo_empresa)
     AND (l.sequencial_tabela_preco IS NULL OR l.sequencial_tabela_preco = p_seq_tabela_preco)
     AND (l.sequencial_item_pedido IS NULL OR l.sequencial_item_pedido = NULLIF(p_sequencial_item_pedido, 0))
     AND p_data BETWEEN CAST(l.data_inicial AS date) AND CAST(l.data_final AS date)
   ORDER BY l.sequencial_item_pedido IS NULL, l.sequencial_tabela_preco IS NULL, l.codigo_empresa IS NULL,
            l.data_inicial DESC, l.id_preco_liberado DESC
   LIMIT 1
$$;

-- The FIFO price of a product in a campaign on a day: the campaign must be of
-- the company, in force that day (DATA_VIGENCIA_INICIAL..FINAL as days), linked
-- to the agent and to a table of the same number as the sale's table, and
-- list the product. Null otherwise.
CREATE OR REPLACE FUNCTION pkg_tabela_preco.preco_fifo(
    p_id_campanha_fifo numeric, p_codigo_empresa numeric, p_codigo_representante numeric,
    p_seq_tabela_preco numeric, p_seq_produto numeric, p_data date)
RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT cp.preco_fifo
    FROM velno_ven.campanha_fifo c
    JOIN velno_ven.campanha_fifo_produto cp
      ON cp.id_campanha_fifo = c.id_campanha_fifo AND cp.sequencial_produto = p_seq_produto
   WHERE c.id_campanha_fifo = p_id_campanha_fifo
     AND c.codigo_empresa = p_codigo_empresa
     AND p_data BETWEEN CAST(c.data_vigencia_inicial AS date) AND CAST(c.data_vigencia_final AS date)
     AND EXISTS (SELECT 1 FROM velno_ven.campanha_fifo_representante cr
                  WHERE cr.id_campanha_fifo = c.id_campanha_fifo
                    AND cr.codigo_representante = p_codigo_representante)
     AND EXISTS (SELECT 1 FROM velno_ven.campanha_fifo_tabela_preco ct
                   JOIN velno_ven.tabela_preco x ON x.sequencial_tabela_preco = ct.sequencial_tabela_preco
                   JOIN velno_ven.tabela_preco t ON t.sequencial_tabela_preco = p_seq_tabela_preco
                  WHERE ct.id_campanha_fifo = c.id_campanha_fifo AND x.numero_tabela = t.numero_tabela)
$$;

-- VELNO_VEN.PKG_TABELA_PRECO.PPL_TABELA_PRECO: one row with the prices of a
-- product in a table for an order's terms. Every argument counts:
--   table, product, condition, line, weight and expected quantity: the table
--     prices (precos_item);
--   company, customer, table, order item and date: the released price;
--   company, customer, region, agent, charge type, condition and section:
--     the agreement;
--   campaign, company, agent, table and date: the FIFO price;
--   table, product and date: the promotion.
-- A null date is today. README "Prices" states each column's rule.
CREATE OR REPLACE FUNCTION pkg_tabela_preco.ppl_tabela_preco(
  p_seq_tabela_preco numeric, p_seq_produto numeric, p_codigo_empresa numeric,
  p_codigo_cliente numeric, p_seq_condicao_pagamento numeric, p_data timestamp,
  p_sequencial_linha numeric, p_sequencial_regiao_venda numeric, p_codigo_representante numeric,
  p_seq_especie_cobranca numeric, p_id_secao_comercial numeric, p_peso numeric,
  p_quantidade_prevista numeric, p_sequencial_item_pedido numeric, p_id_campanha_fifo numeric)
RETURNS TABLE (
  sequencial_tabela_preco  numeric(10),
  sequencial_produto       numeric(10),
  venda_liberada           numeric(1),
  preco_tabela             numeric(15,4),
  preco_minimo             numeric(15,4),
  preco_minimo_tabela      numeric(15,4),
  preco_maximo             numeric(15,4),
  preco_liberado           numeric(15,4),
  preco_acordo             numeric(15,4),
  preco_promocao           numeric(15,4),
  preco_fifo               numeric(15,4),
  peso_minimo_negociado    numeric(15,3),
  tabela_preco_base        numeric(10),
  sequencial_produto_base  numeric(10),
  numero_tabela_base       numeric(10),
  preco_base               numeric(15,4))
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
  v_data date := CAST(COALESCE(p_data, velno.sysdate()) AS date);
  v_campanha boolean := COALESCE(p_id_campanha_fifo, 0) <> 0;
  t velno_ven.tabela_preco%ROWTYPE;
  b velno_ven.tabela_preco%ROWTYPE;
  v_aberta boolean := false;
  p record;
  l record;
  a record;
  v_fifo numeric;
  v_base_acordo numeric;
  v_acresce boolean;
  v_no_base boolean := false;
  v_preco_base numeric := 0;
BEGIN
  SELECT * INTO t FROM velno_ven.tabela_preco tp WHERE tp.sequencial_tabela_preco = p_seq_tabela_preco;
  IF FOUND THEN
    v_aberta := t.cancelado = 0
                AND COALESCE((SELECT o.situacao FROM velno_ven.ocorrencia_tabela_preco o
                               WHERE o.sequencial_tabela_preco = t.sequencial_tabela_preco
                               ORDER BY o.data DESC, o.id_ocorrencia_tabela_preco DESC LIMIT 1), 'L') = 'L';
  END IF;

  SELECT * INTO p FROM pkg_tabela_preco.precos_item(p_seq_tabela_preco, p_seq_produto, p_seq_condicao_pagamento,
                                                    p_sequencial_linha, p_quantidade_prevista, p_peso, v_campanha);
  SELECT * INTO l FROM pkg_tabela_preco.preco_liberado(p_codigo_cliente, p_seq_produto, p_codigo_empresa,
                                                       p_seq_tabela_preco, p_sequencial_item_pedido, v_data);
  v_fifo := CASE WHEN v_campanha
                 THEN pkg_tabela_preco.preco_fifo(p_id_campanha_fifo, p_codigo_empresa, p_codigo_representante,
                                                  p_seq_tabela_preco, p_seq_produto, v_data) END;

  -- The agreement adjusts the FIFO price while one applies, else the table price.
  SELECT * INTO a FROM pkg_condicao_desconto.acordo_vigente(p_codigo_empresa, p_codigo_cliente,
                                                            p_sequencial_regiao_venda, p_codigo_representante,
                                                            p_seq_especie_cobranca, p_seq_condicao_pagamento,
                                                            p_id_secao_comercial);
  IF v_fifo IS NOT NULL THEN
    v_base_acordo := v_fifo;
    v_acresce := a.acrescido_fifo = 1;
  ELSE
    v_base_acordo := CASE WHEN p.encontrado THEN p.preco_tabela END;
    v_acresce := a.acrescido = 1;
  END IF;

  IF t.sequencial_tabela_preco_base IS NOT NULL THEN
    SELECT * INTO b FROM velno_ven.tabela_preco tp WHERE tp.sequencial_tabela_preco = t.sequencial_tabela_preco_base;
    SELECT x.encontrado, x.preco_tabela INTO v_no_base, v_preco_base
      FROM pkg_tabela_preco.precos_item(b.sequencial_tabela_preco, p_seq_produto, p_seq_condicao_pagamento,
                                        p_sequencial_linha, p_quantidade_prevista, p_peso, v_campanha) x;
  END IF;

  RETURN QUERY SELECT
    CAST(p_seq_tabela_preco AS numeric(10)),
    CAST(p_seq_produto AS numeric(10)),
    CAST(CASE WHEN v_aberta AND p.encontrado THEN 1 ELSE 0 END AS numeric(1)),
    CAST(p.preco_tabela AS numeric(15,4)),
    CAST(p.preco_minimo AS numeric(15,4)),
    CAST(p.preco_minimo_tabela AS numeric(15,4)),
    CAST(p.preco_maximo AS numeric(15,4)),
    CAST(COALESCE(l.preco, 0) AS numeric(15,4)),
    CAST(CASE WHEN a.id_condicao_desconto IS NULL OR v_base_acordo IS NULL THEN 0
              WHEN v_acresce THEN round(v_base_acordo * (100 + a.percentual) / 100, 4)
              ELSE round(v_base_acordo * (100 - a.percentual) / 100, 4) END AS numeric(15,4)),
    CAST(COALESCE((SELECT v.preco_promocional
                     FROM pkg_promocao.promocao_vigente(p_seq_tabela_preco, p_seq_produto, v_data) v), 0)
         AS numeric(15,4)),
    CAST(COALESCE(v_fifo, 0) AS numeric(15,4)),
    CAST(CASE WHEN l.preco IS NOT NULL AND l.peso_minimo_negociado IS NOT NULL THEN l.peso_minimo_negociado
              ELSE p.peso_minimo_negociado END AS numeric(15,3)),
    CAST(COALESCE(b.sequencial_tabela_preco, 0) AS numeric(10)),
    CAST(CASE WHEN b.sequencial_tabela_preco IS NULL THEN 0
              WHEN v_no_base THEN p_seq_produto END AS numeric(10)),
    CAST(COALESCE(b.numero_tabela, 0) AS numeric(10)),
    CAST(CASE WHEN v_no_base THEN v_preco_base ELSE 0 END AS numeric(15,4));
END
$$;
