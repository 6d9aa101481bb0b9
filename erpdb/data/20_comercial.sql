-- Demo-data generator, commercial part: the product catalogue and everything
-- an order is priced and taken with. Deterministic like 10_generator.sql
-- (hashes of row numbers). Called by velno_setup.gera:
--   velno_setup.gera_produtos(p_produtos)              before the card orders
--   velno_setup.gera_comercial(p_empresas, p_produtos, p_tabelas)
-- Dates are relative to velno_setup.hoje(); velno_setup.renova_agenda()
-- moves them with the work list's. README "Demo data" lists what comes out.

-- ---------------------------------------------------------------- products
-- The 24 kinds of the catalogue: unit, billing unit, net weight of one unit,
-- line, units per package and base price (per kg when billed by weight, else
-- per unit).
CREATE OR REPLACE FUNCTION velno_setup.catalogo() RETURNS TABLE (k integer, nome text, un text, un_peso text,
       peso numeric, linha integer, embalagem integer, preco numeric)
LANGUAGE sql IMMUTABLE AS $$
  VALUES
    (0, 'PICANHA BOVINA RESFRIADA', 'KG', 'KG', 1.300, 1, 1, 69.90),
    (1, 'CONTRAFILE BOVINO RESFRIADO', 'KG', 'KG', 4.000, 1, 1, 49.90),
    (2, 'ALCATRA BOVINA RESFRIADA', 'KG', 'KG', 3.500, 1, 1, 44.90),
    (3, 'COSTELA BOVINA CONGELADA', 'KG', 'KG', 6.000, 1, 1, 24.90),
    (4, 'FRANGO INTEIRO CONGELADO', 'UN', 'KG', 2.200, 2, 1, 10.90),
    (5, 'COXA E SOBRECOXA CONGELADA', 'CX', 'KG', 18.000, 2, 1, 9.90),
    (6, 'FILE DE PEITO DE FRANGO', 'CX', 'KG', 20.000, 2, 1, 16.90),
    (7, 'LINGUICA TOSCANA', 'KG', 'KG', 5.000, 3, 1, 17.90),
    (8, 'BACON EM MANTA', 'KG', 'KG', 3.000, 3, 1, 29.90),
    (9, 'PERNIL SUINO CONGELADO', 'KG', 'KG', 8.000, 3, 1, 15.90),
    (10, 'LOMBO SUINO RESFRIADO', 'KG', 'KG', 2.500, 3, 1, 21.90),
    (11, 'FILE DE TILAPIA CONGELADO', 'CX', 'KG', 10.000, 5, 1, 39.90),
    (12, 'QUEIJO MUSSARELA PECA', 'KG', 'KG', 4.000, 4, 1, 32.90),
    (13, 'PRESUNTO COZIDO PECA', 'KG', 'KG', 3.500, 4, 1, 27.90),
    (14, 'MORTADELA BOLOGNA', 'KG', 'KG', 5.000, 4, 1, 14.90),
    (15, 'SALSICHA HOT DOG', 'CX', 'KG', 5.000, 3, 1, 12.90),
    (16, 'HAMBURGUER BOVINO 56G', 'CX', 'KG', 3.360, 6, 1, 24.90),
    (17, 'BATATA PALITO CONGELADA', 'UN', 'KG', 2.500, 6, 1, 13.90),
    (18, 'OLEO DE SOJA 900ML', 'UN', NULL, 0.900, 7, 20, 7.49),
    (19, 'ARROZ TIPO 1 5KG', 'UN', NULL, 5.000, 7, 6, 27.90),
    (20, 'FEIJAO CARIOCA 1KG', 'UN', NULL, 1.000, 7, 10, 8.49),
    (21, 'REFRIGERANTE COLA 2L', 'UN', NULL, 2.000, 7, 6, 9.99),
    (22, 'MANTEIGA COM SAL 500G', 'UN', NULL, 0.500, 4, 12, 13.90),
    (23, 'OVOS BRANCOS CAIXA 30 DZ', 'CX', NULL, 60.000, 7, 1, 189.00)
$$;

