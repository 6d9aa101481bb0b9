-- Roles, extensions and schemas of the ERP stand-in.
--
-- Roles are cluster-wide: velno_user is created once per cluster and shared by
-- every database of it (velno, velno_template and the test copies). It cannot
-- log in; agents log in with their own roles (created by velno_setup.cria_agente)
-- and take its privileges with SET ROLE velno_user.

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velno_user') THEN
    CREATE ROLE velno_user NOLOGIN;
  END IF;
END
$$;

CREATE EXTENSION IF NOT EXISTS orafce;

-- Oracle-style helpers (NVL, DECODE, TRUNC, ADD_MONTHS, DUAL) live in schema
-- oracle; every session finds them through the search_path. The database
-- setting helps developers' psql sessions; agents get it from their role
-- (velno_setup.cria_agente) and from velno.set_nls_parameters(), because
-- per-database settings are not copied by CREATE DATABASE ... TEMPLATE.
SELECT format('ALTER DATABASE %I SET search_path = "$user", public, oracle', current_database()) \gexec
SET search_path = "$user", public, oracle;

-- One schema per Oracle schema of the ERP ...
CREATE SCHEMA IF NOT EXISTS velno;
CREATE SCHEMA IF NOT EXISTS velno_ven;
CREATE SCHEMA IF NOT EXISTS velno_fin;
CREATE SCHEMA IF NOT EXISTS velno_crm;
CREATE SCHEMA IF NOT EXISTS velno_mat;
CREATE SCHEMA IF NOT EXISTS velno_fis;
CREATE SCHEMA IF NOT EXISTS velno_rh;
CREATE SCHEMA IF NOT EXISTS velno_nfe;
CREATE SCHEMA IF NOT EXISTS velno_pcp;
CREATE SCHEMA IF NOT EXISTS velno_pec;

-- ... and one per Oracle package (VELNO.PKG_VELNO.SET_EMPRESA is
-- pkg_velno.set_empresa). Packages not built yet get their schema when their
-- routines are added.
CREATE SCHEMA IF NOT EXISTS pkg_velno;
CREATE SCHEMA IF NOT EXISTS pkg_rpl;

-- Build-time helpers (demo-data generator, role secret writer, agent roles).
-- Never granted to anyone.
CREATE SCHEMA IF NOT EXISTS velno_setup;
REVOKE ALL ON SCHEMA velno_setup FROM PUBLIC;

-- Functions are executable by PUBLIC unless revoked: new routines created by
-- the owner start without that grant; 90_grants.sql gives them to velno_user.
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON ROUTINES FROM PUBLIC;
