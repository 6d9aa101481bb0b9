-- Fixed test data set (database velno_template). Tests rely on these codes,
-- names and links; change them only together with the tests and README.
--
-- Companies 1 and 2; agents 1 mariana (company 1, supervisor, both companies),
-- 2 joao (company 1), 3 carla (company 2); customers 1001..1020.

SELECT velno_setup.insere_empresas(2);

SELECT velno_setup.insere_agente(1, 'mariana', 'Mariana Souza Lima', 1, true);
SELECT velno_setup.insere_agente(2, 'joao', 'João Pedro Almeida', 1, false);
SELECT velno_setup.insere_agente(3, 'carla', 'Carla Ribeiro Santos', 2, false);

-- Key attributes; addresses, phones and e-mails are derived from the code.
-- cgc: CNPJ = velno_setup.cnpj(root 8 digits || branch 4 digits), CPF =
-- velno_setup.cpf(9 digits).
INSERT INTO velno_setup.cliente_base (codigo, tipo, razao_social, fantasia, id_cidade, situacao, cgc,
       cgc_matriz, ativa, limite_credito, limite_pedido, tipo_limite, bloqueio_limite,
       ignorar_matriz, forma_analise, contato) VALUES
  (1001, 'J', 'Silva & Souza Comércio de Alimentos Ltda', 'Supermercado Bom Preço', 1, 1,
   velno_setup.cnpj('112223330001'), NULL, 1, 50000, 15000, 'P', 1, 0, 1, 'Roberto Silva'),
  (1002, 'J', 'Mercado Santa Luzia Ltda - ME', 'Mercado Santa Luzia', 2, 1,
   velno_setup.cnpj('234567810001'), NULL, 1, 30000, 8000, 'P', 1, 0, 1, 'Luzia Ferreira'),
  (1003, 'J', 'Comercial Estrela Ltda', 'Açougue Estrela', 3, 1,
   velno_setup.cnpj('345678920001'), NULL, 1, 20000, 5000, 'P', 1, 0, 1, 'Carlos Pereira'),
  (1004, 'F', 'José Carlos Oliveira', 'Mercearia do José', 4, 1,
   velno_setup.cpf('529982247'), NULL, 1, 5000, 2000, 'P', 1, 0, 1, 'José Carlos Oliveira'),
  (1005, 'J', 'Panificadora Nova Era Ltda', 'Padaria Nova Era', 16, 1,
   velno_setup.cnpj('456789030001'), NULL, 1, 15000, 4000, 'P', 1, 0, 1, 'Helena Costa'),
  (1006, 'J', 'Primavera Refeições Ltda', 'Restaurante Primavera', 9, 2,
   velno_setup.cnpj('567890140001'), NULL, 1, 25000, 6000, 'P', 1, 0, 1, 'Paulo Ribeiro'),
  (1007, 'J', 'Gaúcha Carnes e Grelhados Ltda', 'Churrascaria Gaúcha', 20, 3,
   velno_setup.cnpj('678901250001'), NULL, 0, 40000, 10000, 'P', 1, 0, 1, 'Fábio Martins'),
  (1008, 'J', 'Rede Econômica Comércio de Alimentos Ltda', 'Rede Econômica - Matriz', 1, 1,
   velno_setup.cnpj('789012360001'), velno_setup.cnpj('789012360001'), 1, 200000, 60000, 'P', 1, 0, 1, 'Sandra Gomes'),
  (1009, 'J', 'Rede Econômica Comércio de Alimentos Ltda', 'Rede Econômica - Loja 2', 7, 1,
   velno_setup.cnpj('789012360002'), velno_setup.cnpj('789012360001'), 1, 50000, 15000, 'P', 1, 0, 1, 'Márcio Dias'),
  (1010, 'J', 'Rede Econômica Comércio de Alimentos Ltda', 'Rede Econômica - Loja 3', 2, 1,
   velno_setup.cnpj('789012360003'), velno_setup.cnpj('789012360001'), 1, 50000, 15000, 'P', 1, 1, 1, 'Renata Alves'),
  (1011, 'F', 'Maria Aparecida Santos', 'Lanchonete da Maria', 11, 1,
   velno_setup.cpf('123456789'), NULL, 1, 3000, 1000, 'P', 1, 0, 1, 'Maria Aparecida Santos'),
  (1012, 'J', 'Empório Central da Amazônia Ltda', 'Empório Central', 43, 1,
   velno_setup.cnpj('890123470001'), NULL, 1, 35000, 9000, 'P', 1, 0, 1, 'Diego Nascimento'),
  (1013, 'J', 'Hortifruti Boa Vista Ltda', 'Hortifruti Boa Vista', 23, 1,
   velno_setup.cnpj('901234580001'), NULL, 1, 12000, 3000, 'P', 1, 0, 1, 'Aline Moreira'),
  (1014, 'J', 'Casa de Carnes Ideal Ltda', 'Casa de Carnes Ideal', 27, 4,
   velno_setup.cnpj('135792460001'), NULL, 1, 10000, 3000, 'P', 1, 0, 1, 'Gustavo Ramos'),
  (1015, 'J', 'Planalto Hotelaria Ltda', 'Hotel Planalto', 29, 1,
   velno_setup.cnpj('246813570001'), NULL, 1, 60000, 20000, 'P', 1, 0, 1, 'Cristina Lopes'),
  (1016, 'J', 'Imperial Pizzas e Massas Ltda', 'Pizzaria Imperial', 32, 1,
   velno_setup.cnpj('975318640001'), NULL, 1, 18000, 5000, 'P', 1, 0, 2, 'Antônio Santana'),
  (1017, 'F', 'Pedro Henrique Lima', 'Açougue do Pedro', 17, 1,
   velno_setup.cpf('987654321'), NULL, 1, 4000, 1500, 'P', 1, 0, 1, 'Pedro Henrique Lima'),
  (1018, 'J', 'Aliança Minimercados Ltda', 'Minimercado Aliança', 34, 1,
   velno_setup.cnpj('864209750001'), NULL, 1, 22000, 7000, 'D', 1, 0, 1, 'Simone Araújo'),
  (1019, 'J', 'Cantina Bela Vista Ltda', 'Cantina Bela Vista', 5, 1,
   velno_setup.cnpj('753108640001'), NULL, 1, 16000, 4000, 'P', 0, 0, 1, 'Eduardo Freitas'),
  (1020, 'J', 'Atacadão Progresso Ltda', 'Atacadão Progresso', 12, 5,
   velno_setup.cnpj('642097530001'), NULL, 1, 0, 0, 'P', 1, 0, 1, 'Ricardo Monteiro');

