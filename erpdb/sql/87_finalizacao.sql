-- Completing an order: the ERP's validation (PKG_PEDIDO.VALIDAR_PEDIDO), its
-- cancellation (PKG_PEDIDO.CANCELAR) with the cancellation reasons, and the
-- redemption of the cuts recovered into the order (PKG_PEDIDO.RESGATAR_CORTES).
-- README "Completing an order" states every rule.
--
-- Nothing here commits: the module closes, cancels and redeems inside the one
-- transaction that records the call's outcome. The routines are SECURITY
-- INVOKER, so their writes pass the role's write gate like any other
-- statement of the session.

-- ---------------------------------------------------------------- reasons
-- Why an order was cancelled. Reason 1 is the ERP's own (never offered to an
-- agent); 3 is what the call centre uses when a call ends without the sale.
CREATE TABLE IF NOT EXISTS velno_ven.motivo_cancelamento (
  sequencial_motivo_cancelamento  numeric(10) PRIMARY KEY,
  descricao                       varchar(60) NOT NULL
);
INSERT INTO velno_ven.motivo_cancelamento (sequencial_motivo_cancelamento, descricao) VALUES
  (1, 'CANCELAMENTO AUTOMÁTICO DO SISTEMA'),
  (2, 'SOLICITAÇÃO DO CLIENTE'),
  (3, 'CANCELADO NO ENCERRAMENTO DO ATENDIMENTO'),
  (4, 'FALTA DE ESTOQUE'),
  (5, 'PREÇO NÃO ACEITO PELO CLIENTE'),
  (6, 'CRÉDITO NÃO APROVADO'),
  (7, 'PEDIDO EM DUPLICIDADE')
ON CONFLICT (sequencial_motivo_cancelamento) DO NOTHING;

CREATE SCHEMA IF NOT EXISTS pkg_pedido;

-- A value as the agent reads it: "1.234,50".
CREATE OR REPLACE FUNCTION pkg_pedido.valor_texto(p_valor numeric)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT translate(to_char(round(p_valor, 2), 'FM999,999,999,990.00'), ',.', '.,')
$$;

