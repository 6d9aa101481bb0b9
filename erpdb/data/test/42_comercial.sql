-- Commercial terms for the call-session tests: price tables, conditions per
-- situation, charge-type links, order categories, agreements, campaigns,
-- freight and delivery places. Only links and settings of customers
-- 1001..1020: no orders, schedules or calls.
--
-- Price tables (number, company, kind):
--   1 = 10 co.1 'UN'   2 = 20 co.2 'UN'   3 = 30 co.1 'CA' (conditions 1, 2)
--   4 = 40 co.1 'CO' (price for condition 3)   5 = 50 co.1 cancelled
--   6 = 30 co.2 'CA' (condition 1)
--   Agents: mariana(1) 1, 3, 5, 6; joao(2) 1, 4; carla(3) 2, 6.
--   Customer 1001 has its own tables 3 (default) and 4; the others none.
--   Table 3: released, then blocked (latest 'B'); table 4 released.
-- Conditions per situation: 'ATV'(1) 1 main (any company), 2 (company 1),
--   3 (company 2), 5 (any; no instalments); 'NOV'(4) 1 only.
-- Charge types: 1001 own 1 (default) and 3; 1003 own 4 only (4 is restricted
--   to condition 1, 3 to conditions 1..3); agents: mariana 1, 2; joao 2
--   (minimum order 150,00).
-- Categories: 1 VENDA (default), 2 BONIFICAÇÃO (company 1 only), 3 REMESSA
--   (consignment invoice, credit block), 4 EXPORTAÇÃO (company 2 only, 'EXP'),
--   5 inactive. Links: mariana 1, 2 (default); joao 1 (default); carla 4;
--   customer 1001 1 (default), 3; customer 1002 4.
-- Agreements (ids): 1 any company, customer 1001, 2 %; 2 company 1, customer
--   1001, instruction 1,5 %; 3 company 1, customer 1001, mariana, section 5,
--   4 %; 4 head office 1008 for the chain, 3 %; 5 head office 1008 without
--   chain, charge type 1, 6 %; 6 customer 1002, joao, charge type 2,
--   condition 2, 2,5 %.
-- Campaigns: 1 co.1 in force, mariana, table 10 (band 2); 2 co.1 in force,
--   mariana, table 10 (band 1); 3 co.1 expired, mariana, table 10; 4 co.1 in
--   force, joao only; 5 co.2 in force, carla, table 20.
-- Freight: customer 1003 has its own modality 4 and pays freight.
-- Delivery places: 1001 two places (1, 2); 1002 none.
-- Commission types: 1 'V', 2 'R'; agent 40 (the distributor) is 'R'.

INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa, numero_tabela, descricao, tipo_preco,
       variacao_unidade_vendida, tipo_qtde_negociada, cancelado) VALUES
  (1, 1, 10, 'TABELA PADRÃO SP', 'UN', 0, 'I', 0),
  (2, 2, 20, 'TABELA PADRÃO RJ', 'UN', 0, 'I', 0),
  (3, 1, 30, 'TABELA ATACADO', 'CA', 1, 'P', 0),
  (4, 1, 40, 'TABELA POR CONDIÇÃO', 'CO', 0, 'I', 0),
  (5, 1, 50, 'TABELA ANTIGA', 'UN', 0, 'I', 1),
  (6, 2, 30, 'TABELA ATACADO RJ', 'CA', 0, 'I', 0);
SELECT setval('velno_ven.sq_tabela_preco', 100);

INSERT INTO velno_ven.tabela_preco_representante (codigo_representante, sequencial_tabela_preco) VALUES
  (1, 1), (1, 3), (1, 5), (1, 6), (2, 1), (2, 4), (3, 2), (3, 6);

INSERT INTO velno_fin.cliente_tabela_preco (codigo_cliente, sequencial_tabela_preco, padrao) VALUES
  (1001, 3, 1), (1001, 4, NULL);