SELECT velno_setup.insere_clientes();

-- Links. 1011, 1013 and 1020 have no agent; 1010's link to joao and 1014's link
-- to mariana were removed.
INSERT INTO velno_fin.cliente_representante (codigo_cliente, codigo_representante, data_inclusao,
                                             data_exclusao, usuario_exclusao) VALUES
  (1001, 1, TIMESTAMP '2021-03-01 09:00:00', NULL, NULL),
  (1002, 1, TIMESTAMP '2021-03-01 09:00:00', NULL, NULL),
  (1002, 2, TIMESTAMP '2022-05-10 09:00:00', NULL, NULL),
  (1003, 2, TIMESTAMP '2021-04-01 09:00:00', NULL, NULL),
  (1004, 1, TIMESTAMP '2021-04-01 09:00:00', NULL, NULL),
  (1005, 3, TIMESTAMP '2021-05-01 09:00:00', NULL, NULL),
  (1006, 1, TIMESTAMP '2021-05-01 09:00:00', NULL, NULL),
  (1007, 3, TIMESTAMP '2021-06-01 09:00:00', NULL, NULL),
  (1008, 1, TIMESTAMP '2021-06-01 09:00:00', NULL, NULL),
  (1008, 2, TIMESTAMP '2021-06-01 09:00:00', NULL, NULL),
  (1009, 1, TIMESTAMP '2021-06-01 09:00:00', NULL, NULL),
  (1010, 1, TIMESTAMP '2021-06-01 09:00:00', NULL, NULL),
  (1010, 2, TIMESTAMP '2021-06-01 09:00:00', TIMESTAMP '2024-01-15 10:00:00', 'mariana'),
  (1012, 3, TIMESTAMP '2021-07-01 09:00:00', NULL, NULL),
  (1014, 2, TIMESTAMP '2021-07-01 09:00:00', NULL, NULL),
  (1014, 1, TIMESTAMP '2021-07-01 09:00:00', TIMESTAMP '2024-02-20 16:00:00', 'joao'),
  (1015, 3, TIMESTAMP '2021-08-01 09:00:00', NULL, NULL),
  (1015, 1, TIMESTAMP '2021-08-01 09:00:00', NULL, NULL),
  (1016, 2, TIMESTAMP '2021-08-01 09:00:00', NULL, NULL),
  (1017, 3, TIMESTAMP '2021-09-01 09:00:00', NULL, NULL),
  (1018, 1, TIMESTAMP '2021-09-01 09:00:00', NULL, NULL),
  (1019, 2, TIMESTAMP '2021-10-01 09:00:00', NULL, NULL);

SELECT velno_setup.ajusta_sequencias();

