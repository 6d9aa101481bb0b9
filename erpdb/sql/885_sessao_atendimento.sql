-- Calls in progress. A call window that is open holds one row here for its
-- attendance: which login holds the customer and when the program last said
-- it is still there. Other agents' work lists show the customer as being
-- attended while the row is alive; the row goes when the call ends.
--
-- A row is alive while it was renewed within velno_crm.validade_sessao_atendimento()
-- (2 minutes; the module renews every 30 seconds while the call is open). A
-- row left by a program that ended without closing its call (crash, power
-- cut, host killed) expires after that time: its attendance, still without
-- an end, is an interrupted call, which the next start on the customer
-- resumes (same attendance, same open order) by taking the row over.

CREATE TABLE IF NOT EXISTS velno_crm.sessao_atendimento (
  id_atendimento_callcenter  numeric(10) PRIMARY KEY
                             REFERENCES velno_crm.atendimento_callcenter ON DELETE CASCADE,
  codigo_empresa             numeric(4) NOT NULL,
  codigo_cliente             numeric(10) NOT NULL,
  usuario                    varchar(30) NOT NULL DEFAULT velno.usuario(),
  tomada_em                  timestamp(0) NOT NULL DEFAULT velno.sysdate(),
  renovada_em                timestamp(0) NOT NULL DEFAULT velno.sysdate(),
  sequencial_pedido          numeric(10)
);
CREATE INDEX IF NOT EXISTS sessao_atendimento_cliente
  ON velno_crm.sessao_atendimento (codigo_empresa, codigo_cliente);

-- How long a call's row lives without being renewed.
CREATE OR REPLACE FUNCTION velno_crm.validade_sessao_atendimento() RETURNS interval
LANGUAGE sql IMMUTABLE AS $$ SELECT interval '2 minutes' $$;

-- The order a call takes is linked to its row when its header is first
-- written, in the same transaction: the new order of the customer in the
-- company by the login that holds a call on it without an order yet.
-- Runs as its owner: whoever may insert an order may link it, nothing more.
CREATE OR REPLACE FUNCTION velno_crm.tg_sessao_atendimento_pedido() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  UPDATE velno_crm.sessao_atendimento s
     SET sequencial_pedido = NEW.sequencial_pedido
   WHERE s.codigo_cliente = NEW.codigo_cliente AND s.codigo_empresa = NEW.codigo_empresa
     AND lower(s.usuario) = lower(velno.usuario()) AND s.sequencial_pedido IS NULL;
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS sessao_atendimento_pedido ON velno_ven.pedido;
CREATE TRIGGER sessao_atendimento_pedido AFTER INSERT ON velno_ven.pedido
  FOR EACH ROW EXECUTE FUNCTION velno_crm.tg_sessao_atendimento_pedido();

-- The calls with their attendance's start and end, the call's agent's name
-- (the login when none), whether the row is alive, the order the call took
-- while it is still open (neither completed nor cancelled), and the texts
-- the module shows: who holds the call and since when ("Nome desde
-- 17/12/2026 14:05"), and when an interrupted call started.
CREATE OR REPLACE VIEW velno_crm.atendimento_em_curso AS
  SELECT s.id_atendimento_callcenter, s.codigo_empresa, s.codigo_cliente, s.usuario,
         s.tomada_em, s.renovada_em,
         s.renovada_em >= velno.sysdate() - velno_crm.validade_sessao_atendimento() AS viva,
         a.inicio_atendimento, a.final_atendimento, a.id_agente_vendas,
         COALESCE(r.nome_fantasia, s.usuario) AS nome_usuario,
         CASE WHEN COALESCE(p.situacao, 'A') NOT IN ('C', 'F') THEN p.sequencial_pedido END AS sequencial_pedido,
         COALESCE(r.nome_fantasia, s.usuario) || ' desde ' || to_char(s.tomada_em, 'DD/MM/YYYY HH24:MI')
           AS texto_em_atendimento,
         'Interrompido (início ' || to_char(a.inicio_atendimento, 'DD/MM/YYYY HH24:MI') || ')' AS texto_interrompido
    FROM velno_crm.sessao_atendimento s
    JOIN velno_crm.atendimento_callcenter a ON a.id_atendimento_callcenter = s.id_atendimento_callcenter
    LEFT JOIN velno_fin.representante r ON r.codigo_representante = a.id_agente_vendas
    LEFT JOIN velno_ven.pedido p ON p.sequencial_pedido = s.sequencial_pedido;

GRANT SELECT, INSERT, UPDATE, DELETE ON velno_crm.sessao_atendimento TO velno_user;
GRANT SELECT ON velno_crm.atendimento_em_curso TO velno_user;
GRANT EXECUTE ON FUNCTION velno_crm.validade_sessao_atendimento() TO velno_user;