-- Products 1..max(p_produtos, 24): the kinds in turn, each after the first
-- round under one of six brands; each product is its own stock material.
CREATE OR REPLACE FUNCTION velno_setup.gera_produtos(p_produtos integer) RETURNS void
LANGUAGE sql AS $$
  INSERT INTO velno_mat.produto (sequencial_produto, codigo_produto, descricao, codigo_unidade_medida,
         codigo_unidade_peso, peso_liquido, sequencial_linha, codigo_material, quantidade_embalagem)
  SELECT g.n, CAST(1000 + g.n AS text),
         b.nome || CASE WHEN g.n > 24 THEN ' ' || (ARRAY['FRIBOI', 'SEARA', 'AURORA', 'SADIA', 'PERDIGAO',
                                                           'FRIMESA'])[1 + ((g.n - 1) / 24) % 6] ELSE '' END,
         b.un, b.un_peso, b.peso, b.linha, g.n, b.embalagem
    FROM generate_series(1, GREATEST(p_produtos, 24)) g(n)
    JOIN velno_setup.catalogo() b ON b.k = (g.n - 1) % 24
  ON CONFLICT (sequencial_produto) DO NOTHING;
$$;

-- Base price of every product in every company: the kind's price, a brand
-- spread of -8 % .. +8 %, company 2 onwards 3 % dearer; cents. Computed once
-- into tmp_preco_base by gera_comercial; the steps below read that table.
CREATE OR REPLACE FUNCTION velno_setup.precos_base(p_empresas integer, p_produtos integer)
RETURNS TABLE (sequencial_produto numeric, empresa integer, preco numeric)
LANGUAGE sql STABLE AS $$
  SELECT p.sequencial_produto, e,
         round(b.preco * (0.92 + velno_setup.h(CAST(p.sequencial_produto AS bigint), 120) % 17 / 100.0)
               * CASE WHEN e > 1 THEN 1.03 ELSE 1 END, 2)
    FROM velno_mat.produto p
    JOIN velno_setup.catalogo() b ON b.k = (p.sequencial_produto - 1) % 24
    CROSS JOIN generate_series(1, p_empresas) e
   WHERE p.sequencial_produto <= GREATEST(p_produtos, 24)
$$;

-- ---------------------------------------------------------------- price tables
-- Kinds of table by their place j in a company (sequencial = j * companies +
-- company, so each company's standard table has its company's number, as
-- the call-centre settings expect):
--   0 = 10 'UN' standard               1 = 20 'CA' wholesale, one mix quantity, bands
--   2 = 30 'CO' price per condition, bands per item
--   3 = 90 'UN' base (cost) table, 90 % of the products, sold by nobody
--   4 = 40 'UN' chains, on base table 3, 2 % granted on beef
--   5 = 50 'UN' blocked by its latest occurrence   6 = 60 'UN' cancelled
--   7.. = 100, 110, ... 'UN' regional tables
CREATE OR REPLACE FUNCTION velno_setup.tabelas_demo(p_empresas integer, p_tabelas integer)
RETURNS TABLE (seq integer, empresa integer, j integer, numero integer, descricao text, tipo text,
               variacao integer, qtde text, cancelado integer, fator numeric)
LANGUAGE sql IMMUTABLE AS $$
  SELECT t, 1 + (t - 1) % p_empresas, (t - 1) / p_empresas,
         CASE (t - 1) / p_empresas WHEN 0 THEN 10 WHEN 1 THEN 20 WHEN 2 THEN 30 WHEN 3 THEN 90 WHEN 4 THEN 40
              WHEN 5 THEN 50 WHEN 6 THEN 60 ELSE 100 + ((t - 1) / p_empresas - 7) * 10 END,
         CASE (t - 1) / p_empresas WHEN 0 THEN 'TABELA PADRÃO' WHEN 1 THEN 'TABELA ATACADO (MIX)'
              WHEN 2 THEN 'TABELA POR CONDIÇÃO' WHEN 3 THEN 'TABELA BASE (CUSTO)'
              WHEN 4 THEN 'TABELA REDES E FRANQUIAS' WHEN 5 THEN 'TABELA PROMOCIONAL (SUSPENSA)'
              WHEN 6 THEN 'TABELA 2024 (CANCELADA)' ELSE 'TABELA REGIONAL ' || ((t - 1) / p_empresas - 6) END,
         CASE (t - 1) / p_empresas WHEN 1 THEN 'CA' WHEN 2 THEN 'CO' ELSE 'UN' END,
         CASE WHEN (t - 1) / p_empresas IN (1, 2) THEN 1 ELSE 0 END,
         CASE (t - 1) / p_empresas WHEN 1 THEN 'P' ELSE 'I' END,
         CASE WHEN (t - 1) / p_empresas = 6 THEN 1 ELSE 0 END,
         CASE (t - 1) / p_empresas WHEN 1 THEN 0.97 WHEN 3 THEN 0.85 WHEN 4 THEN 0.98 WHEN 5 THEN 0.95
              WHEN 0 THEN 1 WHEN 2 THEN 1 WHEN 6 THEN 1
              ELSE 1 + ((((t - 1) / p_empresas) * 7) % 9 - 4) / 100.0 END
    FROM generate_series(1, p_tabelas) t
