-- Reference data shared by every scale: states, cities, customer situations,
-- freight modes, the configuration row. Fixed: tests may rely on these ids.

INSERT INTO velno_mat.estado (uf, nome, codigo_regiao_uf) VALUES
  ('RO', 'Rondônia', 11), ('AC', 'Acre', 12), ('AM', 'Amazonas', 13),
  ('RR', 'Roraima', 14), ('PA', 'Pará', 15), ('AP', 'Amapá', 16),
  ('TO', 'Tocantins', 17), ('MA', 'Maranhão', 21), ('PI', 'Piauí', 22),
  ('CE', 'Ceará', 23), ('RN', 'Rio Grande do Norte', 24), ('PB', 'Paraíba', 25),
  ('PE', 'Pernambuco', 26), ('AL', 'Alagoas', 27), ('SE', 'Sergipe', 28),
  ('BA', 'Bahia', 29), ('MG', 'Minas Gerais', 31), ('ES', 'Espírito Santo', 32),
  ('RJ', 'Rio de Janeiro', 33), ('SP', 'São Paulo', 35), ('PR', 'Paraná', 41),
  ('SC', 'Santa Catarina', 42), ('RS', 'Rio Grande do Sul', 43),
  ('MS', 'Mato Grosso do Sul', 50), ('MT', 'Mato Grosso', 51), ('GO', 'Goiás', 52),
  ('DF', 'Distrito Federal', 53)
ON CONFLICT (uf) DO NOTHING;

-- Cities: id, name, state, municipality code, area code. The customer
-- generator also keeps a postal-code prefix per city (velno_setup.cidade_cep).
CREATE TABLE IF NOT EXISTS velno_setup.cidade_cep (
  id_cidade   numeric(10) PRIMARY KEY,
  prefixo     char(5) NOT NULL,
  regiao      numeric(10) NOT NULL   -- sales region of the generated customers
);

INSERT INTO velno_fin.cidade (id_cidade, descricao, uf, codigo_ibge, ddd) VALUES
  ( 1, 'São Paulo', 'SP', 3550308, 11), ( 2, 'Campinas', 'SP', 3509502, 19),
  ( 3, 'Santos', 'SP', 3548500, 13), ( 4, 'Ribeirão Preto', 'SP', 3543402, 16),
  ( 5, 'Sorocaba', 'SP', 3552205, 15), ( 6, 'São José do Rio Preto', 'SP', 3549805, 17),
  ( 7, 'Guarulhos', 'SP', 3518800, 11), ( 8, 'Bauru', 'SP', 3506003, 14),
  ( 9, 'Rio de Janeiro', 'RJ', 3304557, 21), (10, 'Niterói', 'RJ', 3303302, 21),
  (11, 'Belo Horizonte', 'MG', 3106200, 31), (12, 'Uberlândia', 'MG', 3170206, 34),
  (13, 'Juiz de Fora', 'MG', 3136702, 32), (14, 'Contagem', 'MG', 3118601, 31),
  (15, 'Vitória', 'ES', 3205309, 27), (16, 'Curitiba', 'PR', 4106902, 41),
  (17, 'Londrina', 'PR', 4113700, 43), (18, 'Maringá', 'PR', 4115200, 44),
  (19, 'Cascavel', 'PR', 4104808, 45), (20, 'Porto Alegre', 'RS', 4314902, 51),
  (21, 'Caxias do Sul', 'RS', 4305108, 54), (22, 'Pelotas', 'RS', 4314407, 53),
  (23, 'Florianópolis', 'SC', 4205407, 48), (24, 'Joinville', 'SC', 4209102, 47),
  (25, 'Blumenau', 'SC', 4202404, 47), (26, 'Chapecó', 'SC', 4204202, 49),
  (27, 'Goiânia', 'GO', 5208707, 62), (28, 'Anápolis', 'GO', 5201108, 62),
  (29, 'Brasília', 'DF', 5300108, 61), (30, 'Campo Grande', 'MS', 5002704, 67),
  (31, 'Cuiabá', 'MT', 5103403, 65), (32, 'Salvador', 'BA', 2927408, 71),
  (33, 'Feira de Santana', 'BA', 2910800, 75), (34, 'Recife', 'PE', 2611606, 81),
  (35, 'Fortaleza', 'CE', 2304400, 85), (36, 'Natal', 'RN', 2408102, 84),
  (37, 'João Pessoa', 'PB', 2507507, 83), (38, 'Maceió', 'AL', 2704302, 82),
  (39, 'Aracaju', 'SE', 2800308, 79), (40, 'Teresina', 'PI', 2211001, 86),
  (41, 'São Luís', 'MA', 2111300, 98), (42, 'Belém', 'PA', 1501402, 91),
  (43, 'Manaus', 'AM', 1302603, 92), (44, 'Porto Velho', 'RO', 1100205, 69),
  (45, 'Boa Vista', 'RR', 1400100, 95), (46, 'Macapá', 'AP', 1600303, 96),
  (47, 'Rio Branco', 'AC', 1200401, 68), (48, 'Palmas', 'TO', 1721000, 63)
