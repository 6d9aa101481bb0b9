-- What the agent's order list ("Minhas Vendas") reads beyond the order
-- itself: the shipping mode of an item and the stock transfers an order may
-- come from (such an order is changed only where the transfer is).

-- MODO_EMBARQUE of an item: 'B' shipped in bulk, otherwise null.
ALTER TABLE velno_ven.item_pedido ADD COLUMN IF NOT EXISTS modo_embarque char(1);

-- Stock transfer orders; TRANSF_SEQUENCIAL_PEDIDO is the sales order the
-- transfer generated.
CREATE SEQUENCE IF NOT EXISTS velno_pcp.sq_ordem_transferencia;
CREATE TABLE IF NOT EXISTS velno_pcp.ordem_transferencia (
  id_ordem_transferencia    numeric(10) PRIMARY KEY DEFAULT nextval('velno_pcp.sq_ordem_transferencia'),
  codigo_empresa_origem     numeric(4) REFERENCES velno_fis.empresa,
  codigo_empresa_destino    numeric(4) REFERENCES velno_fis.empresa,
  data_transferencia        timestamp(0) DEFAULT CAST(localtimestamp AS timestamp(0)),
  transf_sequencial_pedido  numeric(10) REFERENCES velno_ven.pedido
);
CREATE INDEX IF NOT EXISTS ordem_transferencia_pedido
  ON velno_pcp.ordem_transferencia (transf_sequencial_pedido);

-- The agent's calls of a period ("Minhas Vendas" figures).
CREATE INDEX IF NOT EXISTS atendimento_callcenter_agente_inicio
  ON velno_crm.atendimento_callcenter (id_agente_vendas, inicio_atendimento);
