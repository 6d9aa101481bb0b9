-- Demo-data generator, product price list part: what a call's product list
-- shows besides prices. Deterministic like 10_generator.sql (hashes of row
-- numbers). Called by velno_setup.gera after the commercial part:
--   velno_setup.gera_lista_produtos(p_empresas, p_produtos)
-- It needs the products, tables, stock and past orders of the earlier steps.
-- README "Product price list" lists what comes out.

CREATE OR REPLACE FUNCTION velno_setup.gera_lista_produtos(p_empresas integer, p_produtos integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_hoje date := velno_setup.hoje();
  v_max integer := GREATEST(p_produtos, 24);
BEGIN
  -- Shipping: by weight what is sold by the kilogram, else by the unit; a
  -- third of the fresh beef and poultry may leave from the day's production.
  UPDATE velno_mat.produto p
     SET tipo_unidade_expedicao = CASE WHEN p.codigo_unidade_medida = 'KG' THEN 'P' ELSE 'U' END,
         permite_carregar_producao_dia =
           CASE WHEN p.sequencial_linha IN (1, 2) AND velno_setup.h(CAST(p.sequencial_produto AS bigint), 200) % 3 = 0
                THEN 1 ELSE 0 END
   WHERE p.sequencial_produto <= v_max;

  -- Lines of the agents: every line, except fish for every third agent
  -- (codes 2, 5, 8 ...) and groceries for every fourth (3, 7, 11 ...); the
  -- supervisor sells them all.
  INSERT INTO velno_ven.linha_representante (codigo_representante, sequencial_linha)
  SELECT r.codigo_representante, l.sequencial_linha
    FROM velno_fin.representante r
    JOIN velno_rh.funcionario f ON f.id_entidade = r.id_entidade
    CROSS JOIN velno_ven.linha l
   WHERE r.codigo_representante = 1
      OR NOT ((l.sequencial_linha = 5 AND r.codigo_representante % 3 = 2)
              OR (l.sequencial_linha = 7 AND r.codigo_representante % 4 = 3))
   ORDER BY 1, 2;

  -- Material blocks (brands only, never the 24 base products): 2 % blocked
  -- since 20 days, 1 % blocked two months ago and released again.
  INSERT INTO velno_mat.historico_bloqueio_material (codigo_material, data, tipo, motivo, usuario)
  SELECT x.codigo_material, x.data, x.tipo, x.motivo, 'mariana'
    FROM (SELECT p.codigo_material, v_hoje - 20 + interval '10 hours' AS data, 'B' AS tipo,
                 'Lote em análise pela qualidade' AS motivo
            FROM velno_mat.produto p
           WHERE p.sequencial_produto BETWEEN 25 AND v_max
             AND velno_setup.h(CAST(p.sequencial_produto AS bigint), 201) % 100 < 2
          UNION ALL
          SELECT p.codigo_material, v_hoje - 60 + interval '9 hours' + k * interval '30 days',
                 CASE k WHEN 0 THEN 'B' ELSE 'D' END,
                 CASE k WHEN 0 THEN 'Recolhimento preventivo' ELSE 'Lote liberado' END
            FROM velno_mat.produto p CROSS JOIN generate_series(0, 1) k
           WHERE p.sequencial_produto BETWEEN 25 AND v_max
             AND velno_setup.h(CAST(p.sequencial_produto AS bigint), 201) % 100 = 2) x
   ORDER BY x.codigo_material, x.data;

  -- Items of invoiced orders: the latest invoiced order of every customer in
  -- its company and every invoiced order of the last 60 days, 1 to 5 products
  -- each, shipped (the pieces and the weighed kilograms that left), priced
  -- from the company's standard table. 12 % of the items were cut by a part of the quantity; a
  -- third of the cuts were made up for later.
  CREATE TEMP TABLE tmp_pedidos_faturados ON COMMIT DROP AS
  SELECT p.sequencial_pedido, p.codigo_empresa, p.codigo_cliente,
         velno_setup.h(CAST(p.sequencial_pedido AS bigint), 210) AS hp
    FROM (SELECT p.*, row_number() OVER (PARTITION BY p.codigo_cliente, p.codigo_empresa
                                         ORDER BY COALESCE(p.data_faturamento, p.data_emissao) DESC,
                                                  p.sequencial_pedido DESC) AS n
            FROM velno_ven.pedido p
           WHERE p.situacao = 'F') p
   WHERE (p.n = 1 OR p.data_emissao >= v_hoje - 60)
     AND NOT EXISTS (SELECT 1 FROM velno_ven.item_pedido i WHERE i.sequencial_pedido = p.sequencial_pedido);

  INSERT INTO velno_ven.item_pedido (sequencial_pedido, sequencial_produto, codigo_empresa, codigo_cliente,
         tipo_unidade_medida, quantidade, quantidade_expedido, quantidade_peso, expedido, peso_medio_estoque,
         valor_unitario, quantidade_corte, quantidade_resgatada, observacao_item)
  SELECT y.sequencial_pedido, y.sequencial_produto, y.codigo_empresa, y.codigo_cliente, y.tipo, y.qtd,
         CASE WHEN y.tipo = 'U' THEN y.qtd - COALESCE(y.corte, 0)
              ELSE GREATEST(1, round((y.qtd - COALESCE(y.corte, 0)) / NULLIF(y.peso_liquido, 0))) END,
         CASE WHEN y.tipo = 'U'
              THEN round((y.qtd - COALESCE(y.corte, 0)) * COALESCE(y.peso_unidade, y.peso_liquido, 0), 3)
              ELSE y.qtd - COALESCE(y.corte, 0) END,
         1, CASE WHEN y.tipo = 'U' THEN y.peso_unidade ELSE y.peso_liquido END, y.preco, y.corte,
         CASE WHEN y.corte IS NOT NULL AND y.hi % 3 = 0 THEN y.corte END,
         CASE WHEN y.corte IS NOT NULL
              THEN (ARRAY['Corte por falta de estoque', 'Corte por avaria no transporte',
                          'Corte por validade curta'])[1 + y.hi % 3] END
    FROM (SELECT x.*,
                 CASE WHEN x.hi % 100 < 12
                      THEN CASE WHEN x.tipo = 'U' THEN GREATEST(1, round(x.qtd * (10 + x.hi % 41) / 100.0))
                                ELSE round(x.qtd * (10 + x.hi % 41) / 100.0, 1) END END AS corte
            FROM (SELECT DISTINCT ON (o.sequencial_pedido, pr.sequencial_produto)
                         o.sequencial_pedido, pr.sequencial_produto, o.codigo_empresa, o.codigo_cliente,
                         velno_setup.h(o.hp * 11 + i, 213) AS hi,
                         CASE WHEN pr.codigo_unidade_medida = 'KG' THEN 'P' ELSE 'U' END AS tipo,
                         CASE WHEN pr.codigo_unidade_medida = 'KG'
                              THEN 5 + velno_setup.h(o.hp * 11 + i, 212) % 400 / 10.0
                              ELSE CAST(1 + velno_setup.h(o.hp * 11 + i, 212) % 30 AS numeric) END AS qtd,
                         CASE WHEN pr.codigo_unidade_peso = 'KG'
                              THEN round(pr.peso_liquido * (97 + velno_setup.h(o.hp * 11 + i, 214) % 7) / 100.0, 3)
                         END AS peso_unidade,
                         pr.peso_liquido,
                         COALESCE(ip.preco, 10) AS preco
                    FROM tmp_pedidos_faturados o
                    CROSS JOIN LATERAL generate_series(1, 1 + CAST(o.hp % 5 AS integer)) i
                    JOIN velno_mat.produto pr
                      ON pr.sequencial_produto = 1 + velno_setup.h(o.hp * 11 + i, 211) % v_max
                    LEFT JOIN velno_ven.item_preco ip
                      ON ip.sequencial_tabela_preco = o.codigo_empresa
                     AND ip.sequencial_produto = pr.sequencial_produto
                     AND ip.sequencial_condicao_pagamento IS NULL
                   ORDER BY o.sequencial_pedido, pr.sequencial_produto) x) y
   ORDER BY y.sequencial_pedido, y.sequencial_produto;
  PERFORM setval('velno_ven.sq_item_pedido',
                 CAST(GREATEST((SELECT max(sequencial_item_pedido) FROM velno_ven.item_pedido), 1) AS bigint));

  -- Out of stock (brands only): 8 % of the products have nothing in any
  -- warehouse, now or due.
  UPDATE velno_mat.saldo_disponivel s
     SET qtde_disponivel_producao = 0, peso_disponivel_producao = 0
   WHERE s.sequencial_produto BETWEEN 25 AND v_max
     AND velno_setup.h(CAST(s.sequencial_produto AS bigint), 202) % 100 < 8;
END
$$;
