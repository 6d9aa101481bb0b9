-- Order query: orders of customer 1001 (company 1, agent 1, typed by mariana)
-- on the standard table 10 (product 1 picanha by weight, minimum 39,50; product
-- 3 soft drink by unit, minimum 8,50), issued 400 days ago (older than any
-- list of recent orders or purchases the other tests count).
--   4701 open (FECHADO 0): item 470101 product 1, 10 kg at 38,00 (below its
--        minimum); 470102 product 3, 5 units at 9,25; 470103 product 4,
--        2 kg, CANCELADO; 470104 product 1 cut to nothing (0 kg, 5 kg cut).
--        Delivered at the customer's second place, re-delivered once (bulletin
--        4701, load list 88), with observations.
--   4702 the same items, closed and approved.
--   4703 an order of the sales team 47 ("EQUIPE NORTE", member joao only).
--   4704 a card order (charge type 3) with a payment link and its history
--        (link created, then paid).
--   4705 a chain order of store 1009 with DISTRIBUICAO_REDE = 1 and no
--        distribution rows.
INSERT INTO velno_ven.equipe_venda (id_equipe_venda, codigo_equipe_venda, descricao)
VALUES (47, 470, 'EQUIPE NORTE') ON CONFLICT DO NOTHING;
INSERT INTO velno_ven.equipe_venda_usuario (id_equipe_venda, username)
VALUES (47, 'joao') ON CONFLICT DO NOTHING;

INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente, codigo_representante,
       sequencial_regiao_venda, sequencial_categoria_pedido, sequencial_tabela_preco, sequencial_condicao_pagamento,
       id_especie_cobranca, situacao, fechado, data_emissao, data_entrega, usuario_digitacao, sequencial_local_entrega,
       reentrega, pedido_cliente, obs_cont, ordem_carregamento, codigo_modalidade_frete, valor_frete,
       observacao_nota, observacao, id_equipe_venda, id_link, cartao_situacao, distribuicao_rede)
VALUES (4701, '4701', 1, 1001, 1, 1, 1, 1, 1, 1, 'E', 0, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', 2,
        1, 'PC-7788', 'Loja Centro', 12, 9, 35.50, 'Entregar pela manhã', 'Doca 3', NULL, NULL, NULL, 0),
       (4702, '4702', 1, 1001, 1, 1, 1, 1, 1, 1, 'A', 1, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', NULL,
        0, NULL, NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, NULL, 0),
       (4703, '4703', 1, 1001, 1, 1, 1, 1, 1, 1, 'E', 0, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'joao', NULL,
        0, NULL, NULL, 0, NULL, 0, NULL, NULL, 47, NULL, NULL, 0),
       (4704, '4704', 1, 1001, 1, 1, 1, 1, 1, 3, 'E', 1, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', NULL,
        0, NULL, NULL, 0, NULL, 0, NULL, NULL, NULL, 'link-4704', 'A', 0),
       (4705, '4705', 1, 1009, 1, 1, 1, 9, 1, 1, 'E', 0, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', NULL,
        0, NULL, NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, NULL, 1);

INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,
       quantidade_original, valor_unitario, tipo_unidade_medida, expedido, rotulo, quantidade_corte)
VALUES (470101, 4701, 1, 10, 10, 38.00, 'P', 0, NULL, NULL),
       (470102, 4701, 3, 5, 5, 9.25, 'U', 0, NULL, NULL),
       (470103, 4701, 4, 2, 2, 31.00, 'P', 0, 'CANCELADO', NULL),
       (470104, 4701, 1, 0, 5, 40.00, 'P', 0, NULL, 5),
       (470201, 4702, 1, 10, 10, 38.00, 'P', 0, NULL, NULL),
       (470202, 4702, 3, 5, 5, 9.25, 'U', 0, NULL, NULL),
       (470301, 4703, 3, 5, 5, 9.25, 'U', 0, NULL, NULL),
       (470401, 4704, 3, 12, 12, 9.25, 'U', 0, NULL, NULL),
       (470501, 4705, 3, 24, 24, 9.25, 'U', 0, NULL, NULL);

INSERT INTO velno_ven.boletim_ocorrencia_dev (id_boletim_ocorrencia_dev, data, codigo_cliente, sequencial_pedido,
       id_motivo_devolucao_venda, observacao)
VALUES (4701, CAST(velno.sysdate() AS date) - 397, 1001, 4701, 1, 'Caixa amassada na entrega');
INSERT INTO velno_ven.controle_pedido_entregas (sequencial_pedido, id_boletim_ocorrencia_dev,
       sequencial_romaneio_reentrega, usuario, data)
VALUES (4701, 4701, 88, 'joao', CAST(velno.sysdate() AS date) - 397);

INSERT INTO velno_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao, data,
       data_evento, vigencia_autorizacao, valor, status, link_preautorizacao)
VALUES (4701, 4704, 'A', CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date) + 15, 111.00, 1,
        'https://pay.example.invalid/4704'),
       (4702, 4704, 'P', CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date) + 15, 111.00, 2, NULL);