INSERT INTO velno_ven.ocorrencia_tabela_preco (id_ocorrencia_tabela_preco, sequencial_tabela_preco, data,
       situacao, usuario, observacao) VALUES
  (1, 3, TIMESTAMP '2025-01-10 08:00:00', 'L', 'mariana', 'Liberada'),
  (2, 3, TIMESTAMP '2025-03-05 17:30:00', 'B', 'mariana', 'Revisão de preços'),
  (3, 4, TIMESTAMP '2025-02-01 08:00:00', 'L', 'mariana', 'Liberada');
SELECT setval('velno_ven.sq_ocorrencia_tabela_preco', 100);

-- A condition without instalments: never offered.
INSERT INTO velno_ven.condicao_pagamento (sequencial_condicao_pagamento, codigo_condicao_pagamento, descricao,
       tipo_pagamento) VALUES (5, '999', 'A COMBINAR', 'N');

INSERT INTO velno_ven.tabela_preco_condicao (sequencial_tabela_preco, sequencial_condicao_pagamento) VALUES
  (3, 1), (3, 2), (6, 1);

UPDATE velno_mat.produto SET sequencial_linha = 1 WHERE sequencial_produto IN (1, 4);
UPDATE velno_mat.produto SET sequencial_linha = 2 WHERE sequencial_produto IN (2, 3);

INSERT INTO velno_ven.item_preco (sequencial_item_preco, sequencial_tabela_preco, sequencial_produto,
       sequencial_condicao_pagamento, preco, preco_minimo, preco_maximo, peso_minimo_negociado) VALUES
  (1, 1, 1, NULL, 42.9000, 39.5000, 49.9000, NULL),
  (2, 1, 2, NULL, 25.5000, NULL, NULL, NULL),
  (3, 1, 3, NULL, 9.2500, 8.5000, NULL, NULL),
  (4, 1, 4, NULL, 31.0000, NULL, NULL, NULL),
  (5, 3, 1, NULL, 40.0000, 38.0000, NULL, 10.000),
  (6, 4, 1, NULL, 44.0000, NULL, NULL, NULL),
  (7, 4, 1, 3, 46.2000, 45.0000, NULL, NULL),
  (8, 2, 1, NULL, 43.5000, NULL, NULL, NULL);
SELECT setval('velno_ven.sq_item_preco', 100);

INSERT INTO velno_fin.condicao_situacao (id_condicao_situacao, sequencial_situacao_cliente,
       sequencial_condicao_pagamento, codigo_empresa, principal) VALUES
  (1, 1, 1, NULL, 1),
  (2, 1, 2, 1, 0),
  (3, 1, 3, 2, 0),
  (4, 1, 5, NULL, 0),
  (5, 4, 1, NULL, 1);
SELECT setval('velno_fin.sq_condicao_situacao', 100);

INSERT INTO velno_fin.especie_cobranca_cliente (codigo_cliente, id_especie_cobranca, padrao) VALUES
  (1001, 1, 1), (1001, 3, 0), (1003, 4, NULL);
INSERT INTO velno_fin.especie_cobranca_repres (codigo_representante, id_especie_cobranca, pedido_minimo) VALUES
  (1, 1, 0), (1, 2, 0), (2, 2, 150.00);
INSERT INTO velno_fin.especie_cobranca_condicao (id_especie_cobranca, sequencial_condicao_pagamento) VALUES
  (4, 1), (3, 1), (3, 2), (3, 3);

INSERT INTO velno_ven.categoria_pedido (sequencial_categoria_pedido, descricao, ativa, categoria_default,
       permissao_empresa, bloqueio_por_limite, necessita_aprovacao, sub_operacao, gerar_nota_remessa,
       informar_qtde_aux_mov_estoque, tolerancia) VALUES
  (1, 'VENDA', 1, 1, 0, 0, 0, 'VEN', 0, 0, 10),
  (2, 'BONIFICAÇÃO', 1, 0, 1, 0, 1, 'BON', 0, 0, 0),
  (3, 'REMESSA CONTA E ORDEM', 1, 0, 0, 1, 0, 'REM', 1, 1, 5),
  (4, 'EXPORTAÇÃO', 1, 0, 1, 0, 0, 'EXP', 0, 0, 0),
  (5, 'VENDA (DESATIVADA)', 0, 0, 0, 0, 0, 'VEN', 0, 0, 0);
