-- Order items taken in a call: the ERP's call-centre routine that creates an
-- order item (PKG_ATENDIMENTO_CALLCENTER.INCLUIR_ITEM_PEDIDO), the most a
-- product may be ordered in one line (checked on every write of an item's
-- quantity), the average weight of a unit in stock (PKG_ITEM_PEDIDO.PESO_MEDIO)
-- and the warehouses of a company (VELNO_MAT.V_ALMOXARIFADO). README "Order
-- items" states every rule.
--
-- Nothing here commits or opens a transaction: the module writes the
-- temporary item, the order item and the item's id together and decides.
-- The routines are SECURITY INVOKER, so their writes pass the role's write
-- gate like any other statement of the session.

-- ---------------------------------------------------------------- line maximum
-- The most units of the product one order line may carry (null = no limit).
-- A weight item counts its kilograms divided by the net weight (kilograms
-- alone for a product without one).
ALTER TABLE velno_mat.produto
  ADD COLUMN IF NOT EXISTS quantidade_maxima_pedido numeric(15,3)
    CHECK (quantidade_maxima_pedido IS NULL OR quantidade_maxima_pedido > 0);

CREATE SCHEMA IF NOT EXISTS pkg_item_pedido;

-- A number as an agent reads it: decimal comma, no trailing zeros.
CREATE OR REPLACE FUNCTION pkg_item_pedido.numero_texto(p_valor numeric)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT replace(CAST(trim_scale(p_valor) AS text), '.', ',')
$$;

