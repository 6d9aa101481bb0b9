-- Schema VELNO_CRM: call-centre parameters (schedules, attendances and
-- occurrences come here).

-- One row per company. The default ids (price table, order category, payment
-- condition, charge type, occurrence types) refer to tables of later areas.
CREATE TABLE IF NOT EXISTS velno_crm.parametro_callcenter (
  codigo_empresa                  numeric(4) PRIMARY KEY REFERENCES velno_fis.empresa,
  visualizar_todos_clientes       numeric(1) DEFAULT 0,
  permitir_salvar_ped_sem_fechar  numeric(1) DEFAULT 0,
  id_tipo_ocorrenciacancelamento  numeric(10),
  tipo_visualizacao               char(1) DEFAULT 'T',
  id_tipo_ocorrencia_venda        numeric(10),
  sequencial_tabela_preco         numeric(10),
  sequencial_categoria_pedido     numeric(10),
  sequencial_condicao_pagamento   numeric(10),
  id_especie_cobranca             numeric(10),
  altera_tabela_preco             numeric(1) DEFAULT 1,
  altera_condicao_pagamento       numeric(1) DEFAULT 1,
  altera_especie_cobranca         numeric(1) DEFAULT 1,
  altera_categoria_pedido         numeric(1) DEFAULT 1
);
