-- Order query: the sales team 47 ("EQUIPE NORTE") with its only member joao.
-- The orders the order query's tests read are added by those tests
-- (sales/tests/PedidosConsultaFixture.h), so no other test counts them.
INSERT INTO velno_ven.equipe_venda (id_equipe_venda, codigo_equipe_venda, descricao)
VALUES (47, 470, 'EQUIPE NORTE') ON CONFLICT DO NOTHING;
INSERT INTO velno_ven.equipe_venda_usuario (id_equipe_venda, username)
VALUES (47, 'joao') ON CONFLICT DO NOTHING;
