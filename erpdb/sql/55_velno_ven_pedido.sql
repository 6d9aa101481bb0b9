-- Schema VELNO_VEN: sales regions, sales orders (header) and the credit-request
-- permission. Order items, price tables and the order routines come later.

-- Sales regions. CLIENTE.SEQUENCIAL_REGIAO_VENDA and PEDIDO.SEQUENCIAL_REGIAO_VENDA
-- point here (the link is not enforced on CLIENTE, which is older than this
-- table). The sales sector is only a number for now.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_regiao_venda;
CREATE TABLE IF NOT EXISTS velno_ven.regiao_venda (
  sequencial_regiao_venda  numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_regiao_venda'),
  descricao                varchar(60) NOT NULL,
  sequencial_setor_venda   numeric(10),
  ativo                    numeric(1) NOT NULL DEFAULT 1
);
INSERT INTO velno_ven.regiao_venda (sequencial_regiao_venda, descricao, sequencial_setor_venda) VALUES
  (1, 'São Paulo - Capital', 1),
  (2, 'São Paulo - Interior e Litoral', 1),
  (3, 'Sudeste', 2),
  (4, 'Sul', 3),
  (5, 'Centro-Oeste, Norte e Nordeste', 4)
ON CONFLICT (sequencial_regiao_venda) DO NOTHING;
SELECT setval('velno_ven.sq_regiao_venda',
              CAST(GREATEST((SELECT max(sequencial_regiao_venda) FROM velno_ven.regiao_venda), 1) AS bigint));

-- Sales orders (header). NUMERO_PEDIDO is SEQUENCIAL_PEDIDO as text.
-- SITUACAO: 'E' pending, 'A' approved, 'C' cancelled, 'F' invoiced, 'R' rejected.
-- DATA_EMISSAO is the server date without time; DATA_CRIACAO the moment the
-- row was created.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_pedido;
CREATE TABLE IF NOT EXISTS velno_ven.pedido (
  sequencial_pedido              numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_pedido'),
  numero_pedido                  varchar(20),
  codigo_empresa                 numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  codigo_cliente                 numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  codigo_representante           numeric(10) REFERENCES velno_fin.representante,
  sequencial_regiao_venda        numeric(10),
  sequencial_categoria_pedido    numeric(10),
  sequencial_tabela_preco        numeric(10),
  sequencial_condicao_pagamento  numeric(10),
  id_especie_cobranca            numeric(10),
  id_secao_comercial             numeric(10),
  situacao                       char(1) NOT NULL DEFAULT 'E' CHECK (situacao IN ('E', 'A', 'C', 'F', 'R')),
  fechado                        numeric(1),
  revalidar_pedido               numeric(1) DEFAULT 0,
  mercado                        char(1),
  origem                         char(1),
  data_emissao                   timestamp(0) NOT NULL,
  data_chegada                   timestamp(0),
  data_entrega                   timestamp(0),
  data_embarque                  timestamp(0),
  data_criacao                   timestamp(0) DEFAULT CAST(localtimestamp AS timestamp(0)),
  data_faturamento               timestamp(0),
  data_alteracao                 timestamp(0),
  data_cancelamento              timestamp(0),
  sequencial_motivo_cancelamento numeric(10),
  usuario_digitacao              varchar(30),
  usuario_criacao                varchar(30),
  usuario_alteracao              varchar(30),
  percentual_faturamento         numeric(7,4) DEFAULT 0,
  percentual_recebimento         numeric(7,4) DEFAULT 0,
  ordem_carregamento             numeric(10) DEFAULT 0,
  desconto_promocional           numeric(7,4) DEFAULT 0,
  desconto_especial              numeric(7,4) DEFAULT 0,
  desconto_duplicata             numeric(7,4) DEFAULT 0,
  desconto_concedido             numeric(7,4) DEFAULT 0,
  tipo_frete                     char(1),
  codigo_modalidade_frete        numeric(2) REFERENCES velno_fis.modalidade_frete_nfe,
  cobrar_frete_venda             numeric(1) DEFAULT 0,
  valor_frete                    numeric(15,2) DEFAULT 0,
  valor_total                    numeric(15,2) DEFAULT 0,
  pedido_cliente                 varchar(20),
  obs_cont                       varchar(60),
  sequencial_local_entrega       numeric(10),
  condicao_desconto_valor        numeric(7,4),
  condicao_desconto_acrescer     numeric(1) DEFAULT 0,
  quantidade_prevista            numeric(15,3),
  codigo_cliente_remessa         numeric(10) REFERENCES velno_fin.cliente,
  observacao_nota_remessa        varchar(4000),
  observacao                     varchar(4000),
  observacao_pedido              varchar(4000),
  observacao_nota                varchar(4000),
  observacao_corpo_nota          varchar(4000),
  observacao_certificado         varchar(4000),
  observacao_frete               varchar(4000),
  distribuicao_rede              numeric(1) DEFAULT 0,
  sequencial_pedido_origem       numeric(10),
  cartao_situacao                char(1) CHECK (cartao_situacao IN ('P', 'A', 'R', 'C')),
  id_link                        varchar(100),
  url_link                       varchar(500),
  order_number_link              varchar(100),
  id_equipe_venda                numeric(10),
  nota_devolucao                 numeric(10),
  sequencial_porto               numeric(10),
  numero_reservado_nota          numeric(10),
  serie_reservado_nota           varchar(5),
  sequencial_romaneio            numeric(10),
  situacao_sintegra              char(1),
  pedido_plataforma              numeric(1) DEFAULT 0,
  reentrega                      numeric(1) DEFAULT 0,
  expedido                       numeric(1) DEFAULT 0
);
-- Last purchase and today's orders of a customer; the agent's orders of a day.
CREATE INDEX IF NOT EXISTS pedido_cliente_emissao
  ON velno_ven.pedido (codigo_cliente, codigo_empresa, data_emissao DESC);
CREATE INDEX IF NOT EXISTS pedido_empresa_emissao
  ON velno_ven.pedido (codigo_empresa, data_emissao);
CREATE INDEX IF NOT EXISTS pedido_usuario_emissao
  ON velno_ven.pedido (usuario_digitacao, data_emissao);
CREATE INDEX IF NOT EXISTS pedido_origem
  ON velno_ven.pedido (sequencial_pedido_origem) WHERE sequencial_pedido_origem IS NOT NULL;

-- Who may request a credit analysis, per company (USUARIO is the login, as
-- session_user spells it).
CREATE TABLE IF NOT EXISTS velno_ven.permissao_analise_credito (
  codigo_empresa     numeric(4) NOT NULL REFERENCES velno_fis.empresa,
  usuario            varchar(30) NOT NULL,
  solicitar_credito  numeric(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (codigo_empresa, usuario)
);

GRANT SELECT, INSERT, UPDATE, DELETE ON velno_ven.regiao_venda, velno_ven.pedido,
  velno_ven.permissao_analise_credito TO velno_user;
GRANT USAGE, SELECT ON SEQUENCE velno_ven.sq_regiao_venda, velno_ven.sq_pedido TO velno_user;
