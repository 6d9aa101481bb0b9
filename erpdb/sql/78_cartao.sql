-- Card payment link: charge types, payment conditions, receivables, products
-- and order items as far as the payment link reads them, the card-transaction
-- history of an order, the card response codes, the payment-link
-- notifications and the order routines the link calls (pkg_pedido).
-- Tables that a later subsystem may already have created get only the
-- columns read here (ADD COLUMN IF NOT EXISTS).

-- ---------------------------------------------------------------- charge types
-- TIPO 'CT' = card; TIPO_INTEGRACAO_API 1 = paid through the payment-link
-- service configured by ID_INTEGRACAO_API. PREC_ACRESC_PRE_AUTORIZADO is the
-- percentage added to the order value when the card is pre-authorized (goods
-- sold by weight may weigh more when shipped).
CREATE TABLE IF NOT EXISTS velno_fin.especie_cobranca (
  id_especie_cobranca  numeric(10) PRIMARY KEY,
  descricao            varchar(60) NOT NULL,
  tipo                 varchar(2)
);
ALTER TABLE velno_fin.especie_cobranca
  ADD COLUMN IF NOT EXISTS tipo_integracao_api        numeric(1) DEFAULT 0,
  ADD COLUMN IF NOT EXISTS id_integracao_api          numeric(10) REFERENCES velno_mat.integracao_api,
  ADD COLUMN IF NOT EXISTS id_auto_texto_integracao   numeric(10),
  ADD COLUMN IF NOT EXISTS prec_acresc_pre_autorizado numeric(7,4) DEFAULT 0;
INSERT INTO velno_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, tipo_integracao_api,
       id_integracao_api, prec_acresc_pre_autorizado)
VALUES (1, 'BOLETO BANCÁRIO', 'BL', 0, NULL, 0),
       (2, 'DEPÓSITO EM CONTA', 'DP', 0, NULL, 0),
       (3, 'CARTÃO DE CRÉDITO - LINK DE PAGAMENTO', 'CT', 1, 1, 10),
       (4, 'CARTÃO DE CRÉDITO - MÁQUINA', 'CT', 0, NULL, 0)
ON CONFLICT (id_especie_cobranca) DO NOTHING;

-- ---------------------------------------------------------------- payment conditions
-- TIPO_PAGAMENTO 'D': the instalments depend on the day of the month of the
-- order's issue (EMISSAO_INICIAL..EMISSAO_FINAL).
CREATE TABLE IF NOT EXISTS velno_ven.condicao_pagamento (
  sequencial_condicao_pagamento  numeric(10) PRIMARY KEY,
  codigo_condicao_pagamento      varchar(10),
  descricao                      varchar(60) NOT NULL
);
ALTER TABLE velno_ven.condicao_pagamento ADD COLUMN IF NOT EXISTS tipo_pagamento char(1);
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_parcela_condicao;
CREATE TABLE IF NOT EXISTS velno_ven.parcela_condicao (
  sequencial_parcela_condicao    numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_parcela_condicao'),
  sequencial_condicao_pagamento  numeric(10) NOT NULL REFERENCES velno_ven.condicao_pagamento,
  dias                           numeric(4) NOT NULL DEFAULT 0
);
ALTER TABLE velno_ven.parcela_condicao
  ADD COLUMN IF NOT EXISTS emissao_inicial numeric(2),
  ADD COLUMN IF NOT EXISTS emissao_final   numeric(2);
INSERT INTO velno_ven.condicao_pagamento (sequencial_condicao_pagamento, codigo_condicao_pagamento, descricao,
       tipo_pagamento)
VALUES (1, '001', 'À VISTA', 'N'),
       (2, '030', '30 DIAS', 'N'),
       (3, '306090', '30/60/90 DIAS', 'N'),
       (4, 'DEZENA', 'POR DEZENA (EMISSÃO)', 'D')
ON CONFLICT (sequencial_condicao_pagamento) DO NOTHING;
INSERT INTO velno_ven.parcela_condicao (sequencial_parcela_condicao, sequencial_condicao_pagamento, dias,
       emissao_inicial, emissao_final)
