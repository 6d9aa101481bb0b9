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
-- Secrets, per-user grants and the password-check record: owner only (read
-- through their views/functions; the record is written by
-- velno.verifica_senha_papel alone).
REVOKE ALL ON velno.role_secret FROM velno_user;
REVOKE ALL ON velno.sessao_papel FROM velno_user;
REVOKE ALL ON velno.empresa_usuario FROM velno_user;
REVOKE INSERT, UPDATE, DELETE ON velno.empresas_permitidas FROM velno_user;

-- Integration and state-site configuration: read only. The credentials
-- (USUARIO, SENHA, TOKEN) are not granted at all: pkg_integracao_api reads
-- them and renews the token. The module records the last use of a resource
-- and appends to the log, nothing more.
REVOKE ALL ON velno_mat.integracao_api FROM velno_user;
GRANT SELECT (id_integracao_api, nome, url, validade_token) ON velno_mat.integracao_api TO velno_user;
REVOKE INSERT, UPDATE, DELETE ON velno_mat.integracao_recurso FROM velno_user;
GRANT UPDATE (ponteiro_integracao, ultima_mensagem) ON velno_mat.integracao_recurso TO velno_user;
REVOKE UPDATE, DELETE ON velno_mat.integracao_log FROM velno_user;
REVOKE INSERT, UPDATE, DELETE ON velno_mat.estado FROM velno_user;
-- A user's entity set-up is the ERP's to grant: agents only read it.
REVOKE INSERT, UPDATE, DELETE ON velno_ven.setup_entidade, velno_ven.item_setup_entidade FROM velno_user;

-- The same tables are read only by a session that passed the role password
-- check: the policy raises 42501 for any other (the initplan evaluates it once
-- per statement). Small tables, so the policy never costs an index.
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['velno_mat.integracao_api', 'velno_mat.integracao_recurso',
                           'velno_mat.integracao_log', 'velno_mat.estado']
  LOOP
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('DROP POLICY IF EXISTS sessao_papel ON %s', t);
    EXECUTE format('CREATE POLICY sessao_papel ON %s TO velno_user'
                   ' USING ((SELECT velno.exige_sessao_papel()))'
                   ' WITH CHECK ((SELECT velno.exige_sessao_papel()))', t);
  END LOOP;
END
$$;

-- Writes: every table of the ERP schemas refuses insert, update and delete
-- from a session that did not pass the role password check (statement
-- trigger, so plans and indexes stay as they are). The record table is left
-- out: the check itself writes it before the session is proven.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT n.nspname, c.relname
      FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE c.relkind IN ('r', 'p')
       AND (n.nspname IN ('velno', 'velno_ven', 'velno_fin', 'velno_crm', 'velno_mat', 'velno_fis',
                          'velno_rh', 'velno_nfe', 'velno_pcp', 'velno_pec')
            OR n.nspname LIKE 'pkg\_%')
       AND (n.nspname, c.relname) <> ('velno', 'sessao_papel')
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS exige_sessao_papel ON %I.%I', r.nspname, r.relname);
    EXECUTE format('CREATE TRIGGER exige_sessao_papel BEFORE INSERT OR UPDATE OR DELETE ON %I.%I'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION velno.tg_exige_sessao_papel()',
                   r.nspname, r.relname);
  END LOOP;
END
$$;

-- Before SET ROLE: the password check.
GRANT USAGE ON SCHEMA velno TO PUBLIC;
GRANT EXECUTE ON FUNCTION velno.verifica_senha_papel(text) TO PUBLIC;

-- State registration checks: agents attach result pages and block customers
-- through the package routine.
GRANT USAGE ON SCHEMA pkg_cliente TO velno_user;
GRANT EXECUTE ON PROCEDURE pkg_cliente.bloqueio_desbloqueio_manual(numeric, text, numeric, text, numeric, numeric) TO velno_user;
