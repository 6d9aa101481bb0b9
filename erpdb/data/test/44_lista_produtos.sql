-- Product price list: the lines each test agent sells, so that a call's list
-- on the fixed set shows products (products 1 and 4 are of line 1, 2 and 3 of
-- line 2: data/test/42_comercial.sql). mariana every line, joao lines 1 and
-- 4, carla lines 1 and 2. No material is blocked.
INSERT INTO velno_ven.linha_representante (codigo_representante, sequencial_linha)
SELECT 1, l.sequencial_linha FROM velno_ven.linha l
UNION ALL
SELECT r, l FROM (VALUES (2, 1), (2, 4), (3, 1), (3, 2)) v(r, l)
ORDER BY 1, 2;