VALUES (1, 1, 0, NULL, NULL),
       (2, 2, 30, NULL, NULL),
       (3, 3, 30, NULL, NULL), (4, 3, 60, NULL, NULL), (5, 3, 90, NULL, NULL),
       (6, 4, 20, 1, 10), (7, 4, 30, 1, 10), (8, 4, 20, 11, 20), (9, 4, 15, 21, 31)
ON CONFLICT (sequencial_parcela_condicao) DO NOTHING;
SELECT setval('velno_ven.sq_parcela_condicao',
              CAST(GREATEST((SELECT max(sequencial_parcela_condicao) FROM velno_ven.parcela_condicao), 1) AS bigint));

-- ---------------------------------------------------------------- receivables
CREATE TABLE IF NOT EXISTS velno_fin.especie_titulo (
  id_especie_titulo  numeric(10) PRIMARY KEY,
  codigo_especie     varchar(5) NOT NULL,
  descricao          varchar(60)
);
INSERT INTO velno_fin.especie_titulo (id_especie_titulo, codigo_especie, descricao)
VALUES (1, 'TIT', 'TÍTULO'), (2, 'CHQ', 'CHEQUE'), (3, 'CC', 'CARTÃO DE CRÉDITO')
ON CONFLICT (id_especie_titulo) DO NOTHING;

CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_titulo_receber;
CREATE TABLE IF NOT EXISTS velno_fin.titulo_receber (
  sequencial_titulo_receber  numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_titulo_receber'),
  codigo_empresa             numeric(4),
  codigo_cliente             numeric(10),
  codigo_representante       numeric(10),
  numero_titulo              varchar(20),
  codigo_especie             varchar(5),
  data_emissao               timestamp(0),
  data_vencimento            timestamp(0),
  valor                      numeric(15,2) NOT NULL DEFAULT 0,
  data_baixa                 timestamp(0),
  valor_recebido             numeric(15,2)
);
-- Receivables of an order or of its invoice.
CREATE TABLE IF NOT EXISTS velno_fin.relacionamento_titulo_receber (
  sequencial_titulo_receber  numeric(10) NOT NULL REFERENCES velno_fin.titulo_receber,
  sequencial_pedido          numeric(10),
  sequencial_nota_saida      numeric(10)
);
CREATE INDEX IF NOT EXISTS relacionamento_titulo_receber_pedido
  ON velno_fin.relacionamento_titulo_receber (sequencial_pedido);

-- ---------------------------------------------------------------- products and order items
-- Only the columns the payment link reads: description, units and weights.
CREATE TABLE IF NOT EXISTS velno_mat.produto (
  sequencial_produto  numeric(10) PRIMARY KEY,
  codigo_produto      varchar(20),
  descricao           varchar(120) NOT NULL
);
ALTER TABLE velno_mat.produto
  ADD COLUMN IF NOT EXISTS codigo_unidade_medida varchar(5),
  ADD COLUMN IF NOT EXISTS codigo_unidade_peso   varchar(5),
  ADD COLUMN IF NOT EXISTS peso_liquido          numeric(15,3);

-- TIPO_UNIDADE_MEDIDA 'U' units, 'P' weight (kg). EXPEDIDO 1 = shipped, then
-- QUANTIDADE_PESO / QUANTIDADE_EXPEDIDO hold what was shipped. EMBALAGEM 'L':
-- the shipped weight counts for the link's description.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_item_pedido;
CREATE TABLE IF NOT EXISTS velno_ven.item_pedido (
  sequencial_item_pedido  numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_item_pedido'),
  sequencial_pedido       numeric(10) NOT NULL REFERENCES velno_ven.pedido,
  sequencial_produto      numeric(10) NOT NULL REFERENCES velno_mat.produto
);
ALTER TABLE velno_ven.item_pedido
  ADD COLUMN IF NOT EXISTS quantidade          numeric(15,3),
  ADD COLUMN IF NOT EXISTS quantidade_peso     numeric(15,3),
  ADD COLUMN IF NOT EXISTS quantidade_expedido numeric(15,3),
  ADD COLUMN IF NOT EXISTS valor_unitario      numeric(15,4),
  ADD COLUMN IF NOT EXISTS tipo_unidade_medida char(1),
  ADD COLUMN IF NOT EXISTS expedido            numeric(1) DEFAULT 0,
  ADD COLUMN IF NOT EXISTS peso_medio_estoque  numeric(15,3),
  ADD COLUMN IF NOT EXISTS embalagem           char(1);