-- The units an item's quantity makes: the quantity of a unit item ('U'),
-- the kilograms over the net weight of a weight item ('P'), rounded to 3
-- decimals; the kilograms themselves when the product has no net weight.
CREATE OR REPLACE FUNCTION pkg_item_pedido.unidades(p_tipo_unidade_medida text, p_quantidade numeric,
                                                    p_peso_liquido numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_tipo_unidade_medida = 'P'
              THEN COALESCE(round(p_quantidade / NULLIF(p_peso_liquido, 0), 3), p_quantidade)
              ELSE p_quantidade END
$$;

-- The ERP's refusal of a quantity: raised when an order item is created or
-- its quantity (or unit) changes and the units exceed the product's line
-- maximum. SQLSTATE VL081; the message is the ERP's ("ORA-20001: ATENÇÃO: A
-- quantidade informada do produto ..."); the detail carries the facts as a
-- JSON object for programs: codigo_produto, sequencial_produto, quantidade
-- (as written), tipo_unidade_medida, unidades and quantidade_maxima, every
-- number as exact decimal text.
CREATE OR REPLACE FUNCTION pkg_item_pedido.tg_quantidade_maxima() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_produto  velno_mat.produto%ROWTYPE;
  v_unidades numeric;
BEGIN
  IF TG_OP = 'UPDATE' AND NEW.quantidade IS NOT DISTINCT FROM OLD.quantidade
     AND NEW.tipo_unidade_medida IS NOT DISTINCT FROM OLD.tipo_unidade_medida
     AND NEW.sequencial_produto = OLD.sequencial_produto THEN
    RETURN NEW;
  END IF;
  SELECT * INTO v_produto FROM velno_mat.produto p WHERE p.sequencial_produto = NEW.sequencial_produto;
  IF v_produto.quantidade_maxima_pedido IS NULL THEN
    RETURN NEW;
  END IF;
  v_unidades := pkg_item_pedido.unidades(NEW.tipo_unidade_medida, NEW.quantidade, v_produto.peso_liquido);
  IF v_unidades > v_produto.quantidade_maxima_pedido THEN
    RAISE EXCEPTION 'ORA-20001: ATENÇÃO: A quantidade informada do produto % - % (% %) é maior que a quantidade máxima permitida por pedido (% unidades).',
        v_produto.codigo_produto, v_produto.descricao, pkg_item_pedido.numero_texto(NEW.quantidade),
        CASE WHEN NEW.tipo_unidade_medida = 'P' THEN 'kg' ELSE 'unidades' END,
        pkg_item_pedido.numero_texto(v_produto.quantidade_maxima_pedido)
      USING ERRCODE = 'VL081',
            DETAIL = json_build_object('codigo_produto', v_produto.codigo_produto,
                                       'sequencial_produto', CAST(v_produto.sequencial_produto AS text),
                                       'quantidade', CAST(trim_scale(NEW.quantidade) AS text),
                                       'tipo_unidade_medida', NEW.tipo_unidade_medida,
                                       'unidades', CAST(trim_scale(v_unidades) AS text),
                                       'quantidade_maxima',
                                       CAST(trim_scale(v_produto.quantidade_maxima_pedido) AS text))::text;
  END IF;
  RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS item_pedido_quantidade_maxima ON velno_ven.item_pedido;
CREATE TRIGGER item_pedido_quantidade_maxima
  BEFORE INSERT OR UPDATE OF quantidade, tipo_unidade_medida, sequencial_produto ON velno_ven.item_pedido
  FOR EACH ROW WHEN (NEW.quantidade IS NOT NULL)
  EXECUTE FUNCTION pkg_item_pedido.tg_quantidade_maxima();

-- ---------------------------------------------------------------- warehouses
-- VELNO_MAT.V_ALMOXARIFADO: the warehouses of each company, those it keeps
-- stock in and its default one.
CREATE OR REPLACE VIEW velno_mat.v_almoxarifado AS
  SELECT s.codigo_empresa, s.codigo_almoxarifado FROM velno_mat.saldo_disponivel s
  UNION
  SELECT p.codigo_empresa, p.almoxarifado_padrao FROM velno_ven.parametros p
   WHERE p.almoxarifado_padrao IS NOT NULL;

-- VELNO_VEN.PKG_ITEM_PEDIDO.PESO_MEDIO(product, company, date, warehouse):
-- the average weight of one unit in stock: the kilograms over the units of
-- the company's stock rows in the warehouse (0 or null = every warehouse)
-- available on the date's day (a null date is today), rounded to 3 decimals;
-- the product's net weight when that stock holds no unit.
CREATE OR REPLACE FUNCTION pkg_item_pedido.peso_medio(
    p_sequencial_produto numeric, p_codigo_empresa numeric, p_data timestamp, p_codigo_almoxarifado numeric)
RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(
           (SELECT round(sum(s.peso_disponivel_producao) / NULLIF(sum(s.qtde_disponivel_producao), 0), 3)
              FROM velno_mat.saldo_disponivel s
             WHERE s.sequencial_produto = p_sequencial_produto
               AND s.codigo_empresa = p_codigo_empresa
               AND (COALESCE(p_codigo_almoxarifado, 0) = 0 OR s.codigo_almoxarifado = p_codigo_almoxarifado)
               AND (s.data_disponivel IS NULL
                    OR CAST(s.data_disponivel AS date) <= CAST(COALESCE(p_data, velno.sysdate()) AS date))),
           (SELECT p.peso_liquido FROM velno_mat.produto p WHERE p.sequencial_produto = p_sequencial_produto))
$$;

-- ---------------------------------------------------------------- INCLUIR_ITEM_PEDIDO
CREATE SCHEMA IF NOT EXISTS pkg_atendimento_callcenter;

-- VELNO_CRM.PKG_ATENDIMENTO_CALLCENTER.INCLUIR_ITEM_PEDIDO: creates the order
-- item of (order, product) from the 21 values, in the ERP's order. It
--  1. refuses an order that does not exist, is cancelled or invoiced, or is
--     not of the given company and customer (VL082); a product that does not
--     exist (VL083); a unit other than 'U'/'P' or a quantity not above 0
--     (VL084); a product the order already has (VL085: the caller updates
--     that item instead);
--  2. prices the item through PKG_TABELA_PRECO.PPL_TABELA_PRECO with the
--     order's terms (charge type and commercial section from the order), the
--     item's weight (kilograms of a weight item, units x net weight of a unit
--     item), no expected quantity and no order item yet: VALOR_UNITARIO_TABELA
--     is its PRECO_TABELA;
--  3. inserts the item with the next SQ_ITEM_PEDIDO: the quantity (also as
--     QUANTIDADE_ORIGINAL), unit price, unit, shipping mode, surcharge or
--     discount (kind 'DV' when none), minimum weight and price, note,
--     invoicing product and campaign (0 = none), company and customer,
--     EXPEDIDO 0. The line maximum is checked by the item's trigger (VL081).
CREATE OR REPLACE PROCEDURE pkg_atendimento_callcenter.incluir_item_pedido(
  p_sequencial_tabela_preco         numeric,
  p_sequencial_produto              numeric,
  p_codigo_empresa                  numeric,
  p_codigo_cliente                  numeric,
  p_sequencial_condicao_pag         numeric,
  p_data                            timestamp,
  p_sequencial_linha                numeric,
  p_sequencial_regiao_venda         numeric,
  p_codigo_representante            numeric,
  p_sequencial_pedido               numeric,
  p_sequencial_produto_faturamento  numeric,
  p_tipo_unidade_medida             text,
  p_modo_embarque                   text,
  p_valor_unitario                  numeric,
  p_quantidade                      numeric,
  p_acrescimo_desconto              numeric,
  p_tipo_acrescimo_desconto         text,
  p_peso_minimo_negociado           numeric,
  p_valor_unitario_minimo           numeric,
  p_observacao                      text,
  p_id_campanha_fifo                numeric)
