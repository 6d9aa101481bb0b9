-- Schema VELNO: server clock, session identity, session-private scratch lists,
-- the configuration row, permitted companies, the role password check and the
-- language settings procedure.

-- ---------------------------------------------------------------- server clock

-- Offset added to the server clock, from the setting velno.clock_offset
-- (interval text; missing or empty = none). Tests shift the clock with
--   ALTER DATABASE x SET velno.clock_offset = '3 hours 1 second';
CREATE OR REPLACE FUNCTION velno.clock_offset() RETURNS interval
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(CAST(NULLIF(current_setting('velno.clock_offset', true), '') AS interval),
                  interval '0');
$$;

-- SYSDATE: the server's local date-time to the second, plus the test offset.
-- Like SYSDATE it is the time of the current statement (not of the
-- transaction's start), so a long transaction still sees the clock move.
CREATE OR REPLACE FUNCTION velno.sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE AS $$
  SELECT CAST(date_trunc('second', CAST(statement_timestamp() AS timestamp)) + velno.clock_offset()
              AS timestamp(0));
$$;

-- USER of the ERP's statements: the login, which stays the same after
-- SET ROLE velno_user (current_user changes, session_user does not). Agent
-- logins are lower-case, and FUNCIONARIO.USERNAME holds them as spelled here.
CREATE OR REPLACE FUNCTION velno.usuario() RETURNS varchar
LANGUAGE sql STABLE AS $$ SELECT CAST(session_user AS varchar) $$;

-- ---------------------------------------------------------------- session identity

-- Token of the current database session: backend pid plus the backend's start
-- time (a pid alone is reused by later sessions; the pair is not). Read from
-- the activity statistics, which a role only sees fully for itself as the
-- login user, hence SECURITY DEFINER (after SET ROLE the current role differs).
CREATE OR REPLACE FUNCTION velno.token_sessao(p_pid integer, p_inicio timestamptz) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT p_pid::text || ':' || to_char(p_inicio AT TIME ZONE 'UTC', 'YYYYMMDDHH24MISSUS');
$$;

CREATE OR REPLACE FUNCTION velno.sessao_atual() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT velno.token_sessao(a.pid, a.backend_start)
    FROM pg_stat_get_activity(pg_backend_pid()) a;
$$;

-- Deletes, from a table keyed by a `sessao` column, the rows of sessions that
-- no longer exist. Used as a statement trigger on inserts, at most once a
-- minute per session and table; rows locked by someone else are skipped, so
-- it never waits.
CREATE OR REPLACE FUNCTION velno.tg_limpa_sessoes_encerradas() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_nome text := 'velno.limpeza_' || TG_TABLE_SCHEMA || '_' || TG_TABLE_NAME;
  v_ultima text := current_setting(v_nome, true);
BEGIN
  IF v_ultima IS NULL OR v_ultima = ''
     OR clock_timestamp() - CAST(v_ultima AS timestamptz) > interval '1 minute' THEN
    EXECUTE format(
      'DELETE FROM %I.%I WHERE ctid IN (
          SELECT d.ctid FROM %I.%I d
           WHERE d.sessao <> velno.sessao_atual()
             AND NOT EXISTS (
                   SELECT 1 FROM pg_stat_get_activity(NULL) a
                    WHERE velno.token_sessao(a.pid, a.backend_start) = d.sessao)
           FOR UPDATE SKIP LOCKED)',
      TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_TABLE_SCHEMA, TG_TABLE_NAME);
    PERFORM set_config(v_nome, CAST(clock_timestamp() AS text), false);
  END IF;
  RETURN NULL;
END
$$;

-- ---------------------------------------------------------------- CLAUSULA_IN

-- Scratch id lists. Oracle keeps them in a global temporary table (rows private
-- to the session, kept across commits). Here: the rows of every session live in
-- clausula_in_dados, marked with the session token; the view velno.clausula_in
-- shows (and lets insert, update and delete) only the current session's rows.
-- velno_user is granted the view only, never the table.
CREATE TABLE IF NOT EXISTS velno.clausula_in_dados (
  sessao    text NOT NULL DEFAULT velno.sessao_atual(),
  chave     numeric(4) NOT NULL,
  numero    numeric(15,4),
  data      timestamp(0),
  caracter  varchar(4000)
);
CREATE INDEX IF NOT EXISTS clausula_in_dados_sessao_chave
  ON velno.clausula_in_dados (sessao, chave);

