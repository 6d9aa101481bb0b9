-- Packages of schema VELNO: PKG_VELNO (session company) and PKG_RPL
-- (replication mode). Package state lives in session settings, which last until
-- the session ends or the setting is changed again (commits do not reset them).

-- Session company. The module calls CALL pkg_velno.set_empresa(:empresa) after
-- every connect and on every company change; prices, stock and defaults read
-- it with pkg_velno.get_empresa(). Null is stored as 0.
--
-- Only the login's own companies (VELNO.EMPRESA_USUARIO, seen through
-- VELNO.EMPRESAS_PERMITIDAS) are accepted, and only in a session that passed
-- the role password check. Company 0 means "no company": the module sets it
-- when "DEFAULT COMPANY" is empty, and the checkout connection never sets one.

-- True when the login may work for the company (0 always; a superuser login
-- for any company).
CREATE OR REPLACE FUNCTION pkg_velno.empresa_permitida(p_empresa numeric) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p_empresa = 0
      OR COALESCE((SELECT r.rolsuper FROM pg_roles r WHERE r.rolname = session_user), false)
      OR EXISTS (SELECT 1 FROM velno.empresa_usuario u
                  WHERE u.usuario = session_user AND u.codigo_empresa = p_empresa);
$$;

CREATE OR REPLACE PROCEDURE pkg_velno.set_empresa(p_empresa numeric)
LANGUAGE plpgsql AS $$
DECLARE
  v_empresa numeric := trunc(COALESCE(p_empresa, 0));
BEGIN
  PERFORM velno.exige_sessao_papel();
  IF NOT pkg_velno.empresa_permitida(v_empresa) THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = format('empresa %s não permitida para o usuário %s', v_empresa, session_user);
  END IF;
  PERFORM set_config('velno.empresa', CAST(v_empresa AS text), false);
END
$$;

-- The same for a company bound as a double (the host hands the company over
-- as a floating-point number).
CREATE OR REPLACE PROCEDURE pkg_velno.set_empresa(p_empresa double precision)
LANGUAGE sql AS $$
  CALL pkg_velno.set_empresa(CAST(p_empresa AS numeric));
$$;

-- The session company; 0 when never set. The setting itself is open to any
-- session (SET velno.empresa = ...), so a value that is not one of the
-- login's companies is refused here as well.
CREATE OR REPLACE FUNCTION pkg_velno.get_empresa() RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_empresa numeric := CAST(COALESCE(NULLIF(current_setting('velno.empresa', true), ''), '0') AS numeric);
BEGIN
  IF NOT pkg_velno.empresa_permitida(v_empresa) THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = format('empresa %s da sessão não permitida para o usuário %s', v_empresa, session_user);
  END IF;
  RETURN v_empresa;
END
$$;

-- Replication mode: updates made while it is on must not fire the ERP's normal
-- replication or business side effects. Routines and triggers test
-- pkg_rpl.replication_mode().
CREATE OR REPLACE PROCEDURE pkg_rpl.enable_replication_mode()
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velno.replication_mode', '1', false);
END
$$;

CREATE OR REPLACE PROCEDURE pkg_rpl.disable_replication_mode()
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velno.replication_mode', '0', false);
END
$$;

CREATE OR REPLACE FUNCTION pkg_rpl.replication_mode() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT COALESCE(current_setting('velno.replication_mode', true), '') = '1';
$$;