$$;

CREATE OR REPLACE FUNCTION velno_setup.gera_tabelas(p_empresas integer, p_produtos integer, p_tabelas integer)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa, numero_tabela, descricao,
         tipo_preco, variacao_unidade_vendida, tipo_qtde_negociada, cancelado)
  SELECT seq, empresa, numero, descricao, tipo, variacao, qtde, cancelado
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas);
  UPDATE velno_ven.tabela_preco t SET sequencial_tabela_preco_base = b.seq
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas) a
    JOIN velno_setup.tabelas_demo(p_empresas, p_tabelas) b ON b.empresa = a.empresa AND b.j = 3
   WHERE a.j = 4 AND t.sequencial_tabela_preco = a.seq;
  PERFORM setval('velno_ven.sq_tabela_preco', GREATEST(p_tabelas, 1));

  -- Released when created; the chains' table was reviewed and released
  -- again, the promotional one is blocked since ten days.
  INSERT INTO velno_ven.ocorrencia_tabela_preco (sequencial_tabela_preco, data, situacao, usuario, observacao)
  SELECT seq, velno_setup.hoje() - 400 + interval '8 hours', 'L', 'mariana', 'Tabela liberada'
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas)
  UNION ALL
  SELECT seq, velno_setup.hoje() - 30 + interval '17 hours', 'B', 'mariana', 'Revisão de preços'
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas) WHERE j IN (4, 5)
  UNION ALL
  SELECT seq, velno_setup.hoje() - 25 + interval '9 hours', 'L', 'mariana', 'Preços revisados'
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas) WHERE j = 4
  UNION ALL
  SELECT seq, velno_setup.hoje() - 10 + interval '18 hours', 'B', 'mariana', 'Promoção suspensa'
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas) WHERE j = 5
   ORDER BY 1, 2;

  -- Condition rules of the wholesale tables: cash as listed, later payment
  -- dearer; groceries pay a fixed 0,50 more in three instalments.
  INSERT INTO velno_ven.tabela_preco_condicao (sequencial_tabela_preco, sequencial_condicao_pagamento,
         sequencial_linha, tipo_regra, acrescimo, precisao)
  SELECT t.seq, r.cond, r.linha, r.tipo, r.acrescimo, r.precisao
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas) t
    CROSS JOIN (VALUES (1, NULL, NULL, NULL, NULL), (2, NULL, 'P', 1.5, 2), (3, NULL, 'P', 3.5, 2),
                       (4, NULL, 'P', 2.0, 2), (3, 7, 'V', 0.50, NULL))
               AS r(cond, linha, tipo, acrescimo, precisao)
   WHERE t.tipo = 'CA'
   ORDER BY t.seq, r.cond, r.linha NULLS FIRST;

  -- Item prices: floor 5 % under, ceiling 25 % over the price. Wholesale:
  -- bands up to 20 / 50 / 100 and above, 0 / -2 / -4 / -6 %. Per condition:
  -- one row per condition (cash, +2 %, +4,5 %, +3 %), bands up to 10 and
  -- above, 0 / -1,5 %. Packs of units count as one item in the bands.
  INSERT INTO velno_ven.item_preco (sequencial_tabela_preco, sequencial_produto, sequencial_condicao_pagamento,
         preco, preco_minimo, preco_maximo, desconto_concedido, quantidade_fator,
         faixa1, faixa2, faixa3, vlr_desconto_faixa, vlr_desconto_faixa2, vlr_desconto_faixa3, vlr_desconto_faixa4)
  SELECT t.seq, p.sequencial_produto, c.cond, x.preco,
         CASE WHEN t.j <> 3 THEN round(x.preco * 0.95, 2) END,
         CASE WHEN t.j <> 3 THEN round(x.preco * 1.25, 2) END,
         CASE WHEN t.j = 4 AND p.sequencial_linha = 1 THEN 2 ELSE 0 END,
         CASE WHEN p.codigo_unidade_medida = 'UN' AND p.quantidade_embalagem > 1 THEN p.quantidade_embalagem END,
         CASE t.j WHEN 1 THEN 20 WHEN 2 THEN 10 END,
         CASE t.j WHEN 1 THEN 50 END,
         CASE t.j WHEN 1 THEN 100 END,
         CASE WHEN t.j IN (1, 2) THEN 0 END,
         CASE t.j WHEN 1 THEN round(-x.preco * 0.02, 2) WHEN 2 THEN round(-x.preco * 0.015, 2) END,
         CASE t.j WHEN 1 THEN round(-x.preco * 0.04, 2) END,
         CASE t.j WHEN 1 THEN round(-x.preco * 0.06, 2) END
    FROM velno_setup.tabelas_demo(p_empresas, p_tabelas) t
    JOIN tmp_preco_base pb ON pb.empresa = t.empresa
    JOIN velno_mat.produto p ON p.sequencial_produto = pb.sequencial_produto
    LEFT JOIN (VALUES (1, 1.000), (2, 1.020), (3, 1.045), (4, 1.030)) c(cond, fator) ON t.tipo = 'CO'
    CROSS JOIN LATERAL (SELECT round(pb.preco * t.fator * COALESCE(c.fator, 1), 2) AS preco) x
   WHERE t.j <> 3 OR velno_setup.h(CAST(p.sequencial_produto AS bigint), 121) % 10 <> 0
   ORDER BY t.seq, p.sequencial_produto, c.cond;
