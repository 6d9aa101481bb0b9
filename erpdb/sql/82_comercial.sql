-- Commercial terms of an order: price tables and their links, occurrences and
-- item prices; payment conditions per customer situation; charge-type links
-- and the charge-type rule (pkg_especie_cobranca); order categories and their
-- links; commercial agreements (CONDICAO_DESCONTO); FIFO campaigns; delivery
-- places (pkg_cliente.retorna_local_entrega); commission types. The price
-- function and the tables only it reads are in 83_precos.sql.
-- Tables that an earlier file created get only new columns here.

-- ---------------------------------------------------------------- price tables
-- TIPO_PRECO: 'UN' one price per product for every condition, 'CA' the
-- conditions linked in TABELA_PRECO_CONDICAO, 'CO' one price per condition in
-- ITEM_PRECO. TIPO_QTDE_NEGOCIADA 'P' per-order negotiation, 'I' per item;
-- VARIACAO_UNIDADE_VENDIDA 1 = prices vary with the quantity sold.
-- NUMERO_TABELA is the number the users know; the same number may exist in
-- several companies (decentralised tables). CANCELADO 1 = no longer offered.
-- SEQUENCIAL_TABELA_PRECO_BASE: the table whose prices are the reference below
-- which this table's minimum applies (null = no base table).
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_tabela_preco;
CREATE TABLE IF NOT EXISTS velno_ven.tabela_preco (
  sequencial_tabela_preco       numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_tabela_preco'),
  codigo_empresa                numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  numero_tabela                 numeric(10) NOT NULL,
  descricao                     varchar(60) NOT NULL,
  tipo_preco                    char(2) NOT NULL DEFAULT 'UN' CHECK (tipo_preco IN ('UN', 'CA', 'CO')),
  variacao_unidade_vendida      numeric(1) DEFAULT 0,
  tipo_qtde_negociada           char(1) DEFAULT 'I',
  cancelado                     numeric(1) NOT NULL DEFAULT 0,
  id_indice                     numeric(10),           -- currency index (foreign-currency tables)
  sequencial_tabela_preco_base  numeric(10) REFERENCES velno_ven.tabela_preco
                                CHECK (sequencial_tabela_preco_base <> sequencial_tabela_preco)
);
CREATE INDEX IF NOT EXISTS tabela_preco_numero ON velno_ven.tabela_preco (numero_tabela, codigo_empresa);

-- Tables an agent may sell with.
CREATE TABLE IF NOT EXISTS velno_ven.tabela_preco_representante (
  sequencial_tabela_preco  numeric(10) NOT NULL REFERENCES velno_ven.tabela_preco,
  codigo_representante     numeric(10) NOT NULL REFERENCES velno_fin.representante,
  PRIMARY KEY (codigo_representante, sequencial_tabela_preco)
);

-- A customer's own tables; when it has any, the agent's tables are not offered.
CREATE TABLE IF NOT EXISTS velno_fin.cliente_tabela_preco (
  codigo_cliente           numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  sequencial_tabela_preco  numeric(10) NOT NULL REFERENCES velno_ven.tabela_preco,
  padrao                   numeric(1) DEFAULT 0,
  PRIMARY KEY (codigo_cliente, sequencial_tabela_preco)
);

-- Release history of a table: the latest row (by DATA) tells the table's
-- situation, 'L' released, 'B' blocked; a table without rows counts as 'L'.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_ocorrencia_tabela_preco;
CREATE TABLE IF NOT EXISTS velno_ven.ocorrencia_tabela_preco (
  id_ocorrencia_tabela_preco  numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_ocorrencia_tabela_preco'),
  sequencial_tabela_preco     numeric(10) NOT NULL REFERENCES velno_ven.tabela_preco,
  data                        timestamp(0) NOT NULL,
  situacao                    char(1) NOT NULL CHECK (situacao IN ('L', 'B')),
  usuario                     varchar(30),
  observacao                  varchar(500)
);
CREATE INDEX IF NOT EXISTS ocorrencia_tabela_preco_tabela
  ON velno_ven.ocorrencia_tabela_preco (sequencial_tabela_preco, data DESC);

