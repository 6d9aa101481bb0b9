-- Registration tests: a company whose CNPJ is alphanumeric (2101), with one
-- delivery place and two phones; the postal codes the CEP search finds.
INSERT INTO velno_ven.entidade (id_entidade, codigo_entidade, ativa, tipo_entidade, cpf_cnpj, nome, fantasia,
       cep, endereco, numero, bairro, cidade, uf, fone, fax, celular, e_mail, contato, caixa_postal)
VALUES (2101, 2101, 1, 'J', '12.ABC.345/01DE-35', 'Laticínios Letra Ltda', 'Laticínios Letra',
        '01310-100', 'Avenida Paulista', '2000', 'Bela Vista', 'São Paulo', 'SP',
        '(11) 3200-4000', '(11) 3200-4001', '(11) 99200-4000', 'compras@letra.com.br', 'Bia Letra', '1234');

INSERT INTO velno_fin.cliente (codigo_cliente, id_entidade, cgc, razao_social, nome_fantazia, tipo_pessoa,
       limite_credito, limite_pedido, sequencial_situacao_cliente, uf, inscricao_estadual,
       endereco, numero, bairro, cidade, cep, fone, fax, e_mail, caixa_postal, ponto_referencia,
       endereco_cobranca, numero_cobranca, bairro_cobranca, cidade_cobranca, uf_cobranca, cep_cobranca,
       fone_cobranca, e_mail_cobranca, cnpj_cobranca)
VALUES (2101, 2101, '12.ABC.345/01DE-35', 'Laticínios Letra Ltda', 'Laticínios Letra', 'J',
        7000, 2500, 1, 'SP', '110.042.490.114',
        'Avenida Paulista', '2000', 'Bela Vista', 'São Paulo', '01310-100', '(11) 3200-4000', '(11) 3200-4001',
        'compras@letra.com.br', '1234', 'Em frente ao parque',
        'Rua Augusta', '15', 'Consolação', 'São Paulo', 'SP', '01305-000',
        '(11) 3200-4010', 'financeiro@letra.com.br', '12.ABC.345/01DE-35');

INSERT INTO velno_fin.local_entrega (sequencial_local_entrega, codigo_cliente, codigo_local, endereco, bairro,
       cidade, uf, cep, telefone, cnpj_cobranca, itinerario)
VALUES (2101, 2101, '2101', 'Rua da Mooca', 'Mooca', 'São Paulo', 'SP', '03104-000', '(11) 3200-4020',
        '12.ABC.345/01DE-35', 'Zona Leste');

INSERT INTO velno_ven.telefone_entidade (id_telefone_entidade, id_entidade, tipo_telefone, ddi, ddd,
       numero_telefone)
VALUES (2101, 2101, 'PR', '55', '11', '32004000'),
       (2102, 2101, 'CE', '55', '11', '992004000');

INSERT INTO velno_fin.cep (cep, logradouro, bairro, codigo_cidade, uf)
VALUES ('01305-000', 'Rua Augusta', 'Consolação', 1, 'SP'),
       ('13010-111', 'Rua Treze de Maio', 'Centro', 2, 'SP')
ON CONFLICT (cep) DO NOTHING;
