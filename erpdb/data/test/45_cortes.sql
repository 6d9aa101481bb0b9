-- Cuts: two invoiced orders of customer 1013 (Hortifruti Boa Vista, company
-- 1, agent mariana) whose items were cut. Only product 4 has stock (material
-- 44, data/test/42_comercial.sql), so only its cuts can be recovered.
--   4501 (90 days ago): item 45001 product 3, 4 units cut of 10 (no stock);
--                       item 45002 product 4 by weight, 5,5 kg cut, average
--                       weight 1,3 kg (5 boxes, rounded up).
--   4502 (60 days ago): item 45003 product 2, 2 units cut and made up;
--                       item 45004 product 4, 3 kg cut, discarded by mariana;
--                       item 45005 product 4, 2 units cut, no average weight.
-- Pending: 45001, 45002, 45005. Discarded: 45004.
INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,
       codigo_representante, sequencial_condicao_pagamento, id_especie_cobranca, situacao, data_emissao,
       data_entrega, usuario_digitacao, fechado)
VALUES (4501, '4501', 1, 1013, 1, 1, 1, 'F', velno_setup.hoje() - 90, velno_setup.hoje() - 88, 'mariana', 1),
       (4502, '4502', 1, 1013, 1, 1, 1, 'F', velno_setup.hoje() - 60, velno_setup.hoje() - 58, 'mariana', 1);

INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,
       valor_unitario, tipo_unidade_medida, expedido, peso_medio_estoque, quantidade_corte, quantidade_resgatada,
       data_corte, usuario_corte, justificativa_corte, data_descarte, usuario_descarte)
VALUES (45001, 4501, 3, 10, 8.75, 'U', 1, NULL, 4, NULL,
        velno_setup.hoje() - 89, 'joao', 'FALTA DE ESTOQUE', NULL, NULL),
       (45002, 4501, 4, 20, 32.50, 'P', 1, 1.300, 5.500, NULL,
        velno_setup.hoje() - 89, 'joao', 'PESO ABAIXO DO PEDIDO', NULL, NULL),
       (45003, 4502, 2, 6, 24.00, 'U', 1, 1.000, 2, 2,
        velno_setup.hoje() - 59, 'joao', 'FALTA DE ESTOQUE', NULL, NULL),
       (45004, 4502, 4, 12, 32.00, 'P', 1, 1.250, 3.000, NULL,
        velno_setup.hoje() - 59, 'joao', 'AVARIA NO TRANSPORTE', velno_setup.hoje() - 10, 'mariana'),
       (45005, 4502, 4, 8, 31.00, 'U', 1, NULL, 2, NULL,
        velno_setup.hoje() - 59, 'joao', 'FALTA DE ESTOQUE', NULL, NULL);