-- ---------------------------------------------------------------- VALIDAR_PEDIDO
-- Null when the order may be closed; otherwise why not (at most 250
-- characters), the first failing rule in this order:
--   1. "Pedido N não encontrado."
--   2. "Pedido N está cancelado." / "Pedido N já foi faturado."
--   3. "Pedido N não possui itens."
--   4. "Pedido N sem espécie de cobrança." / "Pedido N sem condição de pagamento."
--   5. "Pedido N sem data de entrega." / "A data de entrega do pedido N é anterior à emissão."
--      (compared as days)
--   6. "O produto CODE - DESCRIPTION do pedido N está sem quantidade ou sem preço."
--   7. the order's value (items' VALOR_TOTAL, else quantity x unit price)
--      below PEDIDO_MINIMO of the agent's charge type
--      (VELNO_FIN.ESPECIE_COBRANCA_REPRES): 'SETAR_INCOMPLETO' when the
--      company does not cut orders automatically (PARAMETROS.
--      CORTE_AUTOMATICO_PEDIDO = 0) -- the order is kept open to be completed
--      later, which is no error --, otherwise "O valor do pedido N (R$ V) não
--      atinge o pedido mínimo da espécie de cobrança (R$ M).".
-- Reads only: validating twice changes nothing. The second argument (the
-- caller's origin, 0 for the call centre) is accepted and not used.
CREATE OR REPLACE FUNCTION pkg_pedido.validar_pedido(p_sequencial_pedido numeric, p_origem numeric DEFAULT 0)
RETURNS varchar
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_pedido  velno_ven.pedido%ROWTYPE;
  v_n       text := CAST(p_sequencial_pedido AS text);
  v_itens   integer;
  v_produto text;
  v_valor   numeric;
  v_minimo  numeric;
  v_corte   numeric;
  v_erro    text;
BEGIN
  SELECT * INTO v_pedido FROM velno_ven.pedido p WHERE p.sequencial_pedido = p_sequencial_pedido;
  IF NOT FOUND THEN
    v_erro := format('Pedido %s não encontrado.', coalesce(v_n, '(nulo)'));
  ELSIF v_pedido.situacao = 'C' THEN
    v_erro := format('Pedido %s está cancelado.', v_n);
  ELSIF v_pedido.situacao = 'F' THEN
    v_erro := format('Pedido %s já foi faturado.', v_n);
  END IF;
  IF v_erro IS NOT NULL THEN
    RETURN left(v_erro, 250);
  END IF;

  SELECT count(*),
         sum(COALESCE(i.valor_total, round(COALESCE(i.quantidade, 0) * COALESCE(i.valor_unitario, 0), 2)))
    INTO v_itens, v_valor
    FROM velno_ven.item_pedido i
   WHERE i.sequencial_pedido = p_sequencial_pedido;
  IF v_itens = 0 THEN
    v_erro := format('Pedido %s não possui itens.', v_n);
  ELSIF v_pedido.id_especie_cobranca IS NULL THEN
    v_erro := format('Pedido %s sem espécie de cobrança.', v_n);
  ELSIF v_pedido.sequencial_condicao_pagamento IS NULL THEN
    v_erro := format('Pedido %s sem condição de pagamento.', v_n);
  ELSIF v_pedido.data_entrega IS NULL THEN
    v_erro := format('Pedido %s sem data de entrega.', v_n);
  ELSIF CAST(v_pedido.data_entrega AS date) < CAST(v_pedido.data_emissao AS date) THEN
    v_erro := format('A data de entrega do pedido %s é anterior à emissão.', v_n);
  END IF;
  IF v_erro IS NOT NULL THEN
    RETURN left(v_erro, 250);
  END IF;

  SELECT concat(pr.codigo_produto, ' - ', pr.descricao) INTO v_produto
    FROM velno_ven.item_pedido i
    JOIN velno_mat.produto pr ON pr.sequencial_produto = i.sequencial_produto
   WHERE i.sequencial_pedido = p_sequencial_pedido
     AND (COALESCE(i.quantidade, 0) <= 0 OR COALESCE(i.valor_unitario, 0) <= 0)
   ORDER BY i.sequencial_item_pedido
   FETCH FIRST 1 ROWS ONLY;
  IF FOUND THEN
    RETURN left(format('O produto %s do pedido %s está sem quantidade ou sem preço.', v_produto, v_n), 250);
  END IF;

  SELECT e.pedido_minimo INTO v_minimo
    FROM velno_fin.especie_cobranca_repres e
   WHERE e.codigo_representante = v_pedido.codigo_representante
     AND e.id_especie_cobranca = v_pedido.id_especie_cobranca;
  IF COALESCE(v_minimo, 0) > 0 AND COALESCE(v_valor, 0) < v_minimo THEN
    SELECT pa.corte_automatico_pedido INTO v_corte
      FROM velno_ven.parametros pa WHERE pa.codigo_empresa = v_pedido.codigo_empresa;
    IF COALESCE(v_corte, 0) = 0 THEN
      RETURN 'SETAR_INCOMPLETO';
    END IF;
    RETURN left(format('O valor do pedido %s (R$ %s) não atinge o pedido mínimo da espécie de cobrança (R$ %s).',
                       v_n, pkg_pedido.valor_texto(COALESCE(v_valor, 0)), pkg_pedido.valor_texto(v_minimo)), 250);
  END IF;
  RETURN NULL;
END
$$;

-- ---------------------------------------------------------------- CANCELAR
-- Cancels the order: SITUACAO 'C', FECHADO 0, the date (the server clock when
-- null), the reason, who and when; its chain-store orders
-- (SEQUENCIAL_PEDIDO_ORIGEM = the order) that are not invoiced go with it.
-- Refuses an unknown order (VL091), an invoiced one (VL092) and an unknown
-- reason (VL093). An order already cancelled stays as it was (its first
-- cancellation counts), so a repeated call is harmless.
CREATE OR REPLACE PROCEDURE pkg_pedido.cancelar(p_sequencial_pedido numeric, p_data timestamp,
                                                p_sequencial_motivo numeric)
LANGUAGE plpgsql AS $$
DECLARE
  v_situacao char(1);
  v_data     timestamp(0) := COALESCE(CAST(p_data AS timestamp(0)), velno.sysdate());
BEGIN
  SELECT p.situacao INTO v_situacao
    FROM velno_ven.pedido p WHERE p.sequencial_pedido = p_sequencial_pedido
     FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Pedido % não encontrado.', coalesce(p_sequencial_pedido::text, '(nulo)') USING ERRCODE = 'VL091';
  END IF;
  IF v_situacao = 'F' THEN
    RAISE EXCEPTION 'O pedido % já foi faturado e não pode ser cancelado.', p_sequencial_pedido
      USING ERRCODE = 'VL092';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM velno_ven.motivo_cancelamento m
                  WHERE m.sequencial_motivo_cancelamento = p_sequencial_motivo) THEN
    RAISE EXCEPTION 'Motivo de cancelamento % não encontrado.', coalesce(p_sequencial_motivo::text, '(nulo)')
      USING ERRCODE = 'VL093';
  END IF;
  IF v_situacao = 'C' THEN
    RETURN;
  END IF;

  UPDATE velno_ven.pedido p
     SET situacao = 'C', fechado = 0, data_cancelamento = v_data,
         sequencial_motivo_cancelamento = p_sequencial_motivo,
         usuario_alteracao = velno.usuario(), data_alteracao = velno.sysdate()
   WHERE (p.sequencial_pedido = p_sequencial_pedido
          OR p.sequencial_pedido_origem = p_sequencial_pedido)
     AND p.situacao NOT IN ('C', 'F');
