-- Customer registration during a call: the delivery places' own columns and
-- the credit limit requests.

-- ---------------------------------------------------------------- delivery places
-- The place's code shown as "Local", its phone, city, billing CNPJ (numeric
-- or alphanumeric, as written: '12.ABC.345/01DE-35'), state registration,
-- registration number and route.
ALTER TABLE velno_fin.local_entrega ADD COLUMN IF NOT EXISTS codigo_local       varchar(5);
ALTER TABLE velno_fin.local_entrega ADD COLUMN IF NOT EXISTS telefone           varchar(15);
ALTER TABLE velno_fin.local_entrega ADD COLUMN IF NOT EXISTS codigo_cidade      numeric(10)
  REFERENCES velno_fin.cidade;
ALTER TABLE velno_fin.local_entrega ADD COLUMN IF NOT EXISTS cnpj_cobranca      varchar(18);
ALTER TABLE velno_fin.local_entrega ADD COLUMN IF NOT EXISTS inscricao_estadual varchar(20);
ALTER TABLE velno_fin.local_entrega ADD COLUMN IF NOT EXISTS numero_matricula   varchar(20);
ALTER TABLE velno_fin.local_entrega ADD COLUMN IF NOT EXISTS itinerario         varchar(40);

-- ---------------------------------------------------------------- credit limit requests
-- One row per request for a new credit limit. SITUACAO: 'P' pending,
-- 'E' under evaluation, 'A' approved, 'C' refused; the credit department
-- fills the evaluation columns elsewhere in the ERP. ORIGEM 'TE' marks a
-- request made from telemarketing. A request without the limit asked for
-- (above zero) or without a reason is refused by the table itself.
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_limite_solicitacao;
CREATE TABLE IF NOT EXISTS velno_fin.limite_solicitacao (
  id_limite_solicitacao        numeric(10) PRIMARY KEY,
  codigo_cliente               numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  data                         timestamp(0) NOT NULL,
  usuario                      varchar(30) NOT NULL,
  valor_solicitado             numeric(15,2) NOT NULL CHECK (valor_solicitado > 0),
  situacao                     char(1) NOT NULL DEFAULT 'P' CHECK (situacao IN ('P', 'E', 'A', 'C')),
  data_situacao                timestamp(0),
  usuario_aprovacao            varchar(30),
  valor_anterior               numeric(15,2),
  valor_aprovado               numeric(15,2),
  valor_recomendado            numeric(15,2),
  observacao                   varchar(500),
  sequencial_situacao_cliente  numeric(10) REFERENCES velno_fin.situacao_cliente,
  situacao_aprovada            numeric(10),
  motivo                       varchar(128) NOT NULL CHECK (btrim(motivo) <> ''),
  origem                       varchar(2),
  tipo_pessoa                  char(1)
);
CREATE INDEX IF NOT EXISTS limite_solicitacao_cliente ON velno_fin.limite_solicitacao (codigo_cliente, situacao);