ON CONFLICT (id_cidade) DO NOTHING;
SELECT setval('velno_fin.sq_cidade', CAST((SELECT max(id_cidade) FROM velno_fin.cidade) AS bigint));

-- Sales regions (their table comes with the order area): 1 São Paulo capital
-- and Guarulhos, 2 São Paulo interior and coast, 3 rest of the South-East,
-- 4 South, 5 Centre-West, North and North-East.
INSERT INTO velno_setup.cidade_cep (id_cidade, prefixo, regiao) VALUES
  ( 1, '01310', 1), ( 2, '13010', 2), ( 3, '11010', 2), ( 4, '14010', 2),
  ( 5, '18010', 2), ( 6, '15010', 2), ( 7, '07010', 1), ( 8, '17010', 2),
  ( 9, '20010', 3), (10, '24020', 3), (11, '30110', 3), (12, '38400', 3),
  (13, '36010', 3), (14, '32010', 3), (15, '29010', 3), (16, '80010', 4),
  (17, '86010', 4), (18, '87010', 4), (19, '85801', 4), (20, '90010', 4),
  (21, '95010', 4), (22, '96010', 4), (23, '88010', 4), (24, '89201', 4),
  (25, '89010', 4), (26, '89801', 4), (27, '74003', 5), (28, '75020', 5),
  (29, '70040', 5), (30, '79002', 5), (31, '78005', 5), (32, '40010', 5),
  (33, '44001', 5), (34, '50010', 5), (35, '60010', 5), (36, '59010', 5),
  (37, '58010', 5), (38, '57010', 5), (39, '49010', 5), (40, '64000', 5),
  (41, '65010', 5), (42, '66010', 5), (43, '69005', 5), (44, '76801', 5),
  (45, '69301', 5), (46, '68900', 5), (47, '69900', 5), (48, '77001', 5)
ON CONFLICT (id_cidade) DO NOTHING;

INSERT INTO velno_fin.situacao_cliente (sequencial_situacao_cliente, codigo_situacao, descricao, bloqueia_venda) VALUES
  (1, 'ATV', 'Ativo', 0),
  (2, 'BLQ', 'Bloqueado pelo financeiro', 1),
  (3, 'INA', 'Inativo', 1),
  (4, 'NOV', 'Cliente novo', 0),
  (5, 'ESP', 'Em análise de crédito', 0)
ON CONFLICT (sequencial_situacao_cliente) DO NOTHING;
SELECT setval('velno_fin.sq_situacao_cliente', 5);

INSERT INTO velno_fis.modalidade_frete_nfe (codigo_modalidade_frete, descricao) VALUES
  (0, 'Contratação do frete por conta do remetente (CIF)'),
  (1, 'Contratação do frete por conta do destinatário (FOB)'),
  (2, 'Contratação do frete por conta de terceiros'),
  (3, 'Transporte próprio por conta do remetente'),
  (4, 'Transporte próprio por conta do destinatário'),
  (9, 'Sem ocorrência de transporte')
ON CONFLICT (codigo_modalidade_frete) DO NOTHING;

-- The one configuration row. Brazil's country code (not 5860, which switches
-- on the foreign-currency logic); Delphi-style edit masks for CNPJ and CPF.
INSERT INTO velno.config_velno (codigo_pais_empresa, moeda_estrangeira1, mascara_cnpj, mascara_cpf,
                                aprovacao_limite_credito, utiliza_telemarketing,
                                condicao_pagamento_vista, utiliza_tabela_preco)
SELECT 1058, NULL, '99.999.999/9999-99;0;_', '999.999.999-99;0;_', 1, 1, 1, 1
 WHERE NOT EXISTS (SELECT 1 FROM velno.config_velno);
