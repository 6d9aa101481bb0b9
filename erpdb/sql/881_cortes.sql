-- Cuts of order items (the quantity the ERP could not deliver): who cut and
-- why, and the agent's discard of a cut that is not to be made up. README
-- "Cuts" states every rule.
--
-- A cut is pending while QUANTIDADE_CORTE - QUANTIDADE_RESGATADA > 0 and it
-- was not discarded (DATA_DESCARTE and USUARIO_DESCARTE null). A discard is
-- final: the cuts list shows it under "Descartados" and nothing offers it
-- again (the call's product list counts only pending cuts).
ALTER TABLE velno_ven.item_pedido
  ADD COLUMN IF NOT EXISTS data_corte           timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_corte        varchar(30),
  ADD COLUMN IF NOT EXISTS justificativa_corte  varchar(200),
  ADD COLUMN IF NOT EXISTS data_descarte        timestamp(0),
  ADD COLUMN IF NOT EXISTS usuario_descarte     varchar(30);

-- The cuts of a customer are found through the customer's orders
-- (pedido_cliente_emissao); only items with a cut are indexed here.
CREATE INDEX IF NOT EXISTS item_pedido_corte
  ON velno_ven.item_pedido (sequencial_pedido)
  WHERE quantidade_corte > 0;