END
$$;

-- ---------------------------------------------------------------- commercial terms
-- Every customer with an agent link has an owner, its lowest agent, and the
-- owner's home company; customer terms are written for that company.
CREATE OR REPLACE FUNCTION velno_setup.donos(p_empresas integer)
RETURNS TABLE (codigo_cliente numeric, rep numeric, empresa integer, hc bigint)
LANGUAGE sql STABLE AS $$
  SELECT cr.codigo_cliente, min(cr.codigo_representante),
         CAST(1 + (min(cr.codigo_representante) - 1) % p_empresas AS integer),
         velno_setup.h(CAST(cr.codigo_cliente AS bigint), 150)
    FROM velno_fin.cliente_representante cr
   WHERE cr.data_exclusao IS NULL
   GROUP BY cr.codigo_cliente
$$;

-- Companies an agent sells for: its home company, every one for the supervisor.
CREATE OR REPLACE FUNCTION velno_setup.empresas_agente(p_empresas integer)
RETURNS TABLE (rep numeric, empresa integer)
LANGUAGE sql STABLE AS $$
  SELECT r.codigo_representante, e.codigo_empresa
    FROM velno_fin.representante r
    JOIN velno_rh.funcionario f ON f.id_entidade = r.id_entidade
    JOIN velno_fis.empresa e ON e.codigo_empresa = CAST(1 + (r.codigo_representante - 1) % p_empresas AS integer)
                             OR r.codigo_representante = 1
$$;

