-- State registration checks: customer attachments (the result page of a
-- registration lookup is kept as one), the customer block history, the
-- situation a blocked customer moves to, and
-- PKG_CLIENTE.BLOQUEIO_DESBLOQUEIO_MANUAL.

-- Files attached to a customer. A registration lookup stores its result page
-- here with NOME_ANEXO 'result.html' and OBSERVACAO
-- 'Consulta Sintegra referente ao Pedido: <order id>'.
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_anexo_cliente;
CREATE TABLE IF NOT EXISTS velno_fin.anexo_cliente (
  id_anexo           numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_anexo_cliente'),
  codigo_cliente     numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  anexo              bytea,
  nome_anexo         varchar(100) NOT NULL,
  data               timestamp(0) NOT NULL DEFAULT velno.sysdate(),
  usuario            varchar(30) NOT NULL DEFAULT SESSION_USER,
  observacao         varchar(200),
  situacao_sintegra  varchar(30)              -- 'HABILITADO' for a lookup's page
);
CREATE INDEX IF NOT EXISTS anexo_cliente_cliente ON velno_fin.anexo_cliente (codigo_cliente);

-- Blocks ('B') and releases ('D') of a customer, manual or automatic. The
-- customer's current block state is the TIPO of its latest row (latest DATA,
-- then highest ID_HISTORICO_BLOQUEIO).
CREATE SEQUENCE IF NOT EXISTS velno_fin.sq_historico_bloqueio_cliente;
CREATE TABLE IF NOT EXISTS velno_fin.historico_bloqueio_cliente (
  id_historico_bloqueio         numeric(10) PRIMARY KEY DEFAULT nextval('velno_fin.sq_historico_bloqueio_cliente'),
  codigo_cliente                numeric(10) NOT NULL REFERENCES velno_fin.cliente,
  data                          timestamp(0) NOT NULL DEFAULT velno.sysdate(),
  tipo                          char(1) NOT NULL CHECK (tipo IN ('B', 'D')),
  motivo                        varchar(200) NOT NULL,
  tipo_motivo                   numeric(2) NOT NULL,   -- 1 registration not enabled, 2 credit, 9 other
  sequencial_situacao_anterior  numeric(10) REFERENCES velno_fin.situacao_cliente,
  sequencial_situacao_nova      numeric(10) REFERENCES velno_fin.situacao_cliente,
  codigo_empresa                numeric(4),
  usuario                       varchar(30) NOT NULL DEFAULT SESSION_USER
);
CREATE INDEX IF NOT EXISTS historico_bloqueio_cliente_ultimo
  ON velno_fin.historico_bloqueio_cliente (codigo_cliente, data DESC, id_historico_bloqueio DESC);

-- The situation of a customer blocked by a manual block. A fixed key far
-- above the reference situations (1..5), so the sequence never reaches it in
-- practice.
INSERT INTO velno_fin.situacao_cliente (sequencial_situacao_cliente, codigo_situacao, descricao, bloqueia_venda)
VALUES (90, 'BMA', 'Bloqueio manual', 1)
ON CONFLICT DO NOTHING;

CREATE SCHEMA IF NOT EXISTS pkg_cliente;

-- Blocks (p_tipo 'B') or releases (p_tipo 'D') a customer by hand: writes the
-- history row and moves the customer's situation. A block moves the customer
-- to 'BMA'; a release moves it back to p_sequencial_situacao_anterior, or,
-- when that is null, to the situation the customer had before its latest
-- block. Does not commit: the caller does, together with its own writes.
-- Errors (SQLSTATE VL0xx): VL021 unknown customer, VL022 p_tipo not B/D,
-- VL023 empty motive, VL024 release without a known previous situation.
CREATE OR REPLACE PROCEDURE pkg_cliente.bloqueio_desbloqueio_manual(
  p_codigo_cliente numeric, p_motivo text, p_tipo_motivo numeric, p_tipo text,
  p_sequencial_situacao_anterior numeric, p_codigo_empresa numeric)
LANGUAGE plpgsql
AS $$
DECLARE
  v_atual  numeric;
  v_nova   numeric;
BEGIN
  SELECT c.sequencial_situacao_cliente INTO v_atual
    FROM velno_fin.cliente c WHERE c.codigo_cliente = p_codigo_cliente
     FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Cliente % não encontrado.', p_codigo_cliente USING ERRCODE = 'VL021';
  END IF;
  IF p_tipo IS NULL OR p_tipo NOT IN ('B', 'D') THEN
    RAISE EXCEPTION 'Tipo de bloqueio inválido: %.', coalesce(p_tipo, '(nulo)') USING ERRCODE = 'VL022';
  END IF;
  IF coalesce(trim(p_motivo), '') = '' THEN
    RAISE EXCEPTION 'Motivo do bloqueio não informado.' USING ERRCODE = 'VL023';
  END IF;

  IF p_tipo = 'B' THEN
    SELECT s.sequencial_situacao_cliente INTO v_nova
      FROM velno_fin.situacao_cliente s WHERE s.codigo_situacao = 'BMA';
  ELSE
    v_nova := p_sequencial_situacao_anterior;
    IF v_nova IS NULL THEN
      SELECT h.sequencial_situacao_anterior INTO v_nova
        FROM velno_fin.historico_bloqueio_cliente h
       WHERE h.codigo_cliente = p_codigo_cliente AND h.tipo = 'B'
       ORDER BY h.data DESC, h.id_historico_bloqueio DESC
       FETCH FIRST 1 ROW ONLY;
    END IF;
    IF v_nova IS NULL THEN
      RAISE EXCEPTION 'Situação anterior do cliente % desconhecida.', p_codigo_cliente USING ERRCODE = 'VL024';
    END IF;
  END IF;

  INSERT INTO velno_fin.historico_bloqueio_cliente
         (codigo_cliente, data, tipo, motivo, tipo_motivo, sequencial_situacao_anterior,
          sequencial_situacao_nova, codigo_empresa, usuario)
  VALUES (p_codigo_cliente, velno.sysdate(), p_tipo, left(trim(p_motivo), 200), coalesce(p_tipo_motivo, 9),
          coalesce(p_sequencial_situacao_anterior, CASE WHEN p_tipo = 'B' THEN v_atual END),
          v_nova, p_codigo_empresa, trim(SESSION_USER));

  UPDATE velno_fin.cliente SET sequencial_situacao_cliente = v_nova
   WHERE codigo_cliente = p_codigo_cliente;
END
$$;

REVOKE ALL ON SCHEMA pkg_cliente FROM PUBLIC;
REVOKE ALL ON PROCEDURE pkg_cliente.bloqueio_desbloqueio_manual(numeric, text, numeric, text, numeric, numeric) FROM PUBLIC;
