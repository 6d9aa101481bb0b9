-- Customers of the call session's customer and financial tests (2001..2004).
-- They have no agent link, so the work list never shows them; the tests add
-- their orders, titles, cheques and blocks themselves.
--   2001 plain company, both addresses complete, limits 10.000 / 3.000.
--   2002 head office of a chain (CGC_MATRIZ = its own CGC), limits 80.000 / 20.000.
--   2003 store of 2002's chain, limits 5.000 / 1.000; credit analysed by
--        supplier 1 (FORMA_ANALISE_CREDITO 2).
--   2004 billing street and district missing, no limits.
INSERT INTO velno_ven.entidade (id_entidade, codigo_entidade, ativa, tipo_entidade, cpf_cnpj, nome, fantasia,
       rg_inscricao, inscricao_municipal, cep, endereco, numero, bairro, cidade, uf, fone, fax, celular, e_mail,
       contato, data_cadastro)
VALUES (2001, 2001, 1, 'J', velno_setup.cnpj('314159260001'), 'Frios Pi Comércio Ltda', 'Frios Pi',
        NULL, '778899', '01310-100', 'Avenida Paulista', '1000', 'Bela Vista', 'São Paulo', 'SP',
        '(11) 3100-2000', NULL, '(11) 99100-2000', 'compras@friospi.com.br', 'Ana Pi',
        TIMESTAMP '2020-02-03 10:00:00'),
       (2002, 2002, 1, 'J', velno_setup.cnpj('271828180001'), 'Rede Euler Supermercados Ltda', 'Rede Euler - Matriz',
        NULL, NULL, '13010-000', 'Rua Barão de Jaguara', '50', 'Centro', 'Campinas', 'SP',
        '(19) 3200-1000', NULL, NULL, 'matriz@euler.com.br', NULL, TIMESTAMP '2019-05-06 09:00:00'),
       (2003, 2003, 1, 'J', velno_setup.cnpj('271828180002'), 'Rede Euler Supermercados Ltda', 'Rede Euler - Loja 2',
        NULL, NULL, '13015-000', 'Rua Conceição', '77', 'Cambuí', 'Campinas', 'SP',
        '(19) 3200-2000', NULL, NULL, 'loja2@euler.com.br', NULL, TIMESTAMP '2021-07-08 09:00:00'),
       (2004, 2004, 1, 'F', velno_setup.cpf('161803398'), 'Áurea Proporção', NULL,
        '12345678-9', NULL, '80010-000', NULL, NULL, NULL, 'Curitiba', 'PR',
        NULL, NULL, NULL, NULL, NULL, TIMESTAMP '2022-09-10 09:00:00');

INSERT INTO velno_fin.tipo_analise_credito (id_tipo_analise_credito, descricao, supplier_logotipo)
VALUES (1, 'ANÁLISE DE CRÉDITO EXTERNA', decode('89504e470d0a1a0a', 'hex'));

INSERT INTO velno_fin.cliente (codigo_cliente, id_entidade, cgc, cgc_matriz, razao_social, nome_fantazia,
       tipo_pessoa, limite_credito, limite_pedido, ignorar_limite_credito_matriz, sequencial_situacao_cliente,
       sequencial_regiao_venda, uf, inscricao_estadual, forma_analise_credito, id_tipo_analise_credito,
       endereco, numero, bairro, cidade, cep,
       endereco_cobranca, numero_cobranca, bairro_cobranca, cidade_cobranca, uf_cobranca, cep_cobranca)
SELECT e.id_entidade, e.id_entidade, e.cpf_cnpj, v.matriz, e.nome, e.fantasia, e.tipo_entidade,
       v.limite, v.limite_pedido, v.ignorar, 1, 1, e.uf, v.ie, v.forma, v.analise,
       e.endereco, e.numero, e.bairro, e.cidade, e.cep,
       v.end_cob, v.num_cob, v.bairro_cob, v.cidade_cob, v.uf_cob, e.cep
  FROM velno_ven.entidade e
  JOIN (VALUES (2001, NULL, 10000, 3000, NULL, '110.042.490.114', 1, NULL,
                'Rua Augusta', '12', 'Consolação', 'São Paulo', 'SP'),
               (2002, velno_setup.cnpj('271828180001'), 80000, 20000, 0, '244.109.117.110', 1, NULL,
                'Rua Barão de Jaguara', '50', 'Centro', 'Campinas', 'SP'),
               (2003, velno_setup.cnpj('271828180001'), 5000, 1000, 0, '244.109.118.119', 2, 1,
                'Rua Barão de Jaguara', '50', 'Centro', 'Campinas', 'SP'),
               (2004, NULL, NULL, NULL, NULL, NULL, 1, NULL,
                NULL, '7', NULL, 'Curitiba', 'PR'))
       AS v(codigo, matriz, limite, limite_pedido, ignorar, ie, forma, analise,
            end_cob, num_cob, bairro_cob, cidade_cob, uf_cob)
    ON v.codigo = e.id_entidade;
