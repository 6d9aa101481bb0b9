-- Schema VELNO_FIS: companies and fiscal reference tables.

CREATE TABLE IF NOT EXISTS velno_fis.empresa (
  codigo_empresa              numeric(4) PRIMARY KEY,
  razao_social                varchar(60) NOT NULL,
  participa_credito_cobranca  numeric(1) NOT NULL DEFAULT 1,
  -- further company data (not read by the module)
  nome_fantasia               varchar(60),
  cnpj                        varchar(18),
  uf                          char(2),
  cidade                      varchar(30)
);

-- Freight modes of the e-invoice (codes of the e-invoice layout).
CREATE TABLE IF NOT EXISTS velno_fis.modalidade_frete_nfe (
  codigo_modalidade_frete  numeric(2) PRIMARY KEY,
  descricao                varchar(100) NOT NULL
);
