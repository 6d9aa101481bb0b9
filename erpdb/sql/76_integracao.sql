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

-- ---------------------------------------------------------------- credentials and token
-- USUARIO, SENHA and TOKEN are not granted to velno_user (90_grants.sql): the
-- module reads them through pkg_integracao_api.credenciais and renews the
-- token through pkg_integracao_api.grava_token, both only in a session that
-- passed the role password check. Nobody else writes the table but an
-- administrator.
CREATE SCHEMA IF NOT EXISTS pkg_integracao_api;

-- The API row with its credentials; no row for an unknown API.
CREATE OR REPLACE FUNCTION pkg_integracao_api.credenciais(p_id_integracao_api numeric)
RETURNS TABLE (id_integracao_api numeric, nome varchar, url varchar,
               usuario varchar, senha varchar, token varchar)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM velno.exige_sessao_papel();
  RETURN QUERY
    SELECT a.id_integracao_api, a.nome, a.url, a.usuario, a.senha, a.token
      FROM velno_mat.integracao_api a
     WHERE a.id_integracao_api = p_id_integracao_api;
END
$$;

-- Stores a renewed bearer token, valid for p_segundos seconds from the
-- server's clock. Writes TOKEN and VALIDADE_TOKEN only. Errors: VL031 unknown
-- API, VL032 empty token or a validity that is missing or negative. The
-- messages never quote the token.
CREATE OR REPLACE PROCEDURE pkg_integracao_api.grava_token(
    p_id_integracao_api numeric, p_token varchar, p_segundos bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM velno.exige_sessao_papel();
  IF p_token IS NULL OR btrim(p_token) = '' OR p_segundos IS NULL OR p_segundos < 0 THEN
    RAISE EXCEPTION USING ERRCODE = 'VL032',
      MESSAGE = 'token vazio ou validade inválida para a API ' || COALESCE(CAST(p_id_integracao_api AS text), '(nula)');
  END IF;
  UPDATE velno_mat.integracao_api
     SET token = p_token,
         validade_token = velno.sysdate() + make_interval(secs => p_segundos)
   WHERE id_integracao_api = p_id_integracao_api;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'VL031',
      MESSAGE = 'API de integração ' || COALESCE(CAST(p_id_integracao_api AS text), '(nula)') || ' não cadastrada';
  END IF;
END
$$;