SELECT setval('velno_ven.sq_categoria_pedido', 100);
INSERT INTO velno_ven.categoria_pedido_empresa (sequencial_categoria_pedido, codigo_empresa) VALUES (2, 1), (4, 2);
INSERT INTO velno_ven.categoria_pedido_representante (codigo_representante, sequencial_categoria_pedido, "default") VALUES
  (1, 1, 0), (1, 2, 1), (2, 1, 1), (3, 4, 0);
INSERT INTO velno_ven.categoria_pedido_cliente (codigo_cliente, sequencial_categoria_pedido, "default") VALUES
  (1001, 1, 1), (1001, 3, 0), (1002, 4, 0);

INSERT INTO velno_ven.condicao_desconto (id_condicao_desconto, codigo_empresa, codigo_cliente, codigo_representante,
       id_especie_cobranca, sequencial_condicao_pagamento, id_secao_comercial, incluir_rede,
       desconto_financeiro, desconto_financeiro_acrescido, desconto_instrucao, desconto_instrucao_acrescido,
       desconto_acrescido_fifo) VALUES
  (1, NULL, 1001, NULL, NULL, NULL, NULL, 0, 2.0000, 1, 0, 0, 0),
  (2, 1,    1001, NULL, NULL, NULL, NULL, 0, 0,      0, 1.5000, 1, 1),
  (3, 1,    1001, 1,    NULL, NULL, 5,    0, 4.0000, 0, 0, 0, 0),
  (4, 1,    1008, NULL, NULL, NULL, NULL, 1, 3.0000, 0, 0, 0, 0),
  (5, 1,    1008, NULL, 1,    NULL, NULL, 0, 6.0000, 0, 0, 0, 0),
  (6, 1,    1002, 2,    2,    2,    NULL, 0, 2.5000, 0, 0, 0, 0);
SELECT setval('velno_ven.sq_condicao_desconto', 100);

INSERT INTO velno_ven.campanha_fifo (id_campanha_fifo, codigo_empresa, descricao, id_faixa_fifo,
       data_vigencia_inicial, data_vigencia_final) VALUES
  (1, 1, 'FIFO PICANHA', 2, TIMESTAMP '2020-01-01 00:00:00', TIMESTAMP '2099-12-31 23:59:59'),
  (2, 1, 'FIFO TILÁPIA', 1, TIMESTAMP '2021-01-01 00:00:00', TIMESTAMP '2099-12-31 23:59:59'),
  (3, 1, 'FIFO ENCERRADA', 1, TIMESTAMP '2020-01-01 00:00:00', TIMESTAMP '2020-12-31 23:59:59'),
  (4, 1, 'FIFO JOÃO', 1, TIMESTAMP '2020-01-01 00:00:00', TIMESTAMP '2099-12-31 23:59:59'),
  (5, 2, 'FIFO RJ', 1, TIMESTAMP '2020-01-01 00:00:00', TIMESTAMP '2099-12-31 23:59:59');
SELECT setval('velno_ven.sq_campanha_fifo', 100);
INSERT INTO velno_ven.campanha_fifo_representante (id_campanha_fifo, codigo_representante) VALUES
  (1, 1), (2, 1), (3, 1), (4, 2), (5, 3);
INSERT INTO velno_ven.campanha_fifo_tabela_preco (id_campanha_fifo, sequencial_tabela_preco) VALUES
  (1, 1), (2, 1), (3, 1), (4, 1), (5, 2);

UPDATE velno_fin.cliente SET codigo_modalidade_frete = 4, cobrar_frete_venda = 1 WHERE codigo_cliente = 1003;

INSERT INTO velno_fin.local_entrega (sequencial_local_entrega, codigo_cliente, endereco, numero, bairro, cidade,
       uf, cep, ponto_referencia) VALUES
  (1, 1001, 'Rua das Palmeiras', '120', 'Centro', 'São Paulo', 'SP', '01010-000', 'Doca 2'),
  (2, 1001, 'Avenida Brasil', NULL, NULL, 'Campinas', 'SP', NULL, NULL);
