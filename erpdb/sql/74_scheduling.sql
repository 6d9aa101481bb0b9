-- Call scheduling: entity phones, the return interval of the occurrence
-- types and PKG_HISTORICO_OCORRENCIA.RETORNA_DATA_AGENDAMENTO (the date
-- proposed for a return call).

-- Phones of an entity (customers, agents). TIPO_TELEFONE: 'PR' main,
-- 'CO' business, 'RS' home, 'CE' mobile, 'OU' other, 'RC' messages, 'FX' fax.
CREATE SEQUENCE IF NOT EXISTS velno_ven.sq_telefone_entidade;
CREATE TABLE IF NOT EXISTS velno_ven.telefone_entidade (
  id_telefone_entidade  numeric(10) PRIMARY KEY DEFAULT nextval('velno_ven.sq_telefone_entidade'),
  id_entidade           numeric(10) NOT NULL REFERENCES velno_ven.entidade,
  tipo_telefone         char(2) NOT NULL CHECK (tipo_telefone IN ('PR', 'CO', 'RS', 'CE', 'OU', 'RC', 'FX')),
  ddi                   varchar(4),
  ddd                   varchar(4),
  numero_telefone       varchar(20) NOT NULL,
  observacao            varchar(100)
);
CREATE INDEX IF NOT EXISTS telefone_entidade_entidade ON velno_ven.telefone_entidade (id_entidade);

-- Return interval of an occurrence type, in minutes (null: one day).
ALTER TABLE velno_crm.tipo_ocorrencia ADD COLUMN IF NOT EXISTS minutos_retorno numeric(6);
UPDATE velno_crm.tipo_ocorrencia SET minutos_retorno = 1440 WHERE id_tipo_ocorrencia = 4 AND minutos_retorno IS NULL;
UPDATE velno_crm.tipo_ocorrencia SET minutos_retorno = 120  WHERE id_tipo_ocorrencia = 5 AND minutos_retorno IS NULL;
UPDATE velno_crm.tipo_ocorrencia SET minutos_retorno = 2880 WHERE id_tipo_ocorrencia = 6 AND minutos_retorno IS NULL;

CREATE SCHEMA IF NOT EXISTS pkg_historico_ocorrencia;

-- The date and time proposed for the next call to a customer after an
-- occurrence of the given type:
--  1. now (velno.sysdate()) plus the type's return interval (one day when
--     the type has none or is unknown), rounded up to the next quarter hour;
--  2. when the interval is a day or more and the customer has purchase days
--     (COMPRA_SEG ... COMPRA_SAB = 1), the first purchase day from the date
--     of step 1 on, at its purchase time (08:00 when none), that is still
--     after now; searched over the next 7 days;
--  3. otherwise a result on a Sunday moves to the Monday at the same time.
-- Never returns null; the time of day is never exactly midnight (00:00 gives 08:00).
CREATE OR REPLACE FUNCTION pkg_historico_ocorrencia.retorna_data_agendamento(
  p_id_tipo_ocorrencia numeric, p_codigo_cliente numeric)
RETURNS timestamp(0)
LANGUAGE plpgsql STABLE
AS $$
DECLARE
  v_agora    timestamp(0) := velno.sysdate();
  v_minutos  numeric;
  v_data     timestamp(0);
  v_cli      velno_fin.cliente%ROWTYPE;
  v_dia      date;
  v_dow      int;
  v_compra   numeric;
  v_hora     timestamp(0);
  v_cand     timestamp(0);
  d          int;
BEGIN
  SELECT t.minutos_retorno INTO v_minutos
    FROM velno_crm.tipo_ocorrencia t WHERE t.id_tipo_ocorrencia = p_id_tipo_ocorrencia;
  v_minutos := COALESCE(v_minutos, 1440);
  v_data := v_agora + make_interval(mins => v_minutos::int);
  -- up to the next quarter hour
  v_data := date_trunc('hour', v_data)
            + make_interval(mins => (ceil((extract(minute FROM v_data) * 60 + extract(second FROM v_data)) / 900.0) * 15)::int);

  IF v_minutos >= 1440 THEN
    SELECT * INTO v_cli FROM velno_fin.cliente c WHERE c.codigo_cliente = p_codigo_cliente;
    IF FOUND THEN
      FOR d IN 0..6 LOOP
        v_dia := CAST(v_data AS date) + d;
        v_dow := extract(isodow FROM v_dia)::int; -- 1 Monday .. 7 Sunday
        v_compra := CASE v_dow WHEN 1 THEN v_cli.compra_seg WHEN 2 THEN v_cli.compra_ter
                               WHEN 3 THEN v_cli.compra_qua WHEN 4 THEN v_cli.compra_qui
                               WHEN 5 THEN v_cli.compra_sex WHEN 6 THEN v_cli.compra_sab END;
        IF v_compra = 1 THEN
          v_hora := CASE v_dow WHEN 1 THEN v_cli.compra_seg_horario WHEN 2 THEN v_cli.compra_ter_horario
                               WHEN 3 THEN v_cli.compra_qua_horario WHEN 4 THEN v_cli.compra_qui_horario
                               WHEN 5 THEN v_cli.compra_sex_horario WHEN 6 THEN v_cli.compra_sab_horario END;
          v_cand := v_dia + COALESCE(CAST(v_hora AS time), time '08:00');
          IF v_cand > v_agora THEN
            v_data := v_cand;
            EXIT;
          END IF;
        END IF;
      END LOOP;
    END IF;
  END IF;

  IF extract(isodow FROM v_data) = 7 THEN
    v_data := v_data + interval '1 day';
  END IF;
  IF CAST(v_data AS time) = time '00:00' THEN
    v_data := v_data + interval '8 hours';
  END IF;
  RETURN v_data;
END
$$;

REVOKE ALL ON SCHEMA pkg_historico_ocorrencia FROM PUBLIC;
REVOKE ALL ON FUNCTION pkg_historico_ocorrencia.retorna_data_agendamento(numeric, numeric) FROM PUBLIC;
GRANT USAGE ON SCHEMA pkg_historico_ocorrencia TO velno_user;
GRANT EXECUTE ON FUNCTION pkg_historico_ocorrencia.retorna_data_agendamento(numeric, numeric) TO velno_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON velno_ven.telefone_entidade TO velno_user;
GRANT USAGE, SELECT ON SEQUENCE velno_ven.sq_telefone_entidade TO velno_user;
