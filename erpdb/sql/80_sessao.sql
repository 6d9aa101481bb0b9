-- The call session's order: the temporary items of a new order (private to
-- the database session), the order and item columns the call window reads
-- and writes, and the stock figure the items show.

-- ---------------------------------------------------------------- products
-- Line (price family) and stock material of a product.
ALTER TABLE velno_mat.produto
  ADD COLUMN IF NOT EXISTS sequencial_linha        numeric(10),
  ADD COLUMN IF NOT EXISTS codigo_material         numeric(10),
  ADD COLUMN IF NOT EXISTS quantidade_embalagem    numeric(15,3),
  ADD COLUMN IF NOT EXISTS forma_expedicao_padrao  varchar(2);

-- ---------------------------------------------------------------- order header
-- Columns the order dataset reads but never writes (the ERP fills them).
ALTER TABLE velno_ven.pedido
  ADD COLUMN IF NOT EXISTS sequencial_cota               numeric(10),
  ADD COLUMN IF NOT EXISTS sequencial_transportadora     numeric(10),
  ADD COLUMN IF NOT EXISTS sequencial_redespacho         numeric(10),
  ADD COLUMN IF NOT EXISTS comissao                      numeric(7,4),
  ADD COLUMN IF NOT EXISTS data_aprovacao                timestamp(0),
  ADD COLUMN IF NOT EXISTS preferencia_faturamento       numeric(2),
  ADD COLUMN IF NOT EXISTS codigo_natureza_operacao      numeric(10),
  ADD COLUMN IF NOT EXISTS codigo_natureza_remessa       numeric(10),
  ADD COLUMN IF NOT EXISTS sequencial_fatura             numeric(10),
  ADD COLUMN IF NOT EXISTS impresso                      numeric(1) DEFAULT 0,
  ADD COLUMN IF NOT EXISTS forma_pedido                  char(1),
  ADD COLUMN IF NOT EXISTS codigo_erro                   numeric(10),
  ADD COLUMN IF NOT EXISTS hora_chegada                  timestamp(0),
  ADD COLUMN IF NOT EXISTS data_agendamento              timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_agendamento           varchar(30),
  ADD COLUMN IF NOT EXISTS motivo_agendamento            varchar(400),
  ADD COLUMN IF NOT EXISTS hora_inicial                  timestamp(0),
  ADD COLUMN IF NOT EXISTS hora_final                    timestamp(0),
  ADD COLUMN IF NOT EXISTS reimprimir_nota               numeric(1) DEFAULT 0,
  ADD COLUMN IF NOT EXISTS data_impressao_nota           timestamp(0),
  ADD COLUMN IF NOT EXISTS motivo_pendencia              varchar(400),
  ADD COLUMN IF NOT EXISTS sequencial_pedido_principal   numeric(10),
  ADD COLUMN IF NOT EXISTS id_movimento_cheque           numeric(10),
  ADD COLUMN IF NOT EXISTS formato_troca                 char(1),
  ADD COLUMN IF NOT EXISTS id_cheque_troca               numeric(10),
  ADD COLUMN IF NOT EXISTS data_vencimento               timestamp(0),
  ADD COLUMN IF NOT EXISTS id_safra_cultura              numeric(10),
  ADD COLUMN IF NOT EXISTS id_propriedade_rural          numeric(10),
  ADD COLUMN IF NOT EXISTS id_tipo_faturamento           numeric(10),
  ADD COLUMN IF NOT EXISTS quantidade_itens              numeric(10),
  ADD COLUMN IF NOT EXISTS entrega_imediata              numeric(1) DEFAULT 0,
  ADD COLUMN IF NOT EXISTS valor_negociado               numeric(15,2),
  ADD COLUMN IF NOT EXISTS codigo_empresa_transferencia  numeric(4),
  ADD COLUMN IF NOT EXISTS percentual_frete              numeric(7,4),
  ADD COLUMN IF NOT EXISTS margem_pedido                 numeric(7,4),
  ADD COLUMN IF NOT EXISTS id_contrato                   numeric(10);

