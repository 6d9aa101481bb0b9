-- Packages of schema VELNO: PKG_VELNO (session company) and PKG_RPL
-- (replication mode). Package state lives in session settings, which last until
-- the session ends or the setting is changed again (commits do not reset them).

-- Session company. The module calls CALL pkg_velno.set_empresa(:empresa) after
-- every connect and on every company change; prices, stock and defaults read
-- it with pkg_velno.get_empresa(). Null is stored as 0.
CREATE OR REPLACE PROCEDURE pkg_velno.set_empresa(p_empresa numeric)
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velno.empresa', CAST(trunc(COALESCE(p_empresa, 0)) AS text), false);
END
$$;

-- The same for a company bound as a double (the host hands the company over
-- as a floating-point number).
CREATE OR REPLACE PROCEDURE pkg_velno.set_empresa(p_empresa double precision)
LANGUAGE sql AS $$
  CALL pkg_velno.set_empresa(CAST(p_empresa AS numeric));
$$;

-- The session company; 0 when never set.
CREATE OR REPLACE FUNCTION pkg_velno.get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT CAST(COALESCE(NULLIF(current_setting('velno.empresa', true), ''), '0') AS numeric);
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
