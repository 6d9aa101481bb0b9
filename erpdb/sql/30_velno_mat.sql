-- Schema VELNO_MAT: states (more stock and invoice tables come here).

CREATE TABLE IF NOT EXISTS velno_mat.estado (
  uf                char(2) PRIMARY KEY,
  nome              varchar(40) NOT NULL,
  site_sintegra     varchar(500),
  codigo_regiao_uf  numeric(4)          -- IBGE code of the state (35 = SP)
);