CREATE INDEX IF NOT EXISTS item_pedido_pedido ON velno_ven.item_pedido (sequencial_pedido);

-- ---------------------------------------------------------------- order card columns
-- LINK_RESERVA*: the claim of the module that is creating the order's payment
-- link, taken by a conditional update before the request to the service, so
-- that two clicks, windows or agents never create two payable links.
-- SITUACAO 'E': being created (since LINK_RESERVA, by LINK_RESERVA_USUARIO);
-- 'I': the service gave no usable answer and may have created a link that the
-- order does not know of. An 'I' claim refuses every new link until it is
-- cleared by hand (all three columns set to NULL) after checking the service.
ALTER TABLE velno_ven.pedido
  ADD COLUMN IF NOT EXISTS perc_pre_autorizacao  numeric(7,4),
  ADD COLUMN IF NOT EXISTS link_reserva          timestamp(0),
  ADD COLUMN IF NOT EXISTS link_reserva_usuario  varchar(30),
  ADD COLUMN IF NOT EXISTS link_reserva_situacao char(1) CHECK (link_reserva_situacao IN ('E', 'I'));

-- ---------------------------------------------------------------- card history
-- OPERACAO: 'A' link created (credit pre-authorization), 'P' payment query,
-- 'C' cancellation, 'F' invoicing query, 'V' capture. STATUS: 1 Pendente,
-- 2 Pago, 3 Negado, 4 Expirado, 5 Cancelado, 6 Não Finalizado, 7 Autorizado,
-- 8 Chargeback. Date-times are the server's local time.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_historico_transacao_cartao;
CREATE TABLE IF NOT EXISTS velno_ven.historico_transacao_cartao (
  id_historico_transacao_cartao  numeric(10) PRIMARY KEY,
  sequencial_pedido              numeric(10) NOT NULL REFERENCES velno_ven.pedido,
  operacao                       char(1) NOT NULL CHECK (operacao IN ('A', 'P', 'C', 'F', 'V')),
  data                           timestamp(0) NOT NULL,
  data_evento                    timestamp(0),
  vigencia_autorizacao           timestamp(0),
  valor                          numeric(15,2),
  status                         numeric(2),
  link_preautorizacao            varchar(500),
  bandeira                       varchar(30),
  codigo_autorizacao             varchar(30),
  motivo                         varchar(10)
);
CREATE INDEX IF NOT EXISTS historico_transacao_cartao_pedido
  ON velno_ven.historico_transacao_cartao (sequencial_pedido, id_historico_transacao_cartao);

-- Response codes of the card networks and what they mean to the agent.
CREATE TABLE IF NOT EXISTS velno_ven.motivo_autorizacao_pagamento (
  codigo_resposta  varchar(10) PRIMARY KEY,
  significado      varchar(4000) NOT NULL
);
INSERT INTO velno_ven.motivo_autorizacao_pagamento (codigo_resposta, significado) VALUES
  ('00', 'Transação autorizada com sucesso.'),
  ('05', 'Não autorizada. Oriente o cliente a entrar em contato com o banco emissor do cartão.'),
  ('51', 'Saldo ou limite insuficiente.'),
  ('54', 'Cartão vencido ou data de vencimento incorreta.'),
  ('57', 'Transação não permitida para este cartão.'),
  ('78', 'Cartão bloqueado. Oriente o cliente a desbloquear o cartão junto ao emissor.'),
  ('99', 'Tempo de resposta excedido. Tente novamente.')
