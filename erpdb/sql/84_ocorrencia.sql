-- Occurrence registration: PKG_HISTORICO_OCORRENCIA.INCLUIR_HIST_OCORRENCIA_PED
-- records the outcome of an attendance and, for a type that asks for a return
-- call, the schedule of that call. The tables come from sql/72_worklist.sql,
-- the package schema and RETORNA_DATA_AGENDAMENTO from sql/74_scheduling.sql.
--
-- The procedure never commits and opens no transaction of its own: the
-- caller's transaction keeps or drops the attendance, the history and the
-- return call together. It is SECURITY INVOKER, so its writes pass the role's
-- write gate like any other statement of the session.

CREATE SCHEMA IF NOT EXISTS pkg_historico_ocorrencia;

-- Parameters in the ERP's order (13). What it does:
--  1. refuses an unknown attendance (VL061), an attendance of another
--     customer (VL062), an unknown occurrence type (VL063) and a type that
--     asks for a return call without a date for it (VL064);
--  2. inserts one HISTORICO_OCORRENCIA row: the type, the notes, the order
--     (0 is read as none), company, customer, agent, contact, phone, the two
--     flags, the server clock and the login. DATA_AGENDA is kept only for a
--     type that asks for a return call (for other types the caller's date is
--     a default that means nothing);
--  3. for a type with EXIGE_AGENDAMENTO = 1, inserts the return call: an
--     AGENDA_CALLCENTER row (SQ_AGENDA_CALLCENTER) for that company, agent
--     and customer at DATA_AGENDA, with the type, the contact in upper case,
--     the phone and the notes. It stays open until an attendance answers it,
--     so the work list shows it on its day;
--  4. with CANCELAR_FECHAMENTO_PED = 1 and a cancellation type above 0, a
--     second history row of that type records that the order was cancelled
--     at closing (same attendance, order and notes).
CREATE OR REPLACE PROCEDURE pkg_historico_ocorrencia.incluir_hist_ocorrencia_ped(
  p_id_atendimento_callcenter       numeric,
  p_id_tipo_ocorrencia              numeric,
  p_observacao                      text,
  p_codigo_empresa                  numeric,
  p_codigo_cliente                  numeric,
  p_data_agenda                     timestamp,
  p_nome_contato                    text,
  p_telefone                        text,
  p_sequencial_pedido               numeric,
  p_id_agente_vendas                numeric,
  p_finalizar_venda_sem_fechar_ped  numeric,
  p_cancelar_fechamento_ped         numeric,
  p_id_ocorrenciacancelamento       numeric)
LANGUAGE plpgsql
AS $$
DECLARE
  v_agora    timestamp(0) := velno.sysdate();
  v_usuario  varchar(30) := velno.usuario();
  v_cliente  numeric;
  v_exige    numeric;
  v_pedido   numeric := NULLIF(p_sequencial_pedido, 0);
  v_contato  varchar(60) := NULLIF(upper(btrim(p_nome_contato)), '');
  v_telefone varchar(30) := NULLIF(btrim(p_telefone), '');
BEGIN
  SELECT a.codigo_cliente INTO v_cliente
    FROM velno_crm.atendimento_callcenter a
   WHERE a.id_atendimento_callcenter = p_id_atendimento_callcenter;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Atendimento % não encontrado.', coalesce(p_id_atendimento_callcenter::text, '(nulo)')
      USING ERRCODE = 'VL061';
  END IF;
  IF v_cliente IS DISTINCT FROM p_codigo_cliente THEN
    RAISE EXCEPTION 'O atendimento % não é do cliente %.', p_id_atendimento_callcenter,
      coalesce(p_codigo_cliente::text, '(nulo)') USING ERRCODE = 'VL062';
  END IF;

  SELECT t.exige_agendamento INTO v_exige
    FROM velno_crm.tipo_ocorrencia t
   WHERE t.id_tipo_ocorrencia = p_id_tipo_ocorrencia;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Tipo de ocorrência % não encontrado.', coalesce(p_id_tipo_ocorrencia::text, '(nulo)')
      USING ERRCODE = 'VL063';
  END IF;
  IF v_exige = 1 AND p_data_agenda IS NULL THEN
    RAISE EXCEPTION 'A ocorrência % pede a data do retorno.', p_id_tipo_ocorrencia USING ERRCODE = 'VL064';
  END IF;

  INSERT INTO velno_crm.historico_ocorrencia
         (id_historico_ocorrencia, id_atendimento_callcenter, id_tipo_ocorrencia, observacao, sequencial_pedido,
          codigo_empresa, codigo_cliente, data_agenda, nome_contato, telefone, id_agente_vendas,
          finalizar_venda_sem_fechar, cancelar_fechamento_ped, data_ocorrencia, usuario)
  VALUES (nextval('velno_crm.sq_historico_ocorrencia'), p_id_atendimento_callcenter, p_id_tipo_ocorrencia,
          p_observacao, v_pedido, p_codigo_empresa, p_codigo_cliente,
          CASE WHEN v_exige = 1 THEN p_data_agenda END, v_contato, v_telefone, p_id_agente_vendas,
          CASE WHEN p_finalizar_venda_sem_fechar_ped = 1 THEN 1 ELSE 0 END,
          CASE WHEN p_cancelar_fechamento_ped = 1 THEN 1 ELSE 0 END, v_agora, v_usuario);

  IF v_exige = 1 THEN
    INSERT INTO velno_crm.agenda_callcenter
           (id_agenda_callcenter, codigo_empresa, id_agente_vendas, codigo_cliente, data_criacao, data_agenda,
            id_tipo_ocorrencia, nome_contato, telefone, observacao, usuario)
    VALUES (nextval('velno_crm.sq_agenda_callcenter'), p_codigo_empresa, p_id_agente_vendas, p_codigo_cliente,
            v_agora, p_data_agenda, p_id_tipo_ocorrencia, v_contato, v_telefone, p_observacao, v_usuario);
  END IF;

  IF p_cancelar_fechamento_ped = 1 AND coalesce(p_id_ocorrenciacancelamento, 0) > 0 THEN
    INSERT INTO velno_crm.historico_ocorrencia
           (id_historico_ocorrencia, id_atendimento_callcenter, id_tipo_ocorrencia, observacao, sequencial_pedido,
            codigo_empresa, codigo_cliente, nome_contato, telefone, id_agente_vendas,
            finalizar_venda_sem_fechar, cancelar_fechamento_ped, data_ocorrencia, usuario)
    VALUES (nextval('velno_crm.sq_historico_ocorrencia'), p_id_atendimento_callcenter, p_id_ocorrenciacancelamento,
            p_observacao, v_pedido, p_codigo_empresa, p_codigo_cliente, v_contato, v_telefone, p_id_agente_vendas,
            0, 1, v_agora, v_usuario);
  END IF;
END
$$;

REVOKE ALL ON PROCEDURE pkg_historico_ocorrencia.incluir_hist_ocorrencia_ped(
  numeric, numeric, text, numeric, numeric, timestamp, text, text, numeric, numeric, numeric, numeric, numeric)
  FROM PUBLIC;
GRANT USAGE ON SCHEMA pkg_historico_ocorrencia TO velno_user;
GRANT EXECUTE ON PROCEDURE pkg_historico_ocorrencia.incluir_hist_ocorrencia_ped(
  numeric, numeric, text, numeric, numeric, timestamp, text, text, numeric, numeric, numeric, numeric, numeric)
  TO velno_user;
