-- Schema VELNO_VEN: entities and sales parameters (orders, products and price
-- tables come here).

-- Entities: customers, agents and employees share them. For a customer,
-- CODIGO_ENTIDADE is the customer code (some ERP queries join on it); for an
-- agent it is the agent code (agents' codes stay below 1000, customers' codes
-- start at 1001, so the two never meet).
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_entidade;
CREATE TABLE IF NOT EXISTS velno_ven.entidade (
  id_entidade          numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_entidade'),
  codigo_entidade      numeric(10),
  ativa                numeric(1) NOT NULL DEFAULT 1,
  tipo_entidade        char(1) NOT NULL CHECK (tipo_entidade IN ('F', 'J')),
  cpf_cnpj             varchar(18),
  nome                 varchar(60) NOT NULL,
  fantasia             varchar(60),
  rg_inscricao         varchar(20),
  inscricao_municipal  varchar(20),
  cep                  varchar(9),
  endereco             varchar(40),
  numero               varchar(10),
  bairro               varchar(30),
  cidade               varchar(30),
  uf                   char(2),
  fone                 varchar(20),
  fax                  varchar(20),
  celular              varchar(20),
  e_mail               varchar(100),
  contato              varchar(150),
  caixa_postal         varchar(10),
  data_cadastro        timestamp(0) DEFAULT CAST(localtimestamp AS timestamp(0))
);
CREATE INDEX IF NOT EXISTS entidade_codigo_entidade ON velno_ven.entidade (codigo_entidade);

-- Sales parameters, one row per company.
CREATE TABLE IF NOT EXISTS velno_ven.parametros (
  codigo_empresa                 numeric(4) PRIMARY KEY REFERENCES velno_fis.empresa,
  tipo_nome_cliente              char(1) DEFAULT 'F',     -- 'F' trade name, 'R' company name
  ativar_controle_anali_credito  numeric(1) DEFAULT 0,
  corte_automatico_pedido        numeric(1) DEFAULT 0,
  filtro_digitacao_pedido        char(1),
  versao_xml_nfe                 varchar(10),
  frete_padrao                   numeric(2),
  filtro_categoria_pedido        numeric(1) DEFAULT 0,
  habilita_criterio_faturamento  numeric(1) DEFAULT 0,
  consulta_sintegra              numeric(1) DEFAULT 0,
  consulta_sintegra_marchant     numeric(1) DEFAULT 0,
  tabela_preco_descentralizada   numeric(1) DEFAULT 0,
  utiliza_frete_pedido           numeric(1) DEFAULT 0,
  almoxarifado_padrao            numeric(10),
  layout_exportacao_dados        numeric(2),
  busca_especie_cobranca_venda   numeric(1) DEFAULT 0,
  id_especie_cobranca_padrao     numeric(10),
  item_pedido_abaixo_tabela      numeric(1) DEFAULT 0,
  dias_maximo_entrega            numeric(4),
  utiliza_estoque_reservado      numeric(1) DEFAULT 0
);

-- Entity set-ups: what a user may do with the entities of each type
-- (ID_TIPO_ENTIDADE 1 = customers). USERNAME is the login in upper case, as
-- the ERP stores it; readers compare it upper-cased. PERMISSAO_FULL or
-- PERMISSAO_CADASTRO = 1 lets the user edit the registration (contacts and
-- addresses); a null flag grants nothing. Agents read these tables only.
CREATE TABLE IF NOT EXISTS velno_ven.setup_entidade (
  id_setup_entidade   numeric(10) PRIMARY KEY,
  username            varchar(30) NOT NULL
);
CREATE INDEX IF NOT EXISTS setup_entidade_username ON velno_ven.setup_entidade (upper(username));
CREATE TABLE IF NOT EXISTS velno_ven.item_setup_entidade (
  id_setup_entidade   numeric(10) NOT NULL REFERENCES velno_ven.setup_entidade,
  id_tipo_entidade    numeric(10) NOT NULL,
  permissao_full      numeric(1) DEFAULT 0,
  permissao_cadastro  numeric(1) DEFAULT 0,
  PRIMARY KEY (id_setup_entidade, id_tipo_entidade)
);
