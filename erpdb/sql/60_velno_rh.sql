-- Schema VELNO_RH: employees, one row per database user, with the user's
-- permissions. USERNAME is the login as session_user spells it (lower case).
CREATE TABLE IF NOT EXISTS velno_rh.funcionario (
  username                     varchar(30) PRIMARY KEY,
  id_entidade                  numeric(10) REFERENCES velno_ven.entidade,
  codigo_empresa               numeric(4) REFERENCES velno_fis.empresa,  -- home company
  permite_liberar_preco_venda  numeric(1) DEFAULT 0,
  visualizar_pedidos           numeric(1) DEFAULT 0,
  visualiza_pedidos_usuario    numeric(1) DEFAULT 0,
  permite_reabrir_pedido       numeric(1) DEFAULT 0,
  visualiza_frete_pedido       numeric(1) DEFAULT 0,
  cancelar_pedido              numeric(1) DEFAULT 0
);
CREATE INDEX IF NOT EXISTS funcionario_id_entidade ON velno_rh.funcionario (id_entidade);
