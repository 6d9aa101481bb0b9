-- Schema VELNO_FIN: cities and postal codes, customer situations, agents,
-- customers and their agents (charge types, receivables and credit tables come
-- here).

CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_cidade;
CREATE TABLE IF NOT EXISTS velno_fin.cidade (
  id_cidade    numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_cidade'),
  descricao    varchar(60) NOT NULL,
  uf           char(2) NOT NULL REFERENCES velno_mat.estado,
  codigo_ibge  numeric(7),            -- municipality code
  ddd          numeric(2)             -- telephone area code
);

CREATE TABLE IF NOT EXISTS velno_fin.cep (
  cep            varchar(9) PRIMARY KEY,   -- '01310-100'
  logradouro     varchar(100),
  bairro         varchar(30),
  codigo_cidade  numeric(10) NOT NULL REFERENCES velno_fin.cidade,
  uf             char(2) NOT NULL
);
CREATE INDEX IF NOT EXISTS cep_codigo_cidade ON velno_fin.cep (codigo_cidade);

CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_situacao_cliente;
CREATE TABLE IF NOT EXISTS velno_fin.situacao_cliente (
  sequencial_situacao_cliente  numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_situacao_cliente'),
  codigo_situacao              varchar(5) NOT NULL UNIQUE,
  descricao                    varchar(60) NOT NULL,
  bloqueia_venda               numeric(1) NOT NULL DEFAULT 0   -- 1 = no new orders
);

-- Sales agents (representatives). ID_ENTIDADE ties the agent to its employee
-- user (VELNO_RH.FUNCIONARIO.ID_ENTIDADE).
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_representante;
CREATE TABLE IF NOT EXISTS velno_fin.representante (
  codigo_representante  numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_representante'),
  nome_fantasia         varchar(60) NOT NULL,
  razao_social          varchar(60) NOT NULL,
  id_entidade           numeric(10) NOT NULL REFERENCES velno_ven.entidade,
  desconto_promocional  numeric(1) NOT NULL DEFAULT 0,
  desconto_concedido    numeric(1) NOT NULL DEFAULT 0,
  desconto_especial     numeric(1) NOT NULL DEFAULT 0,
  id_tipo_comissao      numeric(10),
  ativo                 numeric(1) NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS representante_id_entidade ON velno_fin.representante (id_entidade);

-- Customers. CGC holds the CNPJ (legal persons, '12.345.678/0001-95') or the
-- CPF (natural persons, '123.456.789-09') as formatted text; CGC_MATRIZ is the
-- head office's CGC for the stores of a chain (null outside a chain, and the
-- head office's own CGC on the head office itself). The purchase-time columns
-- hold a time of day on the date 1899-12-30.
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_cliente START 1001;
CREATE TABLE IF NOT EXISTS velno_fin.cliente (
  codigo_cliente                 numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_cliente'),
  id_entidade                    numeric(10) NOT NULL REFERENCES velno_ven.entidade,
  cgc                            varchar(18),
  cgc_matriz                     varchar(18),
  razao_social                   varchar(60) NOT NULL,
  nome_fantazia                  varchar(60),
  tipo_pessoa                    char(1) NOT NULL CHECK (tipo_pessoa IN ('F', 'J')),
  fone                           varchar(20),
  fone_cobranca                  varchar(20),
  compra_seg                     numeric(1) DEFAULT 0,
  compra_ter                     numeric(1) DEFAULT 0,
  compra_qua                     numeric(1) DEFAULT 0,
  compra_qui                     numeric(1) DEFAULT 0,
  compra_sex                     numeric(1) DEFAULT 0,
  compra_sab                     numeric(1) DEFAULT 0,
  compra_seg_horario             timestamp(0),
  compra_ter_horario             timestamp(0),
  compra_qua_horario             timestamp(0),
  compra_qui_horario             timestamp(0),
  compra_sex_horario             timestamp(0),
  compra_sab_horario             timestamp(0),
  limite_credito                 numeric(15,2) DEFAULT 0,
  limite_pedido                  numeric(15,2) DEFAULT 0,
  tipo_limite_pedido             char(1) DEFAULT 'P',     -- 'D' per day, otherwise per order
  bloqueio_limite                numeric(1) DEFAULT 1,
  exige_inf_pedido_compra_xml    numeric(1) DEFAULT 0,
  ignorar_limite_credito_matriz  numeric(1) DEFAULT 0,
  sequencial_situacao_cliente    numeric(10) REFERENCES velno_fin.situacao_cliente,
  tabela_cliente                 numeric(10),
  sequencial_regiao_venda        numeric(10),
  uf                             char(2) REFERENCES velno_mat.estado,
  inscricao_estadual             varchar(20),
  forma_analise_credito          numeric(1) DEFAULT 1,    -- 2 = outside supplier
  endereco                       varchar(40),
  numero                         varchar(10),
  bairro                         varchar(30),
  cidade                         varchar(30),
  cep                            varchar(9),
  ponto_referencia               varchar(100),
  fax                            varchar(20),
  e_mail                         varchar(100),
  caixa_postal                   varchar(10),
  endereco_cobranca              varchar(40),
  numero_cobranca                varchar(10),
  bairro_cobranca                varchar(30),
  cidade_cobranca                varchar(30),
  uf_cobranca                    char(2),
  cep_cobranca                   varchar(9),
  ponto_referencia_cobranca      varchar(100),
  fax_cobranca                   varchar(20),
  e_mail_cobranca                varchar(100),
  caixa_postal_cobranca          varchar(10),
  cnpj_cobranca                  varchar(18),
  codigo_modalidade_frete        numeric(2) REFERENCES velno_fis.modalidade_frete_nfe,
  cobrar_frete_venda             numeric(1) DEFAULT 0,
  permitir_desconto_especial     numeric(1) DEFAULT 0,
  suframa                        varchar(20),
  data_validade_suframa          timestamp(0),
  -- further commercial and fiscal settings
  codigo_cidade                  numeric(10) REFERENCES velno_fin.cidade,
  data_cadastro                  timestamp(0) DEFAULT CAST(localtimestamp AS timestamp(0)),
  observacao                     varchar(500)
);
CREATE INDEX IF NOT EXISTS cliente_id_entidade ON velno_fin.cliente (id_entidade);
CREATE INDEX IF NOT EXISTS cliente_cgc ON velno_fin.cliente (cgc);
CREATE INDEX IF NOT EXISTS cliente_cgc_matriz ON velno_fin.cliente (cgc_matriz);

-- Customer <-> agent links; a link counts while DATA_EXCLUSAO is null.
CREATE TABLE IF NOT EXISTS velno_fin.cliente_representante (
  codigo_cliente        numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  codigo_representante  numeric(10) NOT NULL REFERENCES velno_fin.representante,
  data_inclusao         timestamp(0) DEFAULT CAST(localtimestamp AS timestamp(0)),
  data_exclusao         timestamp(0),
  usuario_exclusao      varchar(30),
  PRIMARY KEY (codigo_cliente, codigo_representante)
);
CREATE INDEX IF NOT EXISTS cliente_representante_repr
  ON velno_fin.cliente_representante (codigo_representante, codigo_cliente);
