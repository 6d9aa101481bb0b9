-- Chain-store distribution of an order: VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE
-- (one row per item of a distributed order, 50 store slots) and the ERP's
-- VELNO_VEN.PKG_PEDIDO.GERA_PEDIDO_DISTRIBUICAO_REDE, which turns the rows
-- into the stores' orders when the order is closed. README "Chain-store
-- distribution" states the rules.

CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_pedido_distribuicao_rede;

-- Slot n: CODIGO_CLIENTE_n is the store that receives column n (null = slot
-- free), QUANTIDADE_n its quantity of the item, in the item's unit (null
-- counts as 0). Columns go slot by slot (code, quantity). The module keeps a
-- store in the same slot in every row of the order.
DO $$
DECLARE
  colunas text := '';
BEGIN
  IF to_regclass('velno_ven.pedido_distribuicao_rede') IS NOT NULL THEN
    RETURN;
  END IF;
  FOR n IN 1..50 LOOP
    colunas := colunas || format(', codigo_cliente_%s numeric(10) REFERENCES velno_fin.cliente', n)
                       || format(', quantidade_%1$s numeric(15,3) CHECK (quantidade_%1$s >= 0)', n);
  END LOOP;
  EXECUTE 'CREATE TABLE velno_ven.pedido_distribuicao_rede ('
       || ' id_pedido_distribuicao_rede numeric(10) PRIMARY KEY'
       || '   DEFAULT nextval(''velno_ven.sq_pedido_distribuicao_rede''),'
       || ' sequencial_item_pedido numeric(10) NOT NULL UNIQUE REFERENCES velno_ven.item_pedido'
       || colunas || ')';
END
$$;

-- ---------------------------------------------------------------- GERA_PEDIDO_DISTRIBUICAO_REDE
-- VELNO_VEN.PKG_PEDIDO.GERA_PEDIDO_DISTRIBUICAO_REDE(order): the stores'
-- orders of a distributed order. Idempotent: every run first removes the
-- derived orders (SEQUENCIAL_PEDIDO_ORIGEM = the order) and their items, then
-- builds them again from the distribution rows, so a second run leaves the
-- same orders (new ids). An order that is not distributed (DISTRIBUICAO_REDE
-- <> 1) keeps no derived orders.
--
-- For each store found in a slot of the order's rows (slot order), one order:
-- a copy of the parent's header with CODIGO_CLIENTE = the store,
-- SEQUENCIAL_PEDIDO_ORIGEM = the parent, DISTRIBUICAO_REDE 0, no payment link,
-- and one item per parent item whose QUANTIDADE_n > 0: the parent item's
-- columns with that quantity and its share of the line value.
--
-- The parent's remaining quantity: the part of an item that no store
-- receives (the item's QUANTIDADE minus the sum of its fifty quantities)
-- goes to the parent's own customer, as the order of that store (added to it
-- when the customer holds a slot, else an order of its own). The parent
-- order itself is never changed: it stays the chain's order of record, and
-- the derived orders together carry every unit of it exactly once.
--
-- Refusals (SQLSTATE VL091): the order does not exist; a derived order is
-- already invoiced ('F'), so regenerating would deliver twice; a row whose
-- quantities exceed its item's quantity.
CREATE OR REPLACE PROCEDURE pkg_pedido.gera_pedido_distribuicao_rede(p_sequencial_pedido numeric)
LANGUAGE plpgsql
AS $$
DECLARE
  v_pedido   velno_ven.pedido%ROWTYPE;
  v_loja     record;
  v_novo     numeric;