SELECT setval('velno_fin.sq_local_entrega', 100);

INSERT INTO velno_fin.tipo_comissao (id_tipo_comissao, descricao, composicao) VALUES
  (1, 'COMISSÃO SOBRE VENDA', 'V'),
  (2, 'REVENDA', 'R');
UPDATE velno_fin.representante SET id_tipo_comissao = 2 WHERE codigo_representante = 40;

-- ---------------------------------------------------------------- prices
-- Rows for every rule of the price function (README "Prices"); the tables
-- below are linked to no agent or customer, so no lookup lists them.
--   7 = 70 co.1 'CA' with quantity bands, per item; rules: condition 1 none,
--       2 +2,5 % (2 decimals) and +1,00 for line 2, 3 +5 % (2 decimals).
--       Product 1: 40,00 (min 37, max 48), bands up to 10 / 50 / 100 adding
--       0 / -1,00 / -2,50 (no band 4). Product 3: 9,00 (min 8,50), 6 units
--       count as one item, bands up to 5 / 20 adding 0 / -0,30 (no band 3).
--       Product 4: 20,00 less 10 % granted (min 19, max 25).
--   8 = 80 co.1 'UN', base table: product 1 at 35,00 only.
--   9 = 90 co.1 'UN' on base table 8: products 1 (45,00, min 43, max 52)
--       and 2 (27,00, missing from the base).
-- Released prices of 1001, product 1: 41,00 (weight 20 kg) in March 2026,
--   company 1, any table; 40,50 in 2026 for order item 1001 of table 1 only.
-- Promotions of table 1, product 2: 23,90 on 1..15 March 2026, 22,00 in
--   January 2026.
-- FIFO prices of product 1: 38,00 in campaign 1 (in force), 36,00 in
--   campaign 3 (expired).
-- Agreements at each level, charge type 4 (no lookup test asks for it) or
--   customers of chain 2002: 7 customer 2003, section 9, 5 %, FIFO price
--   surcharged; 8 head office 2002 for its chain, 3 %; 9 region 4, 2 %;
--   10 agent carla (3), 1,5 %; 11 company 1 alone, +1 % (surcharge).
-- Stock of product 4 (material 44): company 1 warehouse 1 10 un / 5 kg and
--   20 un / 10 kg from 5 March 2026, warehouse 2 6 un / 3 kg; company 2 99 un.
INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa, numero_tabela, descricao, tipo_preco,
       variacao_unidade_vendida, tipo_qtde_negociada, cancelado, sequencial_tabela_preco_base) VALUES
  (7, 1, 70, 'TABELA FAIXAS ATACADO', 'CA', 1, 'I', 0, NULL),
  (8, 1, 80, 'TABELA BASE CUSTO', 'UN', 0, 'I', 0, NULL),
  (9, 1, 90, 'TABELA REDES', 'UN', 0, 'I', 0, 8);

INSERT INTO velno_ven.tabela_preco_condicao (sequencial_tabela_preco, sequencial_condicao_pagamento,
       sequencial_linha, tipo_regra, acrescimo, precisao) VALUES
  (7, 1, NULL, NULL, NULL, NULL),
  (7, 2, NULL, 'P', 2.5000, 2),
  (7, 2, 2, 'V', 1.0000, NULL),
  (7, 3, NULL, 'P', 5.0000, 2);