-- ---------------------------------------------------------------- order items
-- What the item grid edits on an order that already exists.
-- TIPO_ACRESCIMO_DESCONTO: 'AP' +%, 'AV' +$, 'DP' -%, 'DV' -$.
-- PRECO_MINIMO is the minimum unit price (a number; the module formats it for
-- display only).
ALTER TABLE velno_ven.item_pedido
  ADD COLUMN IF NOT EXISTS codigo_empresa                 numeric(4),
  ADD COLUMN IF NOT EXISTS codigo_cliente                 numeric(10),
  ADD COLUMN IF NOT EXISTS rotulo                         varchar(30),
  ADD COLUMN IF NOT EXISTS quantidade_original            numeric(15,3),
  ADD COLUMN IF NOT EXISTS quantidade_corte               numeric(15,3),
  ADD COLUMN IF NOT EXISTS valor_unitario_tabela          numeric(15,4),
  ADD COLUMN IF NOT EXISTS unidade_medida_pedido          varchar(5),
  ADD COLUMN IF NOT EXISTS data_ultima_compra             timestamp(0),
  ADD COLUMN IF NOT EXISTS valor_ultima_compra            numeric(15,4),
  ADD COLUMN IF NOT EXISTS forma_expedicao_padrao         varchar(2),
  ADD COLUMN IF NOT EXISTS valor_total                    numeric(15,2),
  ADD COLUMN IF NOT EXISTS sequencial_produto_faturamento numeric(10),
  ADD COLUMN IF NOT EXISTS acrescimo_desconto             numeric(15,4) DEFAULT 0,
  ADD COLUMN IF NOT EXISTS tipo_acrescimo_desconto        varchar(2) DEFAULT 'DV',
  ADD COLUMN IF NOT EXISTS peso_minimo_negociado          numeric(15,3),
  ADD COLUMN IF NOT EXISTS valor_unitario_minimo          numeric(15,4),
  ADD COLUMN IF NOT EXISTS observacao_item                varchar(4000),
  ADD COLUMN IF NOT EXISTS quantidade_item_fator          numeric(15,3),
  ADD COLUMN IF NOT EXISTS preco_minimo                   numeric(15,4),
  ADD COLUMN IF NOT EXISTS id_campanha_fifo               numeric(10);

-- ---------------------------------------------------------------- TEMP_ITEM_PEDIDO
-- Items of an order being taken, until it is saved. The ERP keeps them in a
-- global temporary table; here, as for VELNO.CLAUSULA_IN, every session's rows
-- live in temp_item_pedido_dados marked with the session token, and the view
-- velno_crm.temp_item_pedido shows and changes only the current session's
-- rows. velno_user gets the view only (90_grants.sql).
CREATE TABLE IF NOT EXISTS velno_crm.temp_item_pedido_dados (
  sessao                          text NOT NULL DEFAULT velno.sessao_atual(),
  sequencial_produto              numeric(10) NOT NULL,
  sequencial_item_pedido          numeric(10),
  quantidade                      numeric(15,3),
  valor_unitario                  numeric(15,4),
  tipo_unidade_medida             char(1),
  unidade_medida_pedido           varchar(5),
  data_ultima_compra              timestamp(0),
  valor_ultima_compra             numeric(15,4),
  qtde_ultima_compra              numeric(15,3),
  forma_expedicao_padrao          varchar(2),
  valor_total                     numeric(15,2),
  sequencial_produto_faturamento  numeric(10),
  acrescimo_desconto              numeric(15,4) DEFAULT 0,
  tipo_acrescimo_desconto         varchar(2) DEFAULT 'DV',
  peso_minimo_negociado           numeric(15,3),
  valor_unitario_minimo           numeric(15,4),
  observacao_item                 varchar(4000),
  quantidade_item_fator           numeric(15,3),
  preco_minimo                    numeric(15,4),
  id_campanha_fifo                numeric(10),
  PRIMARY KEY (sessao, sequencial_produto)
);