ON CONFLICT (codigo_resposta) DO NOTHING;

-- Notifications of payment links, sent to the customer by the ERP.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_notificacao_link_pagamento;
CREATE TABLE IF NOT EXISTS velno_ven.notificacao_link_pagamento (
  id_notificacao_link_pagamento  numeric(10) PRIMARY KEY
                                 DEFAULT nextval('velno_ven.sq_notificacao_link_pagamento'),
  sequencial_pedido              numeric(10) NOT NULL REFERENCES velno_ven.pedido,
  url_link                       varchar(500),
  data                           timestamp(0) NOT NULL,
  usuario                        varchar(30),
  enviada                        numeric(1) NOT NULL DEFAULT 0
);

-- ---------------------------------------------------------------- pkg_pedido
CREATE SCHEMA IF NOT EXISTS pkg_pedido;

-- Before a link is created: the order takes its charge type's pre-authorization
-- percentage.
CREATE OR REPLACE PROCEDURE pkg_pedido.atualiza_perc_pre_autorizacao(p_sequencial_pedido numeric)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE velno_ven.pedido p
     SET perc_pre_autorizacao = COALESCE(e.prec_acresc_pre_autorizado, 0)
    FROM velno_fin.especie_cobranca e
   WHERE e.id_especie_cobranca = p.id_especie_cobranca
     AND p.sequencial_pedido = p_sequencial_pedido;
END
$$;

-- Amount to pre-authorize on the card: the items' value (shipped quantities
-- or weights when shipped, average weights for unit items of products billed
-- by the kilogram), or the order's total when it has no items, plus the
-- order's pre-authorization percentage; rounded to cents. Null for an
-- unknown order.
CREATE OR REPLACE FUNCTION pkg_pedido.busca_valor_pre_autorizacao(p_sequencial_pedido numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT round(COALESCE(
           (SELECT sum(COALESCE(
                     CASE
                       WHEN i.expedido = 1 AND i.tipo_unidade_medida = 'U'
                            AND COALESCE(pr.codigo_unidade_peso, pr.codigo_unidade_medida) = 'KG'
                         THEN COALESCE(NULLIF(i.quantidade_peso, 0),
                                       i.quantidade * COALESCE(i.peso_medio_estoque, pr.peso_liquido, 0))
                       WHEN i.expedido = 1 AND i.tipo_unidade_medida = 'U'
                         THEN COALESCE(NULLIF(i.quantidade_expedido, 0), i.quantidade)
                       WHEN i.expedido = 1
                         THEN COALESCE(NULLIF(i.quantidade_peso, 0), i.quantidade)
                       WHEN i.tipo_unidade_medida = 'U'
                            AND COALESCE(pr.codigo_unidade_peso, pr.codigo_unidade_medida) = 'KG'
                         THEN i.quantidade * COALESCE(i.peso_medio_estoque, pr.peso_liquido, 0)
                       ELSE COALESCE(i.quantidade, 0)
                     END * i.valor_unitario, 0))
              FROM velno_ven.item_pedido i
              JOIN velno_mat.produto pr ON pr.sequencial_produto = i.sequencial_produto
             WHERE i.sequencial_pedido = p.sequencial_pedido),
           p.valor_total, 0) * (1 + COALESCE(p.perc_pre_autorizacao, 0) / 100), 2)
    FROM velno_ven.pedido p
   WHERE p.sequencial_pedido = p_sequencial_pedido;
$$;

-- The ERP sends the customer the link of a new payment: queued here.
CREATE OR REPLACE PROCEDURE pkg_pedido.inserir_notificacao_link_pgto(p_sequencial_pedido numeric)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO velno_ven.notificacao_link_pagamento (sequencial_pedido, url_link, data, usuario)
  SELECT p.sequencial_pedido, p.url_link, velno.sysdate(), velno.usuario()
    FROM velno_ven.pedido p
   WHERE p.sequencial_pedido = p_sequencial_pedido AND p.url_link IS NOT NULL;
END
$$;
