-- Fixed test data of the state registration checks (multi-customer consult).
-- Tests rely on these codes; change them only together with the tests and the
-- README section "State registration checks".
--
-- Customer 1100 "Distribuidora Marchant" is also representative 40 (same
-- entity). Representative 40's customers (legal persons unless noted):
--   1101 SP  1102 PR  1103 RJ  1104 RO     code states
--   1105 MG  1106 BA  1107 SC              plain states
--   1108 GO  1109 DF  1110 RS  1111 PE     no online lookup
--   1112 SP registration 'Isento'           never listed
--   1113 natural person (SP)                never listed
--   1114 AM, blocked (latest history row 'B')
--   1115 SP, already has the attachment of order 900001
--   1116 MG, blocked once and released later (latest row 'D')

INSERT INTO velno_setup.cliente_base (codigo, tipo, razao_social, fantasia, id_cidade, situacao, cgc,
       cgc_matriz, ativa, limite_credito, limite_pedido, tipo_limite, bloqueio_limite,
       ignorar_matriz, forma_analise, contato) VALUES
  (1100, 'J', 'Distribuidora Marchant Ltda', 'Distribuidora Marchant', 1, 1,
   velno_setup.cnpj('310000000001'), NULL, 1, 90000, 30000, 'P', 1, 0, 1, 'Otávio Marchetti'),
  (1101, 'J', 'Empório Paulista Ltda', 'Empório Paulista', 1, 1,
   velno_setup.cnpj('310000010001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1102, 'J', 'Mercado Araucária Ltda', 'Mercado Araucária', 16, 1,
   velno_setup.cnpj('310000020001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1103, 'J', 'Bar e Restaurante Carioca Ltda', 'Restaurante Carioca', 9, 1,
   velno_setup.cnpj('310000030001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1104, 'J', 'Supermercado Madeira Ltda', 'Supermercado Madeira', 44, 1,
   velno_setup.cnpj('310000040001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1105, 'J', 'Armazém Mineiro Ltda', 'Armazém Mineiro', 11, 1,
   velno_setup.cnpj('310000050001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1106, 'J', 'Quitanda Baiana Ltda', 'Quitanda Baiana', 32, 1,
   velno_setup.cnpj('310000060001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1107, 'J', 'Peixaria Ilha Ltda', 'Peixaria da Ilha', 23, 1,
   velno_setup.cnpj('310000070001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1108, 'J', 'Pamonharia Goiana Ltda', 'Pamonharia Goiana', 27, 1,
   velno_setup.cnpj('310000080001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1109, 'J', 'Café do Eixo Ltda', 'Café do Eixo', 29, 1,
   velno_setup.cnpj('310000090001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1110, 'J', 'Galeteria Serrana Ltda', 'Galeteria Serrana', 20, 1,
   velno_setup.cnpj('310000100001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1111, 'J', 'Tapiocaria Recife Ltda', 'Tapiocaria Recife', 34, 1,
   velno_setup.cnpj('310000110001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1112, 'J', 'Feira Orgânica Ltda', 'Feira Orgânica', 2, 1,
   velno_setup.cnpj('310000120001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1113, 'F', 'Rosa Maria Teixeira', 'Doceria da Rosa', 3, 1,
   velno_setup.cpf('310000130'), NULL, 1, 3000, 1000, 'P', 1, 0, 1, NULL),
  (1114, 'J', 'Frutas do Norte Ltda', 'Frutas do Norte', 43, 1,
   velno_setup.cnpj('310000140001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1115, 'J', 'Padaria Aurora Ltda', 'Padaria Aurora', 2, 1,
   velno_setup.cnpj('310000150001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL),
  (1116, 'J', 'Laticínios Serra Ltda', 'Laticínios Serra', 13, 1,
   velno_setup.cnpj('310000160001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, NULL);

SELECT velno_setup.insere_clientes();

-- Registrations as the ERP keeps them: with the states' punctuation.
UPDATE velno_fin.cliente c
   SET inscricao_estadual = v.ie
  FROM (VALUES (1100, '110.042.490.114'), (1101, '111.222.333.444'), (1102, '90123456-78'),
               (1103, '12.345.678'),      (1104, '0000000012345-6'), (1105, '062.307.904/0081'),
               (1106, '12345678-90'),     (1107, '251.040.852'),     (1108, '10.987.654-3'),
               (1109, '07.123.456/001-78'), (1110, '096/1234567'),   (1111, '0321418-40'),
               (1112, 'Isento'),          (1113, NULL),              (1114, '04.123.456-7'),
               (1115, '222.333.444.555'), (1116, '062.307.904/0099')) AS v(codigo, ie)
 WHERE c.codigo_cliente = v.codigo;

-- Representative 40: the entity of customer 1100.
INSERT INTO velno_fin.representante (codigo_representante, nome_fantasia, razao_social, id_entidade,
                                     desconto_promocional, desconto_concedido, desconto_especial,
                                     id_tipo_comissao, ativo)
VALUES (40, 'Marchant', 'Distribuidora Marchant Ltda', 1100, 0, 0, 0, 1, 1);

INSERT INTO velno_fin.cliente_representante (codigo_cliente, codigo_representante, data_inclusao)
SELECT g, 40, TIMESTAMP '2023-02-01 09:00:00' FROM generate_series(1101, 1116) AS g;

-- Block history: 1114 blocked (latest row 'B'); 1116 blocked, then released
-- on the same day by a row with a higher id.
INSERT INTO velno_fin.historico_bloqueio_cliente (id_historico_bloqueio, codigo_cliente, data, tipo, motivo,
       tipo_motivo, sequencial_situacao_anterior, sequencial_situacao_nova, codigo_empresa, usuario) VALUES
  (1, 1114, TIMESTAMP '2025-06-02 10:00:00', 'B', 'CLIENTE NAO HABILITADO NO SITE DO SINTEGRA', 1, 1, 90, 1, 'mariana'),
  (2, 1116, TIMESTAMP '2025-06-03 09:00:00', 'B', 'CLIENTE NAO HABILITADO NO SITE DO SINTEGRA', 1, 1, 90, 1, 'mariana'),
  (3, 1116, TIMESTAMP '2025-06-03 09:00:00', 'D', 'INSCRICAO REGULARIZADA', 9, 1, 1, 1, 'mariana');
UPDATE velno_fin.cliente SET sequencial_situacao_cliente = 90 WHERE codigo_cliente = 1114;
SELECT setval('velno_fin.sq_historico_bloqueio_cliente', 3);

-- 1115's result page of order 900001; 1105 has one of another order, and one
-- whose observation only starts like order 900001's.
INSERT INTO velno_fin.anexo_cliente (id_anexo, codigo_cliente, anexo, nome_anexo, data, usuario, observacao,
       situacao_sintegra) VALUES
  (1, 1115, convert_to('<p>Situação Cadastral Vigente: HABILITADO</p>', 'UTF8'), 'result.html',
   TIMESTAMP '2026-01-10 11:00:00', 'mariana', 'Consulta Sintegra referente ao Pedido: 900001', 'HABILITADO'),
  (2, 1105, convert_to('<p>Situação Cadastral Vigente: HABILITADO</p>', 'UTF8'), 'result.html',
   TIMESTAMP '2026-01-10 11:00:00', 'mariana', 'Consulta Sintegra referente ao Pedido: 900002', 'HABILITADO'),
  (3, 1105, convert_to('<p>x</p>', 'UTF8'), 'result.html',
   TIMESTAMP '2026-01-10 11:00:00', 'mariana', 'Consulta Sintegra referente ao Pedido: 9000011', 'HABILITADO');
SELECT setval('velno_fin.sq_anexo_cliente', 3);

SELECT velno_setup.ajusta_sequencias();