CREATE OR REPLACE FUNCTION velno_setup.gera_termos(p_empresas integer, p_tabelas integer) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  CREATE TEMP TABLE tmp_dono ON COMMIT DROP AS SELECT * FROM velno_setup.donos(p_empresas);
  CREATE TEMP TABLE tmp_agente_empresa ON COMMIT DROP AS SELECT * FROM velno_setup.empresas_agente(p_empresas);

  -- Tables of the agents: their companies' tables but the base, the regional
  -- ones to every other agent. A few customers have their own: the wholesale
  -- table (default) and the standard one; chain stores the chains' table.
  INSERT INTO velno_ven.tabela_preco_representante (codigo_representante, sequencial_tabela_preco)
  SELECT a.rep, t.seq
    FROM tmp_agente_empresa a
    JOIN velno_setup.tabelas_demo(p_empresas, p_tabelas) t ON t.empresa = a.empresa
   WHERE t.j IN (0, 1, 2, 4, 5, 6) OR (t.j >= 7 AND (a.rep + t.j) % 2 = 0);
  INSERT INTO velno_fin.cliente_tabela_preco (codigo_cliente, sequencial_tabela_preco, padrao)
  SELECT d.codigo_cliente, t.seq, CASE WHEN t.j = 0 THEN 0 ELSE 1 END
    FROM tmp_dono d
    JOIN velno_fin.cliente c ON c.codigo_cliente = d.codigo_cliente
    JOIN velno_setup.tabelas_demo(p_empresas, p_tabelas) t ON t.empresa = d.empresa
   WHERE (c.cgc_matriz IS NULL AND d.hc % 100 < 15 AND t.j IN (0, 1))
      OR (c.cgc_matriz IS NOT NULL AND t.j = 4);

  -- Conditions per situation: active customers every condition, new ones
  -- cash and 30 days, the others cash only.
  INSERT INTO velno_fin.condicao_situacao (sequencial_situacao_cliente, sequencial_condicao_pagamento,
         codigo_empresa, principal)
  VALUES (1, 1, NULL, 1), (1, 2, NULL, 0), (1, 3, NULL, 0), (1, 4, NULL, 0),
         (4, 1, NULL, 1), (4, 2, NULL, 0), (5, 1, NULL, 1), (2, 1, NULL, 1), (3, 1, NULL, 1);

  -- Charge types: every agent boleto, deposit (orders of 300,00 or more) and
  -- card link (100,00 or more), every third also the card machine; a quarter
  -- of the customers their own (boleto as default, with card link or
  -- deposit). The machine takes cash only, deposit cash or 30 days.
  INSERT INTO velno_fin.especie_cobranca_repres (codigo_representante, id_especie_cobranca, pedido_minimo)
  SELECT r.codigo_representante, e.id, e.minimo
    FROM velno_fin.representante r
    JOIN velno_rh.funcionario f ON f.id_entidade = r.id_entidade
    CROSS JOIN (VALUES (1, 0), (2, 300.00), (3, 100.00), (4, 0)) e(id, minimo)
   WHERE e.id <> 4 OR r.codigo_representante % 3 = 0;
  INSERT INTO velno_fin.especie_cobranca_cliente (codigo_cliente, id_especie_cobranca, padrao)
  SELECT d.codigo_cliente, e.id, CASE WHEN e.id = 1 THEN 1 ELSE 0 END
    FROM tmp_dono d
    CROSS JOIN (VALUES (1), (2), (3)) e(id)
   WHERE d.hc % 100 BETWEEN 20 AND 44
     AND (e.id = 1 OR (e.id = 3 AND d.hc % 2 = 0) OR (e.id = 2 AND d.hc % 2 = 1));
  INSERT INTO velno_fin.especie_cobranca_condicao (id_especie_cobranca, sequencial_condicao_pagamento)
  VALUES (4, 1), (2, 1), (2, 2);

  -- Order categories (as the fixed test set) and their links: every agent
  -- sells "VENDA" (default), company 1's agents also bonuses, every fourth
  -- consignment, company 2's even agents export; some customers carry their
  -- own "VENDA" (default) and consignment.
  INSERT INTO velno_ven.categoria_pedido (sequencial_categoria_pedido, descricao, ativa, categoria_default,
         permissao_empresa, bloqueio_por_limite, necessita_aprovacao, sub_operacao, gerar_nota_remessa,
         informar_qtde_aux_mov_estoque, tolerancia) VALUES
    (1, 'VENDA', 1, 1, 0, 1, 0, 'VEN', 0, 0, 10),
    (2, 'BONIFICAÇÃO', 1, 0, 1, 0, 1, 'BON', 0, 0, 0),
    (3, 'REMESSA CONTA E ORDEM', 1, 0, 0, 1, 0, 'REM', 1, 1, 5),
    (4, 'EXPORTAÇÃO', 1, 0, 1, 0, 0, 'EXP', 0, 0, 0),
    (5, 'VENDA (DESATIVADA)', 0, 0, 0, 0, 0, 'VEN', 0, 0, 0);
  PERFORM setval('velno_ven.sq_categoria_pedido', 100);
  INSERT INTO velno_ven.categoria_pedido_empresa (sequencial_categoria_pedido, codigo_empresa)
  SELECT 2, 1 WHERE p_empresas >= 1 UNION ALL SELECT 4, 2 WHERE p_empresas >= 2;
  INSERT INTO velno_ven.categoria_pedido_representante (codigo_representante, sequencial_categoria_pedido, "default")
  SELECT DISTINCT a.rep, c.cat, CASE WHEN c.cat = 1 THEN 1 ELSE 0 END
    FROM tmp_agente_empresa a
    CROSS JOIN (VALUES (1), (2), (3), (4)) c(cat)
   WHERE c.cat = 1 OR (c.cat = 2 AND a.empresa = 1) OR (c.cat = 3 AND a.rep % 4 = 0)
      OR (c.cat = 4 AND a.empresa = 2 AND a.rep % 2 = 0);
  INSERT INTO velno_ven.categoria_pedido_cliente (codigo_cliente, sequencial_categoria_pedido, "default")
  SELECT d.codigo_cliente, c.cat, CASE WHEN c.cat = 1 THEN 1 ELSE 0 END
    FROM tmp_dono d CROSS JOIN (VALUES (1), (3)) c(cat)
   WHERE d.hc % 100 BETWEEN 45 AND 59;

  -- Agreements at every level: each company 0,5 % for everyone; the South
  -- 1,5 %, the far regions 2 % (company 1); card link +2 % and 30/60/90 days
  -- +1 % anywhere; every chain's head office 3 % for its stores; agents 2, 7,
  -- 12 ... 1 %; 6 % of the customers 2 to 5 % of their own (a third only
  -- with boleto).
  INSERT INTO velno_ven.condicao_desconto (codigo_empresa, codigo_cliente, sequencial_regiao_venda,
         codigo_representante, id_especie_cobranca, sequencial_condicao_pagamento, incluir_rede,
         desconto_financeiro, desconto_financeiro_acrescido, desconto_instrucao, desconto_instrucao_acrescido,
         desconto_acrescido_fifo)
  SELECT CAST(e AS numeric), CAST(NULL AS numeric), CAST(NULL AS numeric), CAST(NULL AS numeric),
         CAST(NULL AS numeric), CAST(NULL AS numeric), 0, 0, 0, 0.5, 0, 0
    FROM generate_series(1, p_empresas) e
  UNION ALL SELECT 1, NULL, 4, NULL, NULL, NULL, 0, 1.5, 0, 0, 0, 0
  UNION ALL SELECT 1, NULL, 5, NULL, NULL, NULL, 0, 2.0, 0, 0, 0, 0
  UNION ALL SELECT NULL, NULL, NULL, NULL, 3, NULL, 0, 0, 0, 2.0, 1, 1
  UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, 3, 0, 0, 0, 1.0, 1, 0
  UNION ALL
  SELECT NULL, c.codigo_cliente, NULL, NULL, NULL, NULL, 1, 3.0, 0, 0, 0, 0
    FROM velno_fin.cliente c WHERE c.cgc = c.cgc_matriz
  UNION ALL
  SELECT CAST(1 + (r.codigo_representante - 1) % p_empresas AS integer), NULL, NULL, r.codigo_representante,
         NULL, NULL, 0, 1.0, 0, 0, 0, 0
    FROM velno_fin.representante r
    JOIN velno_rh.funcionario f ON f.id_entidade = r.id_entidade
   WHERE r.codigo_representante % 5 = 2
  UNION ALL
  SELECT d.empresa, d.codigo_cliente, NULL, NULL, CASE WHEN d.hc % 3 = 0 THEN 1 END, NULL, 0,
         2 + d.hc % 4, 0, 0, 0, 0
    FROM tmp_dono d WHERE d.hc % 100 BETWEEN 60 AND 65
   ORDER BY 1, 2, 3, 4, 5, 6, 8, 10;

  -- Delivery places: a third of the customers one, some of them two (the
  -- second without number or district).
  INSERT INTO velno_fin.local_entrega (codigo_cliente, endereco, numero, bairro, cidade, uf, cep, ponto_referencia)
  SELECT c.codigo_cliente,
         left(velno_setup.pick(velno_setup.ruas(), velno_setup.h(CAST(c.codigo_cliente AS bigint) * 3 + i, 181)), 40),
         CASE WHEN i = 1 THEN CAST(1 + velno_setup.h(CAST(c.codigo_cliente AS bigint), 182) % 2000 AS text) END,
         CASE WHEN i = 1 THEN left(velno_setup.pick(velno_setup.bairros(),
                                                     velno_setup.h(CAST(c.codigo_cliente AS bigint), 183)), 30) END,
         c.cidade, c.uf, c.cep,
         CASE WHEN i = 1 THEN (ARRAY['Doca 1', 'Portão lateral', 'Recebimento pelos fundos'])
                                [1 + velno_setup.h(CAST(c.codigo_cliente AS bigint), 184) % 3] END
    FROM velno_fin.cliente c
    CROSS JOIN generate_series(1, 2) i
   WHERE velno_setup.h(CAST(c.codigo_cliente AS bigint), 180) % 100 < 35
     AND (i = 1 OR velno_setup.h(CAST(c.codigo_cliente AS bigint), 180) % 100 < 12)
   ORDER BY c.codigo_cliente, i;

  -- Commission types; one customer per company also buys as a distributor
  -- (an agent of the same entity, resale commission).
  INSERT INTO velno_fin.tipo_comissao (id_tipo_comissao, descricao, composicao)
  VALUES (1, 'COMISSÃO SOBRE VENDA', 'V'), (2, 'REVENDA', 'R');
  INSERT INTO velno_fin.representante (codigo_representante, nome_fantasia, razao_social, id_entidade,
         id_tipo_comissao, ativo)
  SELECT 900 + d.empresa, left(c.nome_fantazia, 60), left(c.razao_social, 60), c.id_entidade, 2, 1
    FROM (SELECT DISTINCT ON (d.empresa) d.empresa, d.codigo_cliente
            FROM tmp_dono d JOIN velno_fin.cliente c ON c.codigo_cliente = d.codigo_cliente
           WHERE c.tipo_pessoa = 'J' AND c.cgc_matriz IS NULL
           ORDER BY d.empresa, (c.nome_fantazia ~ '^(Distribuidora|Atacadão|Comercial)') DESC, d.codigo_cliente) d
    JOIN velno_fin.cliente c ON c.codigo_cliente = d.codigo_cliente;
  PERFORM setval('velno_fin.sq_representante',
                 CAST((SELECT max(codigo_representante) FROM velno_fin.representante) AS bigint));