DROP TRIGGER IF EXISTS clausula_in_limpeza ON velno.clausula_in_dados;
CREATE TRIGGER clausula_in_limpeza BEFORE INSERT ON velno.clausula_in_dados
  FOR EACH STATEMENT EXECUTE FUNCTION velno.tg_limpa_sessoes_encerradas();

CREATE OR REPLACE VIEW velno.clausula_in AS
  SELECT chave, numero, data, caracter
    FROM velno.clausula_in_dados
   WHERE sessao = velno.sessao_atual()
  WITH CASCADED CHECK OPTION;

-- ---------------------------------------------------------------- CONFIG_VELNO

CREATE TABLE IF NOT EXISTS velno.config_velno (
  codigo_pais_empresa        numeric(5),
  moeda_estrangeira1         numeric(10),
  mascara_cnpj               varchar(30),
  mascara_cpf                varchar(30),
  aprovacao_limite_credito   numeric(1),
  utiliza_telemarketing      numeric(1),
  condicao_pagamento_vista   numeric(10),
  utiliza_tabela_preco       numeric(1)
);

-- ---------------------------------------------------------------- EMPRESAS_PERMITIDAS

-- Companies each user may work for. EMPRESAS_PERMITIDAS is a view of the
-- current login's rows, so "companies that appear in VELNO.EMPRESAS_PERMITIDAS"
-- means "companies this user may work for".
CREATE TABLE IF NOT EXISTS velno.empresa_usuario (
  usuario         varchar(30) NOT NULL,
  codigo_empresa  numeric(4) NOT NULL,
  PRIMARY KEY (usuario, codigo_empresa)
);

CREATE OR REPLACE VIEW velno.empresas_permitidas AS
  SELECT codigo_empresa, usuario
    FROM velno.empresa_usuario
   WHERE usuario = session_user;

-- ---------------------------------------------------------------- role password

-- The ERP's role VELNO_USER has a password (SET ROLE ... IDENTIFIED BY):
-- its privileges reach a session only when the session names the password.
-- PostgreSQL 15 has no password on SET ROLE and lets every member take the
-- role, so the promise is kept by the role's objects instead:
--   1. velno.verifica_senha_papel checks the password and records the
--      session (pid + backend start) in velno.sessao_papel, which nothing
--      but that function writes;
--   2. every write to an ERP table, the reads of the integration and state
--      tables, the credential and token routines and pkg_velno.set_empresa
--      demand that record (velno.exige_sessao_papel), so a login that takes
--      the role without the password gets SQLSTATE 42501.
-- Only a salted SHA-256 of the password is stored, readable by the owner alone.
CREATE TABLE IF NOT EXISTS velno.role_secret (
  papel  text PRIMARY KEY,
  sal    text NOT NULL,
  hash   text NOT NULL
);
REVOKE ALL ON velno.role_secret FROM PUBLIC;

-- Sessions that passed the check. One row per database session, keyed by
-- the session token (a pid alone is reused by later sessions; the token is
-- not), so the proof never outlives the session nor reaches another session
-- of the same login. Rows of ended sessions are removed on later inserts.
CREATE TABLE IF NOT EXISTS velno.sessao_papel (
  sessao   text PRIMARY KEY,
  usuario  text NOT NULL,
  data     timestamptz NOT NULL DEFAULT clock_timestamp()
);
REVOKE ALL ON velno.sessao_papel FROM PUBLIC;

DROP TRIGGER IF EXISTS sessao_papel_limpeza ON velno.sessao_papel;
CREATE TRIGGER sessao_papel_limpeza BEFORE INSERT ON velno.sessao_papel
  FOR EACH STATEMENT EXECUTE FUNCTION velno.tg_limpa_sessoes_encerradas();