END
$$;

-- ---------------------------------------------------------------- RESGATAR_CORTES
-- The cuts recovered into an order (their items listed under scratch key 91
-- of the session's VELNO.CLAUSULA_IN) are made up by what the order carries:
-- per product, the order's quantity in the cut's unit (kilograms of a 'P'
-- cut; units of a 'U' cut; the other unit converted with the cut's average
-- weight, else the product's net weight -- a product without weights
-- converts nothing) is shared out over its pending cuts, oldest item first.
-- Each cut's QUANTIDADE_RESGATADA grows by what it gets, at most what was
-- pending (QUANTIDADE_CORTE - QUANTIDADE_RESGATADA); kilograms ordered make
-- up a unit cut in whole units only. A cut of a product the
-- order no longer carries, or of the order itself, gets nothing. Runs in
-- replication mode (the ERP's redemption is no sale of its own) and returns
-- how many items changed. The scratch key is left as it is: the caller
-- empties it together with its own writes.
CREATE OR REPLACE FUNCTION pkg_pedido.resgatar_cortes(p_sequencial_pedido numeric)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_n integer;
BEGIN
  CALL pkg_rpl.enable_replication_mode();
  WITH levado AS (
    SELECT i.sequencial_produto,
           sum(CASE WHEN i.tipo_unidade_medida = 'P' THEN i.quantidade END) AS kg,
           sum(CASE WHEN i.tipo_unidade_medida <> 'P' THEN i.quantidade END) AS un
      FROM velno_ven.item_pedido i
     WHERE i.sequencial_pedido = p_sequencial_pedido AND COALESCE(i.quantidade, 0) > 0
     GROUP BY i.sequencial_produto),
  cortes AS (
    SELECT c.sequencial_item_pedido, c.sequencial_produto, c.tipo_unidade_medida,
           COALESCE(c.quantidade_corte, 0) - COALESCE(c.quantidade_resgatada, 0) AS pendente,
           CASE WHEN c.tipo_unidade_medida = 'P'
                THEN COALESCE(l.kg, 0)
                     + COALESCE(l.un * NULLIF(COALESCE(c.peso_medio_estoque, pr.peso_liquido), 0), 0)
                ELSE COALESCE(l.un, 0)
                     + COALESCE(trunc(l.kg / NULLIF(COALESCE(c.peso_medio_estoque, pr.peso_liquido), 0)), 0)
           END AS levado
      FROM velno.clausula_in k
      JOIN velno_ven.item_pedido c ON c.sequencial_item_pedido = k.numero
      JOIN levado l ON l.sequencial_produto = c.sequencial_produto
      JOIN velno_mat.produto pr ON pr.sequencial_produto = c.sequencial_produto
     WHERE k.chave = 91
       AND c.sequencial_pedido <> p_sequencial_pedido
       AND COALESCE(c.quantidade_corte, 0) - COALESCE(c.quantidade_resgatada, 0) > 0),
  rateio AS (
    SELECT c.sequencial_item_pedido,
           GREATEST(0, LEAST(c.pendente,
                             c.levado - COALESCE(sum(c.pendente) OVER (
                                          PARTITION BY c.sequencial_produto, c.tipo_unidade_medida
                                          ORDER BY c.sequencial_item_pedido
                                          ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0))) AS resgate
      FROM cortes c)
  UPDATE velno_ven.item_pedido i
     SET quantidade_resgatada = COALESCE(i.quantidade_resgatada, 0) + r.resgate
    FROM rateio r
   WHERE i.sequencial_item_pedido = r.sequencial_item_pedido AND r.resgate > 0;
  GET DIAGNOSTICS v_n = ROW_COUNT;
  CALL pkg_rpl.disable_replication_mode();
  RETURN v_n;
EXCEPTION WHEN OTHERS THEN
  CALL pkg_rpl.disable_replication_mode();
  RAISE;
END
$$;
