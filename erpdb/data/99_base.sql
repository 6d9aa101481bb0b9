-- The rows every scale starts from: what sql/ and the data files before this
-- one put into the ERP tables (states, cities, situations, conditions, charge
-- types, API resources, ...). velno_setup.restaura_base() empties the ERP
-- tables and puts these rows back, so a copy of one scale's database can be
-- generated again at another scale (the demo check of sales/tests does).
-- Runs before the scale's data: last file of data/.

CREATE TABLE IF NOT EXISTS velno_setup.base_linhas (
  tabela  regclass PRIMARY KEY,
  linhas  jsonb NOT NULL
);
CREATE TABLE IF NOT EXISTS velno_setup.base_sequencias (
  sequencia   regclass PRIMARY KEY,
  last_value  bigint NOT NULL,
  is_called   boolean NOT NULL
);

-- The ERP tables: those of the ERP and package schemas. The role secret and
-- the sessions' password proofs belong to the cluster's set-up, not to a scale.
CREATE OR REPLACE FUNCTION velno_setup.tabelas_erp() RETURNS SETOF regclass
LANGUAGE sql STABLE AS $$
  SELECT c.oid::regclass
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE c.relkind IN ('r', 'p')
     AND (n.nspname IN ('velno', 'velno_ven', 'velno_fin', 'velno_crm', 'velno_mat', 'velno_fis',
                        'velno_rh', 'velno_nfe', 'velno_pcp', 'velno_pec')
          OR n.nspname LIKE 'pkg\_%')
     AND (n.nspname, c.relname) NOT IN (('velno', 'role_secret'), ('velno', 'sessao_papel'))
$$;

DO $$
DECLARE
  t regclass;
  v jsonb;
BEGIN
  DELETE FROM velno_setup.base_linhas;
  FOR t IN SELECT * FROM velno_setup.tabelas_erp() LOOP
    EXECUTE format('SELECT jsonb_agg(to_jsonb(x)) FROM %s x', t) INTO v;
    IF v IS NOT NULL THEN
      INSERT INTO velno_setup.base_linhas (tabela, linhas) VALUES (t, v);
    END IF;
  END LOOP;
  -- Sequences too, so generated keys come out the same in a copy.
  DELETE FROM velno_setup.base_sequencias;
  INSERT INTO velno_setup.base_sequencias (sequencia, last_value, is_called)
  SELECT format('%I.%I', s.schemaname, s.sequencename)::regclass, COALESCE(s.last_value, q.seqstart),
         s.last_value IS NOT NULL
    FROM pg_sequences s
    JOIN pg_sequence q ON q.seqrelid = format('%I.%I', s.schemaname, s.sequencename)::regclass
   WHERE s.schemaname IN ('velno', 'velno_ven', 'velno_fin', 'velno_crm', 'velno_mat', 'velno_fis',
                          'velno_rh', 'velno_nfe', 'velno_pcp', 'velno_pec');
END
$$;

-- Empties every ERP table and the generator's own state, then puts the base
-- rows and sequence values back. Superuser only (velno_setup is never granted).
CREATE OR REPLACE FUNCTION velno_setup.restaura_base() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  r record;
BEGIN
  EXECUTE (SELECT 'TRUNCATE ' || string_agg(t::text, ', ') FROM velno_setup.tabelas_erp() t);
  TRUNCATE velno_setup.agenda_base, velno_setup.cliente_base;
  PERFORM set_config('session_replication_role', 'replica', true);
  FOR r IN SELECT tabela, linhas FROM velno_setup.base_linhas LOOP
    EXECUTE format('INSERT INTO %s SELECT * FROM jsonb_populate_recordset(NULL::%s, $1)', r.tabela, r.tabela)
      USING r.linhas;
  END LOOP;
  PERFORM setval(sequencia, last_value, is_called) FROM velno_setup.base_sequencias;
  PERFORM set_config('session_replication_role', 'origin', true);
END
$$;