CREATE OR REPLACE FUNCTION velno_setup.define_senha_papel(p_senha text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_sal text := replace(CAST(gen_random_uuid() AS text), '-', '');
BEGIN
  INSERT INTO velno.role_secret (papel, sal, hash)
  VALUES ('velno_user', v_sal, encode(sha256(convert_to(v_sal || p_senha, 'UTF8')), 'hex'))
  ON CONFLICT (papel) DO UPDATE SET sal = EXCLUDED.sal, hash = EXCLUDED.hash;
END
$$;

-- Checks the role password and, when it matches, records the session. The
-- record commits with the statement (the module runs it outside any
-- transaction); a rolled-back check leaves the session unproven.
CREATE OR REPLACE FUNCTION velno.verifica_senha_papel(p_senha text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_ok boolean;
BEGIN
  SELECT s.hash = encode(sha256(convert_to(s.sal || COALESCE(p_senha, ''), 'UTF8')), 'hex')
    INTO v_ok
    FROM velno.role_secret s
   WHERE s.papel = 'velno_user';
  IF v_ok IS NOT TRUE THEN
    RAISE EXCEPTION USING ERRCODE = '28P01', MESSAGE = 'senha inválida para o papel VELNO_USER';
  END IF;
  INSERT INTO velno.sessao_papel (sessao, usuario)
  VALUES (velno.sessao_atual(), session_user)
  ON CONFLICT (sessao) DO NOTHING;
END
$$;

-- True when the current session passed the password check, or when its login
-- is a superuser (administration, fixtures, the build itself), which
-- PostgreSQL lets past every privilege anyway.
CREATE OR REPLACE FUNCTION velno.sessao_papel_verificada() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT COALESCE((SELECT r.rolsuper FROM pg_roles r WHERE r.rolname = session_user), false)
      OR EXISTS (SELECT 1 FROM velno.sessao_papel p WHERE p.sessao = velno.sessao_atual());
$$;

-- The gate itself: true, or SQLSTATE 42501 naming the missing check. Used by
-- routines, row-level policies and the write trigger below.
CREATE OR REPLACE FUNCTION velno.exige_sessao_papel() RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $$
BEGIN
  IF NOT velno.sessao_papel_verificada() THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = format('a sessão de %s não passou pela verificação da senha do papel VELNO_USER', session_user),
      HINT = 'SELECT velno.verifica_senha_papel(senha) antes de SET ROLE velno_user';
  END IF;
  RETURN true;
END
$$;

-- Statement trigger on every ERP table (installed by 90_grants.sql): no
-- insert, update or delete from a session without the password check, also
-- through the updatable views and through SECURITY INVOKER routines.
CREATE OR REPLACE FUNCTION velno.tg_exige_sessao_papel() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  PERFORM velno.exige_sessao_papel();
  RETURN NULL;
END
$$;

-- ---------------------------------------------------------------- language settings

-- Language and format settings of a module session, run after SET ROLE on every
-- connect (also on the checkout connection):
--   DateStyle      'ISO, DMY'  dates come out as YYYY-MM-DD; ambiguous date
--                              text is read day first (dd/mm/yyyy)
--   IntervalStyle  postgres
--   lc_numeric, lc_monetary, lc_time   'C': the stand-in's machines carry no
--                              Brazilian locale, so to_char's D, G and L give
--                              '.', ',' and ' '. The module binds typed values
--                              and formats numbers itself; it never parses
--                              locale-formatted text from the server.
--   TimeZone       'America/Sao_Paulo', the ERP server's clock
--   search_path    "$user", public, oracle (NVL, DECODE, TRUNC, DUAL)
--   lock_timeout   5s: a row held by another agent fails fast (SQLSTATE 55P03)
--                  instead of freezing the window
CREATE OR REPLACE PROCEDURE velno.set_nls_parameters()
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('DateStyle', 'ISO, DMY', false);
  PERFORM set_config('IntervalStyle', 'postgres', false);
  PERFORM set_config('lc_numeric', 'C', false);
  PERFORM set_config('lc_monetary', 'C', false);
  PERFORM set_config('lc_time', 'C', false);
  PERFORM set_config('TimeZone', 'America/Sao_Paulo', false);
  PERFORM set_config('search_path', '"$user", public, oracle', false);
  PERFORM set_config('lock_timeout', '5s', false);
END
$$;

-- ---------------------------------------------------------------- SO_NUMERO

-- The digits of a text as a number (every non-digit removed); null when the
-- text holds no digit.
CREATE OR REPLACE FUNCTION velno.so_numero(p_texto text) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CAST(NULLIF(regexp_replace(p_texto, '\D', '', 'g'), '') AS numeric);
$$;