INSERT INTO velno_ven.item_preco (sequencial_item_preco, sequencial_tabela_preco, sequencial_produto,
       sequencial_condicao_pagamento, preco, preco_minimo, preco_maximo, peso_minimo_negociado,
       desconto_concedido, quantidade_fator, faixa1, faixa2, faixa3,
       vlr_desconto_faixa, vlr_desconto_faixa2, vlr_desconto_faixa3) VALUES
  (9, 7, 1, NULL, 40.0000, 37.0000, 48.0000, NULL, 0, NULL, 10, 50, 100, 0, -1.0000, -2.5000),
  (10, 7, 3, NULL, 9.0000, 8.5000, NULL, NULL, 0, 6, 5, 20, NULL, NULL, -0.3000, NULL),
  (11, 7, 4, NULL, 20.0000, 19.0000, 25.0000, NULL, 10, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (12, 8, 1, NULL, 35.0000, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (13, 9, 1, NULL, 45.0000, 43.0000, 52.0000, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (14, 9, 2, NULL, 27.0000, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

INSERT INTO velno_ven.preco_liberado (id_preco_liberado, codigo_cliente, sequencial_produto, codigo_empresa,
       sequencial_tabela_preco, sequencial_item_pedido, preco, peso_minimo_negociado, data_inicial, data_final,
       usuario, data_liberacao) VALUES
  (1, 1001, 1, 1, NULL, NULL, 41.0000, 20.000, TIMESTAMP '2026-03-01 00:00:00', TIMESTAMP '2026-03-31 00:00:00',
   'mariana', TIMESTAMP '2026-02-27 16:00:00'),
  (2, 1001, 1, NULL, 1, 1001, 40.5000, NULL, TIMESTAMP '2026-01-01 00:00:00', TIMESTAMP '2026-12-31 00:00:00',
   'mariana', TIMESTAMP '2025-12-20 11:00:00');
SELECT setval('velno_ven.sq_preco_liberado', 100);

INSERT INTO velno_ven.promocao (id_promocao, sequencial_tabela_preco, sequencial_produto, descricao,
       preco_promocional, data_inicial, data_final) VALUES
  (1, 1, 2, 'TILÁPIA DA QUARESMA', 23.9000, TIMESTAMP '2026-03-01 00:00:00', TIMESTAMP '2026-03-15 00:00:00'),
  (2, 1, 2, 'TILÁPIA DE VERÃO', 22.0000, TIMESTAMP '2026-01-01 00:00:00', TIMESTAMP '2026-01-31 00:00:00');
SELECT setval('velno_ven.sq_promocao', 100);

INSERT INTO velno_ven.campanha_fifo_produto (id_campanha_fifo, sequencial_produto, preco_fifo) VALUES
  (1, 1, 38.0000), (3, 1, 36.0000);

INSERT INTO velno_ven.condicao_desconto (id_condicao_desconto, codigo_empresa, codigo_cliente,
       sequencial_regiao_venda, codigo_representante, id_especie_cobranca, sequencial_condicao_pagamento,
       id_secao_comercial, incluir_rede, desconto_financeiro, desconto_financeiro_acrescido, desconto_instrucao,
       desconto_instrucao_acrescido, desconto_acrescido_fifo) VALUES
  (7,  NULL, 2003, NULL, NULL, NULL, NULL, 9,    0, 5.0000, 0, 0,      0, 1),
  (8,  NULL, 2002, NULL, NULL, NULL, NULL, NULL, 1, 3.0000, 0, 0,      0, 0),
  (9,  1,    NULL, 4,    NULL, 4,    NULL, NULL, 0, 0,      0, 2.0000, 0, 0),
  (10, 1,    NULL, NULL, 3,    4,    NULL, NULL, 0, 1.5000, 0, 0,      0, 0),
  (11, 1,    NULL, NULL, NULL, 4,    NULL, NULL, 0, 0,      0, 1.0000, 1, 0);

UPDATE velno_mat.produto SET codigo_material = 44 WHERE sequencial_produto = 4;
INSERT INTO velno_mat.saldo_disponivel (codigo_empresa, sequencial_produto, qtde_disponivel_producao,
       peso_disponivel_producao, codigo_almoxarifado, data_disponivel) VALUES
  (1, 4, 10, 5.000, 1, NULL),
  (1, 4, 20, 10.000, 1, TIMESTAMP '2026-03-05 00:00:00'),
  (1, 4, 6, 3.000, 2, NULL),
  (2, 4, 99, 49.500, 1, NULL);