BEGIN
  SELECT * INTO v_pedido FROM velno_ven.pedido p WHERE p.sequencial_pedido = p_sequencial_pedido FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'O pedido % não existe.', coalesce(p_sequencial_pedido::text, '(nulo)') USING ERRCODE = 'VL091';
  END IF;
  IF EXISTS (SELECT 1 FROM velno_ven.pedido d
              WHERE d.sequencial_pedido_origem = p_sequencial_pedido AND d.situacao = 'F') THEN
    RAISE EXCEPTION 'Os pedidos das lojas do pedido % já foram faturados: a distribuição não pode ser gerada de novo.',
        p_sequencial_pedido USING ERRCODE = 'VL091';
  END IF;

  DELETE FROM velno_ven.item_pedido i
   WHERE i.sequencial_pedido IN (SELECT d.sequencial_pedido FROM velno_ven.pedido d
                                  WHERE d.sequencial_pedido_origem = p_sequencial_pedido);
  DELETE FROM velno_ven.pedido d WHERE d.sequencial_pedido_origem = p_sequencial_pedido;

  IF COALESCE(v_pedido.distribuicao_rede, 0) <> 1 THEN
    RETURN;
  END IF;

  -- One row per (item, slot) with a store, plus the remainder of each item
  -- for the parent's customer (slot 0).
  IF to_regclass('pg_temp.gera_distribuicao_parte') IS NULL THEN
    CREATE TEMPORARY TABLE gera_distribuicao_parte (
      sequencial_item_pedido numeric, coluna int, codigo_cliente numeric, quantidade numeric) ON COMMIT DROP;
  END IF;
  DELETE FROM pg_temp.gera_distribuicao_parte;
  INSERT INTO pg_temp.gera_distribuicao_parte
  SELECT d.sequencial_item_pedido, s.n, s.codigo, s.quantidade
    FROM velno_ven.pedido_distribuicao_rede d
    JOIN velno_ven.item_pedido i ON i.sequencial_item_pedido = d.sequencial_item_pedido
   CROSS JOIN LATERAL (
         SELECT x.n, CAST(to_jsonb(d) ->> ('codigo_cliente_' || x.n) AS numeric) AS codigo,
                CAST(to_jsonb(d) ->> ('quantidade_' || x.n) AS numeric) AS quantidade
           FROM generate_series(1, 50) AS x(n)) s
   WHERE i.sequencial_pedido = p_sequencial_pedido AND s.codigo IS NOT NULL AND s.quantidade > 0;

  IF EXISTS (SELECT 1 FROM velno_ven.item_pedido i
               JOIN (SELECT sequencial_item_pedido, sum(quantidade) AS total
                       FROM pg_temp.gera_distribuicao_parte GROUP BY sequencial_item_pedido) t
                 ON t.sequencial_item_pedido = i.sequencial_item_pedido
              WHERE t.total > COALESCE(i.quantidade, 0)) THEN
    RAISE EXCEPTION 'A quantidade distribuída de um item do pedido % ultrapassa a quantidade do item.',
        p_sequencial_pedido USING ERRCODE = 'VL091';
  END IF;

  INSERT INTO pg_temp.gera_distribuicao_parte
  SELECT i.sequencial_item_pedido, 0, v_pedido.codigo_cliente,
         COALESCE(i.quantidade, 0) - COALESCE((SELECT sum(g.quantidade) FROM pg_temp.gera_distribuicao_parte g
                                                WHERE g.sequencial_item_pedido = i.sequencial_item_pedido), 0)
    FROM velno_ven.item_pedido i
   WHERE i.sequencial_pedido = p_sequencial_pedido;
  DELETE FROM pg_temp.gera_distribuicao_parte WHERE quantidade <= 0;

  FOR v_loja IN
    SELECT g.codigo_cliente, min(CASE WHEN g.coluna = 0 THEN 51 ELSE g.coluna END) AS ordem
      FROM pg_temp.gera_distribuicao_parte g
     GROUP BY g.codigo_cliente
     ORDER BY 2
  LOOP
    v_novo := nextval('velno_ven.sq_pedido');
    INSERT INTO velno_ven.pedido
    SELECT (jsonb_populate_record(NULL::velno_ven.pedido,
              to_jsonb(v_pedido) || jsonb_build_object(
                'sequencial_pedido', v_novo, 'numero_pedido', CAST(v_novo AS text),
                'codigo_cliente', v_loja.codigo_cliente, 'sequencial_pedido_origem', p_sequencial_pedido,
                'distribuicao_rede', 0, 'data_criacao', velno.sysdate(),
                'cartao_situacao', NULL, 'id_link', NULL, 'url_link', NULL, 'order_number_link', NULL,
                'link_reserva', NULL, 'link_reserva_usuario', NULL, 'link_reserva_situacao', NULL,
                'perc_pre_autorizacao', NULL))).*;

    INSERT INTO velno_ven.item_pedido
    SELECT (jsonb_populate_record(NULL::velno_ven.item_pedido,
              to_jsonb(i) || jsonb_build_object(
                'sequencial_item_pedido', nextval('velno_ven.sq_item_pedido'),
                'sequencial_pedido', v_novo, 'codigo_cliente', v_loja.codigo_cliente,
                'quantidade', q.quantidade, 'quantidade_original', q.quantidade,
                'valor_total', round(i.valor_total * q.quantidade / NULLIF(i.quantidade, 0), 2)))).*
      FROM velno_ven.item_pedido i
      JOIN (SELECT g.sequencial_item_pedido, sum(g.quantidade) AS quantidade
              FROM pg_temp.gera_distribuicao_parte g
             WHERE g.codigo_cliente = v_loja.codigo_cliente
             GROUP BY g.sequencial_item_pedido) q ON q.sequencial_item_pedido = i.sequencial_item_pedido
     ORDER BY i.sequencial_item_pedido;

    UPDATE velno_ven.pedido p
       SET valor_total = (SELECT COALESCE(sum(i.valor_total), 0) FROM velno_ven.item_pedido i
                           WHERE i.sequencial_pedido = v_novo)
     WHERE p.sequencial_pedido = v_novo;
  END LOOP;
END
$$;

-- VELNO_VEN.PKG_PEDIDO.DESFAZ_PEDIDO_DISTRIB_REDE(order): removes the stores'
-- orders of the order that are not invoiced (and their items).
CREATE OR REPLACE PROCEDURE pkg_pedido.desfaz_pedido_distrib_rede(p_sequencial_pedido numeric)
LANGUAGE plpgsql
AS $$
BEGIN
  DELETE FROM velno_ven.item_pedido i
   WHERE i.sequencial_pedido IN (SELECT d.sequencial_pedido FROM velno_ven.pedido d
                                  WHERE d.sequencial_pedido_origem = p_sequencial_pedido AND d.situacao <> 'F');
  DELETE FROM velno_ven.pedido d
   WHERE d.sequencial_pedido_origem = p_sequencial_pedido AND d.situacao <> 'F';
END
$$;