LANGUAGE plpgsql
AS $$
DECLARE
  v_pedido  velno_ven.pedido%ROWTYPE;
  v_produto velno_mat.produto%ROWTYPE;
  v_preco   numeric;
BEGIN
  SELECT * INTO v_pedido FROM velno_ven.pedido p WHERE p.sequencial_pedido = p_sequencial_pedido;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'O pedido % não existe.', coalesce(p_sequencial_pedido::text, '(nulo)') USING ERRCODE = 'VL082';
  END IF;
  IF v_pedido.situacao IN ('C', 'F') THEN
    RAISE EXCEPTION 'O pedido % está %: não aceita itens.', p_sequencial_pedido,
        CASE v_pedido.situacao WHEN 'C' THEN 'cancelado' ELSE 'faturado' END
      USING ERRCODE = 'VL082';
  END IF;
  IF v_pedido.codigo_empresa IS DISTINCT FROM p_codigo_empresa
     OR v_pedido.codigo_cliente IS DISTINCT FROM p_codigo_cliente THEN
    RAISE EXCEPTION 'O pedido % não é da empresa % e do cliente %.', p_sequencial_pedido,
        coalesce(p_codigo_empresa::text, '(nula)'), coalesce(p_codigo_cliente::text, '(nulo)')
      USING ERRCODE = 'VL082';
  END IF;
  SELECT * INTO v_produto FROM velno_mat.produto p WHERE p.sequencial_produto = p_sequencial_produto;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'O produto % não existe.', coalesce(p_sequencial_produto::text, '(nulo)') USING ERRCODE = 'VL083';
  END IF;
  IF p_tipo_unidade_medida IS NULL OR p_tipo_unidade_medida NOT IN ('U', 'P') THEN
    RAISE EXCEPTION 'Unidade do item inválida (%): use U (unidades) ou P (peso).',
        coalesce(p_tipo_unidade_medida, '(nula)') USING ERRCODE = 'VL084';
  END IF;
  IF COALESCE(p_quantidade, 0) <= 0 THEN
    RAISE EXCEPTION 'A quantidade do produto % - % deve ser maior que zero.', v_produto.codigo_produto,
        v_produto.descricao USING ERRCODE = 'VL084';
  END IF;
  IF EXISTS (SELECT 1 FROM velno_ven.item_pedido i
              WHERE i.sequencial_pedido = p_sequencial_pedido AND i.sequencial_produto = p_sequencial_produto) THEN
    RAISE EXCEPTION 'O produto % - % já está no pedido %.', v_produto.codigo_produto, v_produto.descricao,
        p_sequencial_pedido USING ERRCODE = 'VL085';
  END IF;

  SELECT f.preco_tabela INTO v_preco
    FROM pkg_tabela_preco.ppl_tabela_preco(
           p_sequencial_tabela_preco, p_sequencial_produto, p_codigo_empresa, p_codigo_cliente,
           p_sequencial_condicao_pag, p_data, p_sequencial_linha, p_sequencial_regiao_venda,
           p_codigo_representante, COALESCE(v_pedido.id_especie_cobranca, 0),
           COALESCE(v_pedido.id_secao_comercial, 0),
           CASE WHEN p_tipo_unidade_medida = 'P' THEN p_quantidade
                ELSE round(p_quantidade * COALESCE(v_produto.peso_liquido, 0), 3) END,
           0, 0, COALESCE(p_id_campanha_fifo, 0)) f;

  INSERT INTO velno_ven.item_pedido (
         sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade, quantidade_original,
         valor_unitario, valor_unitario_tabela, tipo_unidade_medida, unidade_medida_pedido, expedido,
         forma_expedicao_padrao, acrescimo_desconto, tipo_acrescimo_desconto, peso_minimo_negociado,
         valor_unitario_minimo, observacao_item, sequencial_produto_faturamento, id_campanha_fifo,
         codigo_empresa, codigo_cliente)
  VALUES (nextval('velno_ven.sq_item_pedido'), p_sequencial_pedido, p_sequencial_produto, p_quantidade,
          p_quantidade, p_valor_unitario, v_preco, p_tipo_unidade_medida,
          CASE WHEN p_tipo_unidade_medida = 'U' THEN 'UN' ELSE 'KG' END, 0,
          p_modo_embarque, COALESCE(p_acrescimo_desconto, 0), COALESCE(p_tipo_acrescimo_desconto, 'DV'),
          p_peso_minimo_negociado, p_valor_unitario_minimo, p_observacao,
          NULLIF(p_sequencial_produto_faturamento, 0), NULLIF(p_id_campanha_fifo, 0),
          p_codigo_empresa, p_codigo_cliente);
END
$$;
