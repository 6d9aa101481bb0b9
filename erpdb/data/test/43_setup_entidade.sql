-- Entity set-ups of the test agents (registration permission of the call
-- window and the customer's details). mariana, the default agent, has none:
-- a test that needs her permission adds her set-up itself (ids 1 and 2 stay
-- free for that). joao (10) may register customers; carla (11) has full
-- rights over another entity type only, so none over customers.
INSERT INTO velno_ven.setup_entidade (id_setup_entidade, username) VALUES
  (10, 'JOAO'),
  (11, 'CARLA');
INSERT INTO velno_ven.item_setup_entidade (id_setup_entidade, id_tipo_entidade, permissao_full,
                                           permissao_cadastro) VALUES
  (10, 1, 0, 1),
  (11, 2, 1, 1);