-- Conditions usable with a table of kind 'CA', and the price rule of each:
-- ACRESCIMO added to the table price, a percentage when TIPO_REGRA is 'P' or
-- null (rounded to PRECISAO decimals, 4 when null), else an amount; null = no
-- change. SEQUENCIAL_LINHA null = the rule of the lines without their own.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_tabela_preco_condicao;
CREATE TABLE IF NOT EXISTS velno_ven.tabela_preco_condicao (
  id_tabela_preco_condicao       numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_tabela_preco_condicao'),
  sequencial_tabela_preco        numeric(10) NOT NULL REFERENCES velno_ven.tabela_preco,
  sequencial_condicao_pagamento  numeric(10) NOT NULL REFERENCES velno_ven.condicao_pagamento,
  sequencial_linha               numeric(10),
  tipo_regra                     char(1),
  acrescimo                      numeric(15,4),
  precisao                       numeric(1)
);
CREATE UNIQUE INDEX IF NOT EXISTS tabela_preco_condicao_regra
  ON velno_ven.tabela_preco_condicao (sequencial_tabela_preco, sequencial_condicao_pagamento,
                                      COALESCE(sequencial_linha, 0));

-- Product prices of a table. SEQUENCIAL_CONDICAO_PAGAMENTO is set on tables of
-- kind 'CO' (one price per condition) and null otherwise. PRECO_MINIMO and
-- PRECO_MAXIMO null = no floor / no ceiling. DESCONTO_CONCEDIDO: percent taken
-- off every price of the row. QUANTIDADE_FATOR: units that count as one item
-- for the quantity bands (null or 0 = 1).
-- Quantity bands (tables with VARIACAO_UNIDADE_VENDIDA = 1): FAIXAk is the
-- upper quantity of band k (null = no upper limit); VLR_DESCONTO_FAIXA (band
-- 1) and VLR_DESCONTO_FAIXA2..6 the amount added to PRECO and PRECO_MINIMO in
-- that band (negative = cheaper). Band 1 always exists; band k > 1 exists when
-- its amount is not null. See pkg_item_preco.faixa for the rule.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_item_preco;
CREATE TABLE IF NOT EXISTS velno_ven.item_preco (
  sequencial_item_preco          numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_item_preco'),
  sequencial_tabela_preco        numeric(10) NOT NULL REFERENCES velno_ven.tabela_preco,
  sequencial_produto             numeric(10) NOT NULL REFERENCES velno_mat.produto,
  sequencial_condicao_pagamento  numeric(10) REFERENCES velno_ven.condicao_pagamento,
  preco                          numeric(15,4) NOT NULL,
  preco_minimo                   numeric(15,4),
  preco_maximo                   numeric(15,4),
  peso_minimo_negociado          numeric(15,3),
  desconto_concedido             numeric(7,4) DEFAULT 0,
  quantidade_fator               numeric(15,3),
  faixa1                         numeric(15,3),
  faixa2                         numeric(15,3),
  faixa3                         numeric(15,3),
  faixa4                         numeric(15,3),
  faixa5                         numeric(15,3),
  faixa6                         numeric(15,3),
  vlr_desconto_faixa             numeric(15,4),
  vlr_desconto_faixa2            numeric(15,4),
  vlr_desconto_faixa3            numeric(15,4),
  vlr_desconto_faixa4            numeric(15,4),
  vlr_desconto_faixa5            numeric(15,4),
  vlr_desconto_faixa6            numeric(15,4)
);
CREATE INDEX IF NOT EXISTS item_preco_tabela_produto
  ON velno_ven.item_preco (sequencial_tabela_preco, sequencial_produto);

