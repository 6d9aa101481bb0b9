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