-- ---------------------------------------------------------------- work list
-- Schedules, attendances and orders relative to today (velno_setup.hoje(), the
-- date of velno.sysdate() when the set is built; velno_setup.renova_agenda()
-- moves them to a later today). Work list of mariana in company 1:
--   A 1001 (today 14:00), 1006 (tomorrow 10:00, blocked), 1015 (in 3 days 15:30)
--   B 1002 (2 days ago 10:00, never attended)
--   L 1004 (today's 09:00 schedule attended at 09:30, no order)
--   M 1008 (attended today 10:00, order 1 of today)
--   C 1009 (buys Monday to Saturday at 10:00)
--   N 1010 (no purchase day; last purchase 20 days ago), 1018 (no purchase
--     day; today's order 3 is cancelled; a schedule of 5 days ago was attended)
-- Others in company 1: 1003 M (joao), 1016 B (joao), 1013 A (no agent; mariana's
-- schedule). Company 2: 1005 A and 1012 L (carla).
SELECT velno_setup.parametros_worklist();

UPDATE velno_fin.cliente
   SET compra_seg = 1, compra_ter = 1, compra_qua = 1, compra_qui = 1, compra_sex = 1, compra_sab = 1,
       compra_seg_horario = TIMESTAMP '1899-12-30 10:00:00', compra_ter_horario = TIMESTAMP '1899-12-30 10:00:00',
       compra_qua_horario = TIMESTAMP '1899-12-30 10:00:00', compra_qui_horario = TIMESTAMP '1899-12-30 10:00:00',
       compra_sex_horario = TIMESTAMP '1899-12-30 10:00:00', compra_sab_horario = TIMESTAMP '1899-12-30 10:00:00'
 WHERE codigo_cliente = 1009;
UPDATE velno_fin.cliente
   SET compra_seg = 0, compra_ter = 0, compra_qua = 0, compra_qui = 0, compra_sex = 0, compra_sab = 0,
       compra_seg_horario = NULL, compra_ter_horario = NULL, compra_qua_horario = NULL,
       compra_qui_horario = NULL, compra_sex_horario = NULL, compra_sab_horario = NULL
 WHERE codigo_cliente IN (1010, 1018);

INSERT INTO velno_crm.agenda_callcenter (id_agenda_callcenter, codigo_empresa, id_agente_vendas, codigo_cliente,
       data_criacao, data_agenda, id_tipo_ocorrencia, nome_contato, telefone, usuario)
SELECT id, emp, agente, cliente, velno_setup.hoje() - 7 + interval '09:00', velno_setup.hoje() + dias + hora,
       4, contato, '(11) 3333-0000', login
  FROM (VALUES
    (1, 1, 1, 1001,  0, interval '14:00', 'ROBERTO SILVA', 'mariana'),
    (2, 1, 1, 1002, -2, interval '10:00', 'LUZIA FERREIRA', 'mariana'),
    (3, 1, 1, 1004,  0, interval '09:00', 'JOSÉ CARLOS OLIVEIRA', 'mariana'),
    (4, 1, 1, 1006,  1, interval '10:00', 'PAULO RIBEIRO', 'mariana'),
    (5, 1, 1, 1015,  3, interval '15:30', 'CRISTINA LOPES', 'mariana'),
    (6, 1, 1, 1018, -5, interval '11:00', 'SIMONE ARAÚJO', 'mariana'),
    (7, 1, 2, 1016, -1, interval '16:00', 'ANTÔNIO SANTANA', 'joao'),
    (8, 1, 1, 1013,  1, interval '09:00', 'ALINE MOREIRA', 'mariana'),
    (9, 2, 3, 1005,  0, interval '11:00', 'HELENA COSTA', 'carla')
  ) v(id, emp, agente, cliente, dias, hora, contato, login);

INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa, id_agenda_callcenter,
       codigo_cliente, id_agente_vendas, inicio_atendimento, final_atendimento, nome_contato, telefone,
       tipo_atendimento)
SELECT id, emp, agenda, cliente, agente, velno_setup.hoje() + dias + hora,
       velno_setup.hoje() + dias + hora + interval '10 minutes', contato, '(11) 3333-0000', 'A'
  FROM (VALUES
    (1, 1, 3,    1004, 1,  0, interval '09:30', 'JOSÉ CARLOS OLIVEIRA'),
    (2, 1, NULL, 1008, 1,  0, interval '10:00', 'SANDRA GOMES'),
    (3, 1, 6,    1018, 1, -5, interval '11:05', 'SIMONE ARAÚJO'),
    (4, 1, NULL, 1003, 2,  0, interval '08:45', 'CARLOS PEREIRA'),
    (5, 2, NULL, 1012, 3,  0, interval '09:15', 'DIEGO NASCIMENTO')
  ) v(id, emp, agenda, cliente, agente, dias, hora, contato);

INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,
       codigo_representante, sequencial_regiao_venda, sequencial_categoria_pedido, sequencial_tabela_preco,
       sequencial_condicao_pagamento, id_especie_cobranca, situacao, fechado, mercado, origem,
       data_emissao, data_entrega, data_criacao, data_cancelamento, usuario_digitacao, usuario_criacao,
       tipo_frete, valor_total, pedido_cliente)
