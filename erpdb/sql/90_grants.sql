-- Privileges. Everything of the ERP schemas goes to velno_user and nothing to
-- PUBLIC, except what an agent needs before SET ROLE velno_user: the schema
-- velno (to find the function) and velno.verifica_senha_papel.
-- Run last; safe to run again after later files add objects.

DO $$
DECLARE
  s text;
BEGIN
  FOR s IN
    SELECT nspname FROM pg_namespace
     WHERE nspname IN ('velno', 'velno_ven', 'velno_fin', 'velno_crm', 'velno_mat', 'velno_fis',
                       'velno_rh', 'velno_nfe', 'velno_pcp', 'velno_pec')
        OR nspname LIKE 'pkg\_%'
  LOOP
    EXECUTE format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', s);
    EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM PUBLIC', s);
    EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM PUBLIC', s);
    EXECUTE format('REVOKE ALL ON ALL ROUTINES IN SCHEMA %I FROM PUBLIC', s);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO velno_user', s);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO velno_user', s);
    EXECUTE format('GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %I TO velno_user', s);
    EXECUTE format('GRANT EXECUTE ON ALL ROUTINES IN SCHEMA %I TO velno_user', s);
  END LOOP;
END
$$;

-- Session-private tables: only the view of the current session's rows.
REVOKE ALL ON velno.clausula_in_dados FROM velno_user;
REVOKE ALL ON velno_crm.temp_item_pedido_dados FROM velno_user;
-- Secrets and per-user grants: owner only (read through their views/functions).
REVOKE ALL ON velno.role_secret FROM velno_user;
REVOKE ALL ON velno.empresa_usuario FROM velno_user;
REVOKE INSERT, UPDATE, DELETE ON velno.empresas_permitidas FROM velno_user;

-- Before SET ROLE: the password check.
GRANT USAGE ON SCHEMA velno TO PUBLIC;
GRANT EXECUTE ON FUNCTION velno.verifica_senha_papel(text) TO PUBLIC;

-- State registration checks: agents attach result pages and block customers
-- through the package routine.
GRANT USAGE ON SCHEMA pkg_cliente TO velno_user;
GRANT EXECUTE ON PROCEDURE pkg_cliente.bloqueio_desbloqueio_manual(numeric, text, numeric, text, numeric, numeric) TO velno_user;