DROP TRIGGER IF EXISTS temp_item_pedido_limpeza ON velno_crm.temp_item_pedido_dados;
CREATE TRIGGER temp_item_pedido_limpeza BEFORE INSERT ON velno_crm.temp_item_pedido_dados
  FOR EACH STATEMENT EXECUTE FUNCTION velno.tg_limpa_sessoes_encerradas();

CREATE OR REPLACE VIEW velno_crm.temp_item_pedido AS
  SELECT sequencial_produto, sequencial_item_pedido, quantidade, valor_unitario,
         tipo_unidade_medida, unidade_medida_pedido, data_ultima_compra, valor_ultima_compra,
         qtde_ultima_compra, forma_expedicao_padrao, valor_total, sequencial_produto_faturamento,
         acrescimo_desconto, tipo_acrescimo_desconto, peso_minimo_negociado, valor_unitario_minimo,
         observacao_item, quantidade_item_fator, preco_minimo, id_campanha_fifo
    FROM velno_crm.temp_item_pedido_dados
   WHERE sessao = velno.sessao_atual()
  WITH CASCADED CHECK OPTION;

-- ---------------------------------------------------------------- stock available
-- Stock available for sale per company, warehouse and product (units and kg),
-- as the ERP's stock package reports it. DATA_DISPONIVEL null = in stock now;
-- a date = production or a transfer that becomes available on that day.
-- The first four columns keep their order: fixtures insert them by position.
CREATE SEQUENCE IF NOT EXISTS velno_mat.sq_saldo_disponivel;
CREATE TABLE IF NOT EXISTS velno_mat.saldo_disponivel (
  codigo_empresa            numeric(4) NOT NULL,
  sequencial_produto        numeric(10) NOT NULL,
  qtde_disponivel_producao  numeric(15,3) NOT NULL DEFAULT 0,
  peso_disponivel_producao  numeric(15,3) NOT NULL DEFAULT 0,
  codigo_almoxarifado       numeric(10) NOT NULL DEFAULT 1,
  data_disponivel           timestamp(0),
  id_saldo_disponivel       numeric(10) PRIMARY KEY DEFAULT nextval('velno_mat.sq_saldo_disponivel')
);
CREATE INDEX IF NOT EXISTS saldo_disponivel_produto
  ON velno_mat.saldo_disponivel (sequencial_produto, codigo_empresa);
CREATE INDEX IF NOT EXISTS produto_material ON velno_mat.produto (codigo_material);

CREATE SCHEMA IF NOT EXISTS pkg_saldo_estoque;

-- VELNO_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_DISPONIVEL(company, warehouse, material,
-- date): one row per product of the material, with the sum of the company's
-- stock rows in the warehouse (0 or null = every warehouse) that are
-- available on the date (no DATA_DISPONIVEL, or one on or before the date's
-- day; a null date is today). 0 when the product has no such row.
CREATE OR REPLACE FUNCTION pkg_saldo_estoque.ppl_saldo_disponivel(
    p_codigo_empresa numeric, p_almoxarifado numeric, p_codigo_material numeric, p_data timestamp)
RETURNS TABLE (sequencial_produto numeric, qtde_disponivel_producao numeric, peso_disponivel_producao numeric)
LANGUAGE sql STABLE AS $$
  SELECT p.sequencial_produto,
         COALESCE(sum(s.qtde_disponivel_producao), 0),
         COALESCE(sum(s.peso_disponivel_producao), 0)
    FROM velno_mat.produto p
    LEFT JOIN velno_mat.saldo_disponivel s
      ON s.sequencial_produto = p.sequencial_produto
     AND s.codigo_empresa = p_codigo_empresa
     AND (COALESCE(p_almoxarifado, 0) = 0 OR s.codigo_almoxarifado = p_almoxarifado)
     AND (s.data_disponivel IS NULL
          OR CAST(s.data_disponivel AS date) <= CAST(COALESCE(p_data, velno.sysdate()) AS date))
   WHERE p.codigo_material = p_codigo_material
   GROUP BY p.sequencial_produto
$$;

-- PKG_ITEM_PRECO.CALCULA_FATOR lives with the price rules (83_precos.sql): it
-- reads the item prices of a table.