SELECT id, CAST(id AS text), emp, cliente, agente, c.sequencial_regiao_venda, 1, emp, 1, 1, sit, 1, 'I', 'T',
       velno_setup.hoje() + dias, velno_setup.hoje() + dias + 2, velno_setup.hoje() + dias + hora,
       CASE WHEN sit = 'C' THEN velno_setup.hoje() + dias + hora + interval '1 hour' END,
       login, login, 'C', valor, 'S/N'
  FROM (VALUES
    (1, 1, 1008, 1,   0, interval '10:08', 'A',  4850.00, 'mariana'),
    (2, 1, 1010, 1, -20, interval '14:00', 'F',  3120.50, 'mariana'),
    (3, 1, 1018, 1,   0, interval '08:30', 'C',  1200.00, 'mariana'),
    (4, 1, 1003, 2,   0, interval '08:52', 'E',  2310.00, 'joao'),
    (5, 1, 1001, 1, -30, interval '11:00', 'F', 12500.00, 'mariana'),
    (6, 1, 1002, 2, -10, interval '15:20', 'F',  5400.00, 'joao'),
    (7, 1, 1004, 1, -40, interval '09:40', 'F',   980.00, 'mariana'),
    (8, 1, 1004, 1,  -5, interval '10:10', 'C',   750.00, 'mariana'),
    (9, 1, 1009, 1, -15, interval '16:45', 'A',  8900.00, 'mariana')
  ) v(id, emp, cliente, agente, dias, hora, sit, valor, login)
  JOIN velno_fin.cliente c ON c.codigo_cliente = v.cliente;

INSERT INTO velno_crm.historico_ocorrencia (id_historico_ocorrencia, id_atendimento_callcenter, id_tipo_ocorrencia,
       observacao, sequencial_pedido, codigo_empresa, codigo_cliente, nome_contato, telefone, id_agente_vendas,
       data_ocorrencia, usuario)
SELECT v.id, t.id_atendimento_callcenter, v.tipo, v.obs, v.pedido, t.codigo_empresa, t.codigo_cliente,
       t.nome_contato, t.telefone, t.id_agente_vendas, t.final_atendimento, v.login
  FROM (VALUES
    (1, 1, 2, 'Cliente sem necessidade no momento', NULL, 'mariana'),
    (2, 2, 1, 'Pedido registrado por telefone', 1, 'mariana'),
    (3, 3, 7, 'Cliente com estoque', NULL, 'mariana'),
    (4, 4, 1, 'Pedido registrado por telefone', 4, 'joao'),
    (5, 5, 2, 'Cliente sem necessidade no momento', NULL, 'carla')
  ) v(id, atendimento, tipo, obs, pedido, login)
  JOIN velno_crm.atendimento_callcenter t ON t.id_atendimento_callcenter = v.atendimento;

SELECT velno_setup.ajusta_sequencias_worklist();
SELECT velno_setup.marca_agenda_base();

-- Scheduling: entity phones of 1001 (three, one of them without area code)
-- and 1002 (one). Customer 1005's purchase days are cleared so the proposed
-- return date of the fixed set depends only on the occurrence type there.
INSERT INTO velno_ven.telefone_entidade (id_telefone_entidade, id_entidade, tipo_telefone, ddi, ddd, numero_telefone)
VALUES (1, 1001, 'CO', NULL, '11', '3222-1001'),
       (2, 1001, 'CE', NULL, '11', '98888-1001'),
       (3, 1001, 'RC', '55', NULL, '3222-9999'),
       (4, 1002, 'FX', NULL, '19', '3444-1002');
SELECT setval('velno_ven.sq_telefone_entidade', 4);
UPDATE velno_fin.cliente
   SET compra_seg = 0, compra_ter = 0, compra_qua = 0, compra_qui = 0, compra_sex = 0, compra_sab = 0,
       compra_seg_horario = NULL, compra_ter_horario = NULL, compra_qua_horario = NULL,
       compra_qui_horario = NULL, compra_sex_horario = NULL, compra_sab_horario = NULL
 WHERE codigo_cliente = 1005;