END
$$;

-- ---------------------------------------------------------------- dated prices and stock
CREATE OR REPLACE FUNCTION velno_setup.gera_ofertas(p_empresas integer, p_produtos integer, p_tabelas integer)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  v_hoje date := velno_setup.hoje();
BEGIN
  -- FIFO campaigns per company: beef (band 1) and frozen food (band 2) in
  -- force, a clearance that ended; for the company's agents and its standard
  -- and wholesale tables; 25 products each at 12 % under the base price.
  INSERT INTO velno_ven.campanha_fifo (id_campanha_fifo, codigo_empresa, descricao, id_faixa_fifo,
         data_vigencia_inicial, data_vigencia_final)
  SELECT (e - 1) * 3 + k, e, d, faixa, v_hoje + ini, v_hoje + fim + interval '23:59:59'
    FROM generate_series(1, p_empresas) e
    CROSS JOIN (VALUES (1, 'FIFO CARNES BOVINAS', 1, -10, 20), (2, 'FIFO CONGELADOS', 2, -3, 40),
                       (3, 'FIFO QUEIMA DE ESTOQUE', 1, -60, -20)) c(k, d, faixa, ini, fim);
  PERFORM setval('velno_ven.sq_campanha_fifo', p_empresas * 3);
  INSERT INTO velno_ven.campanha_fifo_representante (id_campanha_fifo, codigo_representante)
  SELECT c.id_campanha_fifo, a.rep
    FROM velno_ven.campanha_fifo c
    JOIN velno_setup.empresas_agente(p_empresas) a ON a.empresa = c.codigo_empresa;
  INSERT INTO velno_ven.campanha_fifo_tabela_preco (id_campanha_fifo, sequencial_tabela_preco)
  SELECT c.id_campanha_fifo, t.seq
    FROM velno_ven.campanha_fifo c
    JOIN velno_setup.tabelas_demo(p_empresas, p_tabelas) t ON t.empresa = c.codigo_empresa AND t.j IN (0, 1);
  INSERT INTO velno_ven.campanha_fifo_produto (id_campanha_fifo, sequencial_produto, preco_fifo)
  SELECT x.id_campanha_fifo, x.sequencial_produto, round(pb.preco * 0.88, 2)
    FROM (SELECT c.id_campanha_fifo, c.codigo_empresa, p.sequencial_produto,
                 row_number() OVER (PARTITION BY c.id_campanha_fifo
                                    ORDER BY velno_setup.h(CAST(p.sequencial_produto * 7 + c.id_campanha_fifo AS bigint), 130)) AS r
            FROM velno_ven.campanha_fifo c
            JOIN velno_mat.produto p
              ON p.sequencial_produto <= GREATEST(p_produtos, 24)
             AND CASE (c.id_campanha_fifo - 1) % 3 WHEN 0 THEN p.sequencial_linha = 1
                                                   WHEN 1 THEN p.sequencial_linha IN (2, 6)
                                                   ELSE true END) x
    JOIN tmp_preco_base pb ON pb.sequencial_produto = x.sequencial_produto AND pb.empresa = x.codigo_empresa
   WHERE x.r <= 25;

  -- Promotions on the standard and wholesale tables: 6 % of the products now,
  -- 3 % last month, 2 % from next week.
  INSERT INTO velno_ven.promocao (sequencial_tabela_preco, sequencial_produto, descricao, preco_promocional,
         data_inicial, data_final)
  SELECT i.sequencial_tabela_preco, i.sequencial_produto, o.descricao, round(i.preco * o.fator, 2),
         v_hoje + o.ini, v_hoje + o.fim
    FROM velno_ven.item_preco i
    JOIN velno_setup.tabelas_demo(p_empresas, p_tabelas) t ON t.seq = i.sequencial_tabela_preco AND t.j IN (0, 1)
    JOIN (VALUES (0, 6, 'OFERTA DA SEMANA', 0.93, -5, 10), (6, 9, 'OFERTA DO MÊS PASSADO', 0.90, -45, -15),
                 (9, 11, 'OFERTA PROGRAMADA', 0.92, 5, 20)) o(de, ate, descricao, fator, ini, fim)
      ON velno_setup.h(CAST(i.sequencial_produto * 31 + i.sequencial_tabela_preco AS bigint), 140) % 100 >= o.de
     AND velno_setup.h(CAST(i.sequencial_produto * 31 + i.sequencial_tabela_preco AS bigint), 140) % 100 < o.ate
   ORDER BY i.sequencial_tabela_preco, i.sequencial_produto;

  -- Released prices: 8 % of the customers one to three products at 6 %
  -- under the standard price for the next month (beef with a minimum weight),
  -- 3 % an expired release.
  INSERT INTO velno_ven.preco_liberado (codigo_cliente, sequencial_produto, codigo_empresa, preco,
         peso_minimo_negociado, data_inicial, data_final, usuario, data_liberacao)
  SELECT DISTINCT ON (d.codigo_cliente, p.sequencial_produto)
         d.codigo_cliente, p.sequencial_produto, d.empresa, round(i.preco * 0.94, 2),
         CASE WHEN p.codigo_unidade_peso = 'KG' THEN 10 + d.hc % 41 END,
         CASE WHEN d.hc % 100 < 8 THEN v_hoje - 7 ELSE v_hoje - 60 END,
         CASE WHEN d.hc % 100 < 8 THEN v_hoje + 30 ELSE v_hoje - 30 END,
         'mariana', CASE WHEN d.hc % 100 < 8 THEN v_hoje - 7 ELSE v_hoje - 60 END + interval '15 hours'
    FROM velno_setup.donos(p_empresas) d
    CROSS JOIN generate_series(1, 3) g(i)
    JOIN velno_mat.produto p
      ON p.sequencial_produto = 1 + velno_setup.h(CAST(d.codigo_cliente AS bigint) * 7 + g.i, 151) % GREATEST(p_produtos, 24)
    JOIN velno_ven.item_preco i ON i.sequencial_tabela_preco = d.empresa AND i.sequencial_produto = p.sequencial_produto
   WHERE d.hc % 100 < 11 AND g.i <= 1 + d.hc % 3
   ORDER BY d.codigo_cliente, p.sequencial_produto;

  -- Stock in each company's default warehouse (its own number), a second
  -- warehouse for a fifth of the products, production due within five days
  -- for a quarter.
  INSERT INTO velno_mat.saldo_disponivel (codigo_empresa, sequencial_produto, qtde_disponivel_producao,
         peso_disponivel_producao, codigo_almoxarifado, data_disponivel)
  SELECT e, p.sequencial_produto, q.qtde, round(q.qtde * COALESCE(p.peso_liquido, 0), 3), q.almox, q.data
    FROM velno_mat.produto p
    CROSS JOIN generate_series(1, p_empresas) e
    CROSS JOIN LATERAL (
      SELECT 20 + velno_setup.h(CAST(p.sequencial_produto * 10 + e AS bigint), 190) % 480 AS qtde, e AS almox,
             CAST(NULL AS timestamp) AS data
      UNION ALL
      SELECT 10 + velno_setup.h(CAST(p.sequencial_produto * 10 + e AS bigint), 191) % 90, 10 + e, NULL
       WHERE velno_setup.h(CAST(p.sequencial_produto * 10 + e AS bigint), 192) % 5 = 0
      UNION ALL
      SELECT 50, e, v_hoje + 1 + CAST(velno_setup.h(CAST(p.sequencial_produto * 10 + e AS bigint), 193) % 5 AS integer)
       WHERE velno_setup.h(CAST(p.sequencial_produto * 10 + e AS bigint), 194) % 4 = 0) q
   WHERE p.sequencial_produto <= GREATEST(p_produtos, 24)
   ORDER BY e, p.sequencial_produto, q.almox, q.data NULLS FIRST;
END
$$;

-- Entry point of the commercial data (called by gera after the orders).
CREATE OR REPLACE FUNCTION velno_setup.gera_comercial(p_empresas integer, p_produtos integer, p_tabelas integer)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  CREATE TEMP TABLE tmp_preco_base ON COMMIT DROP AS SELECT * FROM velno_setup.precos_base(p_empresas, p_produtos);
  CREATE UNIQUE INDEX ON tmp_preco_base (sequencial_produto, empresa);
  ANALYZE tmp_preco_base;
  PERFORM velno_setup.gera_tabelas(p_empresas, p_produtos, p_tabelas);
  PERFORM velno_setup.gera_termos(p_empresas, p_tabelas);
  PERFORM velno_setup.gera_ofertas(p_empresas, p_produtos, p_tabelas);
  -- Company 1 filters categories by agent and customer, the others by agent.
  UPDATE velno_ven.parametros SET filtro_categoria_pedido = CASE WHEN codigo_empresa = 1 THEN 2 ELSE 0 END;
END
$$;