-- ---------------------------------------------------------------- conditions per customer situation
-- Conditions a customer in a situation may buy with; CODIGO_EMPRESA null =
-- every company. PRINCIPAL 1 = the situation's main condition.
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_condicao_situacao;
CREATE TABLE IF NOT EXISTS velno_fin.condicao_situacao (
  id_condicao_situacao           numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_condicao_situacao'),
  sequencial_situacao_cliente    numeric(10) NOT NULL REFERENCES velno_fin.situacao_cliente,
  sequencial_condicao_pagamento  numeric(10) NOT NULL REFERENCES velno_ven.condicao_pagamento,
  codigo_empresa                 numeric(4) REFERENCES velno_fis.empresa,
  principal                      numeric(1) NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS condicao_situacao_situacao
  ON velno_fin.condicao_situacao (sequencial_situacao_cliente);

-- ---------------------------------------------------------------- charge-type links
-- A customer's own charge types; PADRAO 1 = the one proposed first.
CREATE TABLE IF NOT EXISTS velno_fin.especie_cobranca_cliente (
  codigo_cliente       numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  id_especie_cobranca  numeric(10) NOT NULL REFERENCES velno_fin.especie_cobranca,
  padrao               numeric(1) DEFAULT 0,
  PRIMARY KEY (codigo_cliente, id_especie_cobranca)
);

-- An agent's charge types, offered to customers without types of their own;
-- PEDIDO_MINIMO is the smallest order value accepted with that type.
CREATE TABLE IF NOT EXISTS velno_fin.especie_cobranca_repres (
  codigo_representante  numeric(10) NOT NULL REFERENCES velno_fin.representante,
  id_especie_cobranca   numeric(10) NOT NULL REFERENCES velno_fin.especie_cobranca,
  pedido_minimo         numeric(15,2) DEFAULT 0,
  PRIMARY KEY (codigo_representante, id_especie_cobranca)
);

-- Conditions a charge type is restricted to. A charge type without rows here
-- goes with every condition.
CREATE TABLE IF NOT EXISTS velno_fin.especie_cobranca_condicao (
  id_especie_cobranca            numeric(10) NOT NULL REFERENCES velno_fin.especie_cobranca,
  sequencial_condicao_pagamento  numeric(10) NOT NULL REFERENCES velno_ven.condicao_pagamento,
  PRIMARY KEY (id_especie_cobranca, sequencial_condicao_pagamento)
);

CREATE SCHEMA IF NOT EXISTS pkg_especie_cobranca;

-- 1 when the charge type may be used with the payment condition, else 0: the
-- type must exist, and when it is restricted to some conditions the condition
-- must be one of them. A null condition passes only unrestricted types.
CREATE OR REPLACE FUNCTION pkg_especie_cobranca.especie_cobranca_permitida(
  p_id_especie_cobranca numeric, p_sequencial_condicao_pagamento numeric)
RETURNS numeric
LANGUAGE sql STABLE
AS $$
  SELECT CASE
           WHEN NOT EXISTS (SELECT 1 FROM velno_fin.especie_cobranca e
                             WHERE e.id_especie_cobranca = p_id_especie_cobranca) THEN 0
           WHEN NOT EXISTS (SELECT 1 FROM velno_fin.especie_cobranca_condicao r
                             WHERE r.id_especie_cobranca = p_id_especie_cobranca) THEN 1
           WHEN EXISTS (SELECT 1 FROM velno_fin.especie_cobranca_condicao r
                         WHERE r.id_especie_cobranca = p_id_especie_cobranca
                           AND r.sequencial_condicao_pagamento = p_sequencial_condicao_pagamento) THEN 1
           ELSE 0
         END
$$;

-- ---------------------------------------------------------------- order categories
-- PERMISSAO_EMPRESA 1 = only the companies in CATEGORIA_PEDIDO_EMPRESA.
-- CATEGORIA_DEFAULT 1 = proposed first among equal links. GERAR_NOTA_REMESSA
-- 1 = the order needs a consignment invoice. SUB_OPERACAO 'EXP' = export.
-- TOLERANCIA: percent of credit tolerated above the limit.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_categoria_pedido;
CREATE TABLE IF NOT EXISTS velno_ven.categoria_pedido (
  sequencial_categoria_pedido     numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_categoria_pedido'),
  descricao                       varchar(60) NOT NULL,
  ativa                           numeric(1) NOT NULL DEFAULT 1,
  categoria_default               numeric(1) DEFAULT 0,
  permissao_empresa               numeric(1) NOT NULL DEFAULT 0,
  bloqueio_por_limite             numeric(1) DEFAULT 0,
  necessita_aprovacao             numeric(1) DEFAULT 0,
  sub_operacao                    varchar(5),
  gerar_nota_remessa              numeric(1) DEFAULT 0,
  informar_qtde_aux_mov_estoque   numeric(1) DEFAULT 0,
  tolerancia                      numeric(7,4) DEFAULT 0,
  utiliza_numeracao_nf_reservada  numeric(1) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS velno_ven.categoria_pedido_empresa (
  sequencial_categoria_pedido  numeric(10) NOT NULL REFERENCES velno_ven.categoria_pedido,
  codigo_empresa               numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  PRIMARY KEY (sequencial_categoria_pedido, codigo_empresa)
);

-- Category links of agents and customers. The ERP names the flag of the
-- proposed link DEFAULT, a reserved word: write it quoted, "default".
CREATE TABLE IF NOT EXISTS velno_ven.categoria_pedido_representante (
  sequencial_categoria_pedido  numeric(10) NOT NULL REFERENCES velno_ven.categoria_pedido,
  codigo_representante         numeric(10) NOT NULL REFERENCES velno_fin.representante,
  "default"                    numeric(1) DEFAULT 0,
  PRIMARY KEY (codigo_representante, sequencial_categoria_pedido)
);

CREATE TABLE IF NOT EXISTS velno_ven.categoria_pedido_cliente (
  sequencial_categoria_pedido  numeric(10) NOT NULL REFERENCES velno_ven.categoria_pedido,
  codigo_cliente               numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  "default"                    numeric(1) DEFAULT 0,
  PRIMARY KEY (codigo_cliente, sequencial_categoria_pedido)
);

-- ---------------------------------------------------------------- commercial agreements
-- Discount rules. Each key (company, customer, sales region, agent, charge
-- type, condition, commercial section) null = any. INCLUIR_REDE 1 on a head
-- office's rule extends it to every store of the chain. The financial
-- discount wins when it is above 0, else the instruction discount; the
-- *_ACRESCIDO flags tell whether the discount is added to the price instead
-- of taken off (DESCONTO_ACRESCIDO_FIFO: the same for a FIFO campaign price).
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_condicao_desconto;
CREATE TABLE IF NOT EXISTS velno_ven.condicao_desconto (
  id_condicao_desconto            numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_condicao_desconto'),
  codigo_empresa                  numeric(4) REFERENCES velno_fis.empresa,
  codigo_cliente                  numeric(10) REFERENCES velno_fin.cliente,
  codigo_representante            numeric(10) REFERENCES velno_fin.representante,
  id_especie_cobranca             numeric(10) REFERENCES velno_fin.especie_cobranca,
  sequencial_condicao_pagamento   numeric(10) REFERENCES velno_ven.condicao_pagamento,
  id_secao_comercial              numeric(10),
  incluir_rede                    numeric(1) DEFAULT 0,
  desconto_financeiro             numeric(7,4) DEFAULT 0,
  desconto_financeiro_acrescido   numeric(1) DEFAULT 0,
  desconto_instrucao              numeric(7,4) DEFAULT 0,
  desconto_instrucao_acrescido    numeric(1) DEFAULT 0,
  desconto_acrescido_fifo         numeric(1) DEFAULT 0,
  sequencial_regiao_venda         numeric(10) REFERENCES velno_ven.regiao_venda
);
CREATE INDEX IF NOT EXISTS condicao_desconto_cliente ON velno_ven.condicao_desconto (codigo_cliente);

-- ---------------------------------------------------------------- FIFO campaigns
-- Sales campaigns (first in, first out stock) in force between the two dates,
-- for the agents and price tables linked to them. ID_FAIXA_FIFO orders them.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_campanha_fifo;
CREATE TABLE IF NOT EXISTS velno_ven.campanha_fifo (
  id_campanha_fifo       numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_campanha_fifo'),
  codigo_empresa         numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  descricao              varchar(60) NOT NULL,
  id_faixa_fifo          numeric(10) NOT NULL DEFAULT 1,
  data_vigencia_inicial  timestamp(0) NOT NULL,
  data_vigencia_final    timestamp(0) NOT NULL
);

CREATE TABLE IF NOT EXISTS velno_ven.campanha_fifo_representante (
  id_campanha_fifo      numeric(10) NOT NULL REFERENCES velno_ven.campanha_fifo,
  codigo_representante  numeric(10) NOT NULL REFERENCES velno_fin.representante,
  PRIMARY KEY (id_campanha_fifo, codigo_representante)
);

CREATE TABLE IF NOT EXISTS velno_ven.campanha_fifo_tabela_preco (
  id_campanha_fifo         numeric(10) NOT NULL REFERENCES velno_ven.campanha_fifo,
  sequencial_tabela_preco  numeric(10) NOT NULL REFERENCES velno_ven.tabela_preco,
  PRIMARY KEY (id_campanha_fifo, sequencial_tabela_preco)
);

-- ---------------------------------------------------------------- delivery places
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_local_entrega;
CREATE TABLE IF NOT EXISTS velno_fin.local_entrega (
  sequencial_local_entrega  numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_local_entrega'),
  codigo_cliente            numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  endereco                  varchar(40),
  numero                    varchar(10),
  bairro                    varchar(30),
  cidade                    varchar(30),
  uf                        char(2),
  cep                       varchar(9),
  ponto_referencia          varchar(100)
);
CREATE INDEX IF NOT EXISTS local_entrega_cliente ON velno_fin.local_entrega (codigo_cliente);

CREATE SCHEMA IF NOT EXISTS pkg_cliente;

-- The delivery address as one text: "Endereço: " street, a blank and the
-- number, " Bairro: ", " Cidade: ", " UF: "; each part only when present
-- (a blank column counts as missing), the number only with a street, no blank
-- at either end; null when nothing is left. The module composes the
-- customer's addresses by the same rule (sales/SqlFragments).
-- With a place, that place of the customer (null when the customer has no such
-- place); without one, the customer's main address.
CREATE OR REPLACE FUNCTION pkg_cliente.retorna_local_entrega(
  p_codigo_cliente numeric, p_sequencial_local_entrega numeric)
RETURNS varchar
LANGUAGE sql STABLE
AS $$
  SELECT NULLIF(LTRIM(
           CASE WHEN a.endereco IS NOT NULL
                THEN 'Endereço: ' || a.endereco || CASE WHEN a.numero IS NOT NULL THEN ' ' || a.numero ELSE '' END
                ELSE '' END
        || CASE WHEN a.bairro   IS NOT NULL THEN ' Bairro: ' || a.bairro ELSE '' END
        || CASE WHEN a.cidade   IS NOT NULL THEN ' Cidade: ' || a.cidade ELSE '' END
        || CASE WHEN a.uf       IS NOT NULL THEN ' UF: ' || a.uf ELSE '' END), '')
    FROM (SELECT NULLIF(TRIM(l.endereco), '') AS endereco, NULLIF(TRIM(l.numero), '') AS numero,
                 NULLIF(TRIM(l.bairro), '') AS bairro, NULLIF(TRIM(l.cidade), '') AS cidade,
                 NULLIF(TRIM(l.uf), '') AS uf
            FROM velno_fin.local_entrega l
           WHERE p_sequencial_local_entrega IS NOT NULL
             AND l.codigo_cliente = p_codigo_cliente
             AND l.sequencial_local_entrega = p_sequencial_local_entrega
          UNION ALL
          SELECT NULLIF(TRIM(c.endereco), ''), NULLIF(TRIM(c.numero), ''), NULLIF(TRIM(c.bairro), ''),
                 NULLIF(TRIM(c.cidade), ''), NULLIF(TRIM(c.uf), '')
            FROM velno_fin.cliente c
           WHERE p_sequencial_local_entrega IS NULL
             AND c.codigo_cliente = p_codigo_cliente) a
$$;

-- ---------------------------------------------------------------- commission types
-- COMPOSICAO: 'V' direct sale, 'R' resale (a distributor buying for its own
-- customers; its orders need the multi-customer registration check).
CREATE TABLE IF NOT EXISTS velno_fin.tipo_comissao (
  id_tipo_comissao  numeric(10) PRIMARY KEY,
  descricao         varchar(60) NOT NULL,
  composicao        char(1) NOT NULL DEFAULT 'V'
);
