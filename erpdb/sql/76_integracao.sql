-- Card payment link: configuration of the external APIs, their enabled
-- resources (operations) and the integration log of every request.
-- TIMESTAMP_LOG and PONTEIRO_INTEGRACAO are dates here, written from the
-- server's clock (velno.sysdate()), not texts formatted by the client.
-- SENHA and TOKEN are secrets: the module never logs nor shows them.

CREATE TABLE IF NOT EXISTS velno_mat.integracao_api (
  id_integracao_api  numeric(10) PRIMARY KEY,
  nome               varchar(60) NOT NULL,
  url                varchar(500),
  usuario            varchar(200),
  senha              varchar(200),
  token              varchar(4000),
  validade_token     timestamp(0)
);

CREATE TABLE IF NOT EXISTS velno_mat.integracao_recurso (
  id_integracao_recurso  numeric(10) PRIMARY KEY,
  id_integracao_api      numeric(10) NOT NULL REFERENCES velno_mat.integracao_api,
  nome_recurso           varchar(100) NOT NULL,
  stored_procedure       varchar(500),   -- the service path appended to the API address
  frequencia             numeric(10),
  id_job                 numeric(10),
  ponteiro_integracao    timestamp(0),   -- last use
  ultima_mensagem        varchar(200),
  resolve_automatico     numeric(1)
);
CREATE INDEX IF NOT EXISTS integracao_recurso_nome
  ON velno_mat.integracao_recurso (id_integracao_api, upper(nome_recurso));

CREATE SEQUENCE IF NOT EXISTS velno_mat.sq_integracao_log;
CREATE TABLE IF NOT EXISTS velno_mat.integracao_log (
  id_integracao_log      numeric(10) PRIMARY KEY,
  id_integracao_recurso  numeric(10) NOT NULL REFERENCES velno_mat.integracao_recurso,
  timestamp_log          timestamp(0) NOT NULL,
  identificador          varchar(100),
  chave                  varchar(100),
  situacao               varchar(100),
  resolve_integracao     numeric(1),
  id_resolve_integracao  numeric(10),
  json_envio             text,
  json_retorno           text,
  mensagem_retorno       text
);
CREATE INDEX IF NOT EXISTS integracao_log_chave ON velno_mat.integracao_log (chave);

-- The payment-link API and its five resources (every scale). The address
-- is empty until the demo or a test points it at a checkout server; the
-- credentials are demo values of the fake server in tools/.
INSERT INTO velno_mat.integracao_api (id_integracao_api, nome, url, usuario, senha)
VALUES (1, 'CHECKOUT CARTAO', NULL, 'velno-demo', 'demo-secret')
ON CONFLICT (id_integracao_api) DO NOTHING;
INSERT INTO velno_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure)
VALUES (1, 1, 'Token',                    'api/public/v2/token'),
       (2, 1, 'CriarLinkPagamento',       'api/public/v1/products'),
       (3, 1, 'ConsultarPagamentoIDLink', 'api/public/v1/products'),
       (4, 1, 'CancelarTransacao',        'api/public/v2/orders'),
       (5, 1, 'ExcluirLinkPagamento',     'api/public/v1/products')
ON CONFLICT (id_integracao_recurso) DO NOTHING;
