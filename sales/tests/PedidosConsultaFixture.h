#pragma once
// The orders the order query's tests read (customer 1001, company 1, agent 1,
// on the standard table 10: product 1 by weight with minimum 39,50, product 3
// by unit with minimum 8,50), issued 400 days ago. Each test adds them to its
// own database, so no other test's counts see them.
//   4701 open (FECHADO 0): item 470101 product 1, 10 kg at 38,00 (below its
//        minimum); 470102 product 3, 5 units at 9,25; 470103 product 4,
//        2 kg, CANCELADO; 470104 product 1 cut to nothing (0 kg, 5 kg cut).
//        Delivered at the customer's second place, re-delivered once (bulletin
//        4701, load list 88), with observations.
//   4702 the same items, closed and approved.
//   4703 an order of the sales team 47 ("EQUIPE NORTE", member joao only;
//        erpdb/data/test/47_consulta_pedido.sql).
//   4704 a card order (charge type 3) with a payment link and its history
//        (link created, then paid).
//   4705 a chain order of store 1009 with DISTRIBUICAO_REDE = 1 and no
//        distribution rows.
#include <QString>

namespace testsupport {

inline QString pedidosConsulta()
{
    return QStringLiteral(
    "INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente, codigo_representante,\n"
    "       sequencial_regiao_venda, sequencial_categoria_pedido, sequencial_tabela_preco, sequencial_condicao_pagamento,\n"
    "       id_especie_cobranca, situacao, fechado, data_emissao, data_entrega, usuario_digitacao, sequencial_local_entrega,\n"
    "       reentrega, pedido_cliente, obs_cont, ordem_carregamento, codigo_modalidade_frete, valor_frete,\n"
    "       observacao_nota, observacao, id_equipe_venda, id_link, cartao_situacao, distribuicao_rede)\n"
    "VALUES (4701, '4701', 1, 1001, 1, 1, 1, 1, 1, 1, 'E', 0, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', 2,\n"
    "        1, 'PC-7788', 'Loja Centro', 12, 9, 35.50, 'Entregar pela manhã', 'Doca 3', NULL, NULL, NULL, 0),\n"
    "       (4702, '4702', 1, 1001, 1, 1, 1, 1, 1, 1, 'A', 1, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', NULL,\n"
    "        0, NULL, NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, NULL, 0),\n"
    "       (4703, '4703', 1, 1001, 1, 1, 1, 1, 1, 1, 'E', 0, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'joao', NULL,\n"
    "        0, NULL, NULL, 0, NULL, 0, NULL, NULL, 47, NULL, NULL, 0),\n"
    "       (4704, '4704', 1, 1001, 1, 1, 1, 1, 1, 3, 'E', 1, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', NULL,\n"
    "        0, NULL, NULL, 0, NULL, 0, NULL, NULL, NULL, 'link-4704', 'A', 0),\n"
    "       (4705, '4705', 1, 1009, 1, 1, 1, 9, 1, 1, 'E', 0, CAST(velno.sysdate() AS date) - 400, CAST(velno.sysdate() AS date) - 398, 'mariana', NULL,\n"
    "        0, NULL, NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, NULL, 1);\n"
    "\n"
    "INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, quantidade,\n"
    "       quantidade_original, valor_unitario, tipo_unidade_medida, expedido, rotulo, quantidade_corte)\n"
    "VALUES (470101, 4701, 1, 10, 10, 38.00, 'P', 0, NULL, NULL),\n"
    "       (470102, 4701, 3, 5, 5, 9.25, 'U', 0, NULL, NULL),\n"
    "       (470103, 4701, 4, 2, 2, 31.00, 'P', 0, 'CANCELADO', NULL),\n"
    "       (470104, 4701, 1, 0, 5, 40.00, 'P', 0, NULL, 5),\n"
    "       (470201, 4702, 1, 10, 10, 38.00, 'P', 0, NULL, NULL),\n"
    "       (470202, 4702, 3, 5, 5, 9.25, 'U', 0, NULL, NULL),\n"
    "       (470301, 4703, 3, 5, 5, 9.25, 'U', 0, NULL, NULL),\n"
    "       (470401, 4704, 3, 12, 12, 9.25, 'U', 0, NULL, NULL),\n"
    "       (470501, 4705, 3, 24, 24, 9.25, 'U', 0, NULL, NULL);\n"
    "\n"
    "INSERT INTO velno_ven.boletim_ocorrencia_dev (id_boletim_ocorrencia_dev, data, codigo_cliente, sequencial_pedido,\n"
    "       id_motivo_devolucao_venda, observacao)\n"
    "VALUES (4701, CAST(velno.sysdate() AS date) - 397, 1001, 4701, 1, 'Caixa amassada na entrega');\n"
    "INSERT INTO velno_ven.controle_pedido_entregas (sequencial_pedido, id_boletim_ocorrencia_dev,\n"
    "       sequencial_romaneio_reentrega, usuario, data)\n"
    "VALUES (4701, 4701, 88, 'joao', CAST(velno.sysdate() AS date) - 397);\n"
    "\n"
    "INSERT INTO velno_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao, data,\n"
    "       data_evento, vigencia_autorizacao, valor, status, link_preautorizacao)\n"
    "VALUES (4701, 4704, 'A', CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date) + 15, 111.00, 1,\n"
    "        'https://pay.example.invalid/4704'),\n"
    "       (4702, 4704, 'P', CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date), CAST(velno.sysdate() AS date) + 15, 111.00, 2, NULL);\n");
}

} // namespace testsupport
