-- Card payment link: products and card orders for the payment tests.
--
-- Orders 101..104 (company 1, agent mariana), issued 40 days ago so that the
-- work list's fixed rows (orders of today and of the week) stay as they are:
--   101 charge type 3 (card link), condition 3 (3 instalments), items:
--       product 1 by weight 12,5 kg x 39,90; product 2, 3 units of a kg-billed
--       product (average weight 1,250) x 24,00; product 3, 2 units x 8,75.
--       Value 498,75 + 90,00 + 17,50 = 606,25; +10 % pre-authorization.
--   102 charge type 3, no items, VALOR_TOTAL 1.234,50, condition 4 (by issue day).
--   103 charge type 1 (not integrated).
--   104 without charge type.
INSERT INTO velno_mat.produto (sequencial_produto, codigo_produto, descricao, codigo_unidade_medida,
       codigo_unidade_peso, peso_liquido)
VALUES (1, '1001', 'PICANHA BOVINA RESFRIADA PECA', 'KG', 'KG', 1.300),
       (2, '1002', 'FILE DE TILAPIA CONGELADO', 'CX', 'KG', 1.000),
       (3, '1003', 'REFRIGERANTE COLA 2L', 'UN', NULL, 2.000),
       (4, '1004', 'QUEIJO MUSSARELA FATIADO', 'KG', 'KG', 0.500);

INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,
       codigo_representante, sequencial_condicao_pagamento, id_especie_cobranca, situacao, data_emissao,
       data_entrega, usuario_digitacao, valor_total)
VALUES (101, '101', 1, 1001, 1, 3, 3,    'E', velno_setup.hoje() - 40, velno_setup.hoje() + 2, 'mariana', 606.25),
       (102, '102', 1, 1002, 1, 4, 3,    'E', velno_setup.hoje() - 40, velno_setup.hoje() + 2, 'mariana', 1234.50),
       (103, '103', 1, 1003, 1, 1, 1,    'E', velno_setup.hoje() - 40, velno_setup.hoje() + 2, 'mariana', 100.00),
       (104, '104', 1, 1004, 1, 1, NULL, 'E', velno_setup.hoje() - 40, velno_setup.hoje() + 2, 'mariana', 100.00);

INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,
       valor_unitario, tipo_unidade_medida, expedido, peso_medio_estoque, embalagem)
VALUES (1001, 101, 1, 12.500, 39.90, 'P', 0, NULL, NULL),
       (1002, 101, 2, 3, 24.00, 'U', 0, 1.250, NULL),
       (1003, 101, 3, 2, 8.75, 'U', 0, NULL, NULL);
SELECT setval('velno_ven.sq_item_pedido', 2000);
