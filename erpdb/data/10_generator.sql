-- Demo-data generator. Deterministic: every "random" choice is a hash of the
-- row's number and a salt, so the same scale always gives the same data.
-- Lives in velno_setup (never granted). Entry points:
--   velno_setup.gera_escala('demo' | 'bench')
--   velno_setup.gera(p_empresas, p_agentes, p_clientes, p_produtos, p_pedidos)
-- The fixed test data set (data/test/test_set.sql) uses the same helpers.

-- ---------------------------------------------------------------- helpers

-- Pseudo-random whole number in [0, 2^31) from a key and a salt: the
-- server's own 64-bit hash (the one hash partitioning relies on, so it is the
-- same on every machine of a major version).
CREATE OR REPLACE FUNCTION velno_setup.h(p_k bigint, p_salt integer) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT hashint8extended(p_k, p_salt) & 2147483647;
$$;

CREATE OR REPLACE FUNCTION velno_setup.pick(p_lista text[], p_n bigint) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT p_lista[1 + (p_n % array_length(p_lista, 1))];
$$;

-- CNPJ with check digits, formatted, from its first 12 characters (root +
-- branch): digits, or letters A-Z for an alphanumeric CNPJ (each character
-- counts as its code minus 48; the check digits are digits).
CREATE OR REPLACE FUNCTION velno_setup.cnpj(p_base text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  d text := lpad(upper(p_base), 12, '0');
  w1 int[] := ARRAY[5,4,3,2,9,8,7,6,5,4,3,2];
  w2 int[] := ARRAY[6,5,4,3,2,9,8,7,6,5,4,3,2];
  s int := 0;
  r int;
BEGIN
  FOR i IN 1..12 LOOP s := s + (ascii(substr(d, i, 1)) - 48) * w1[i]; END LOOP;
  r := s % 11;
  d := d || CASE WHEN r < 2 THEN 0 ELSE 11 - r END;
  s := 0;
  FOR i IN 1..13 LOOP s := s + (ascii(substr(d, i, 1)) - 48) * w2[i]; END LOOP;
  r := s % 11;
  d := d || CASE WHEN r < 2 THEN 0 ELSE 11 - r END;
  RETURN substr(d, 1, 2) || '.' || substr(d, 3, 3) || '.' || substr(d, 6, 3) || '/'
      || substr(d, 9, 4) || '-' || substr(d, 13, 2);
END
$$;

-- CPF with check digits, formatted, from its first 9 digits.
CREATE OR REPLACE FUNCTION velno_setup.cpf(p_base text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  d text := lpad(p_base, 9, '0');
  s int;
  r int;
BEGIN
  FOR k IN 0..1 LOOP
    s := 0;
    FOR i IN 1..(9 + k) LOOP s := s + CAST(substr(d, i, 1) AS int) * (10 + k + 1 - i); END LOOP;
    r := (s * 10) % 11;
    d := d || CASE WHEN r = 10 THEN 0 ELSE r END;
  END LOOP;
  RETURN substr(d, 1, 3) || '.' || substr(d, 4, 3) || '.' || substr(d, 7, 3) || '-' || substr(d, 10, 2);
END
$$;

-- True when a formatted or bare CNPJ / CPF has the right check digits.
CREATE OR REPLACE FUNCTION velno_setup.cgc_valido(p_cgc text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE length(d)
           WHEN 14 THEN regexp_replace(velno_setup.cnpj(substr(d, 1, 12)), '[^0-9A-Z]', '', 'g') = d
           WHEN 11 THEN d ~ '^[0-9]+$' AND regexp_replace(velno_setup.cpf(substr(d, 1, 9)), '\D', '', 'g') = d
           ELSE false
         END
    FROM (SELECT regexp_replace(upper(p_cgc), '[^0-9A-Z]', '', 'g') AS d) x;
$$;

-- A state registration number that the module's check-digit rules accept:
-- the state's length and usual prefix, the other digits from the seed, the
-- check digits by the state's rule (digits only; the module ignores
-- punctuation). A random number would be refused before any state site is
-- asked. A state without a rule is an error, never a NULL.
CREATE OR REPLACE FUNCTION velno_setup.inscricao_valida(uf text, semente bigint) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  e text := upper(trim(uf));
  r int[] := ARRAY(SELECT CAST(velno_setup.h(semente, 40 + k) % 10 AS int) FROM generate_series(1, 13) k);
  d int[];
  s int;
  dv int;
  dv2 int;
  base int;
  p int := 0;
  dz int := 0;
  mod10 boolean;
BEGIN
  CASE
  WHEN e IN ('AC', 'DF') THEN
    d := CASE e WHEN 'AC' THEN ARRAY[0, 1] ELSE ARRAY[0, 7] END || r[1:9];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[4,3,2,9,8,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN 11 - s % 11 >= 10 THEN 0 ELSE 11 - s % 11 END;
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[5,4,3,2,9,8,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN 11 - s % 11 >= 10 THEN 0 ELSE 11 - s % 11 END;

  -- Nine digits, the last over the first eight with weights 9..2.
  WHEN e IN ('AL', 'AM', 'AP', 'CE', 'ES', 'GO', 'MA', 'MS', 'PA', 'PB', 'PI', 'RN', 'RR', 'SC', 'SE', 'TO') THEN
    d := CASE e WHEN 'AL' THEN ARRAY[2, 4, (ARRAY[0, 3, 5, 7, 8])[1 + r[8] % 5]] -- third digit: kind of company
                WHEN 'AM' THEN ARRAY[0, 4] -- keeps the sum above 10 (a smaller one has no check digit)
                WHEN 'AP' THEN ARRAY[0, 3] WHEN 'CE' THEN ARRAY[0, 6] WHEN 'ES' THEN ARRAY[0, 8]
                WHEN 'GO' THEN ARRAY[1, r[8] % 2] WHEN 'MA' THEN ARRAY[1, 2] WHEN 'MS' THEN ARRAY[2, 8]
                WHEN 'PA' THEN ARRAY[1, 5] WHEN 'PB' THEN ARRAY[1, 6] WHEN 'PI' THEN ARRAY[1, 9]
                WHEN 'RN' THEN ARRAY[2, 0] WHEN 'RR' THEN ARRAY[2, 4] WHEN 'SC' THEN ARRAY[2, 5]
                WHEN 'SE' THEN ARRAY[2, 7] ELSE ARRAY[2, 9] END;
    d := d || r[1:8 - cardinality(d)];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[9,8,7,6,5,4,3,2]) t(x, y));
    base := CAST(array_to_string(d, '') AS int);
    IF e = 'AP' THEN
      IF base BETWEEN 3000001 AND 3017000 THEN p := 5; dz := 0;
      ELSIF base BETWEEN 3017001 AND 3019022 THEN p := 9; dz := 1;
      END IF;
    END IF;
    dv := CASE
      WHEN e IN ('CE', 'MS', 'PB', 'PI', 'SE') THEN CASE WHEN 11 - s % 11 >= 10 THEN 0 ELSE 11 - s % 11 END
      WHEN e IN ('AL', 'RN') THEN (s * 10) % 11 % 10
      WHEN e = 'RR' THEN (SELECT sum(x * y) FROM unnest(d, ARRAY[1,2,3,4,5,6,7,8]) t(x, y)) % 9
      WHEN e = 'AP' THEN CASE 11 - (p + s) % 11 WHEN 10 THEN 0 WHEN 11 THEN dz ELSE 11 - (p + s) % 11 END
      WHEN e = 'GO' AND base = 11094402 THEN 0 -- the state's fixed exception takes 0 or 1
      WHEN e = 'GO' AND s % 11 = 1 THEN CASE WHEN base BETWEEN 10103105 AND 10119997 THEN 1 ELSE 0 END
      ELSE CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END
    END;
    d := d || dv;

  WHEN e = 'BA' THEN
    -- Nine digits: the modulus follows the second digit; the last check
    -- digit first, over the base; the other over the base and that one.
    d := r[1:7];
    mod10 := d[2] IN (0, 1, 2, 3, 4, 5, 8);
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[8,7,6,5,4,3,2]) t(x, y));
    dv2 := CASE WHEN mod10 THEN (10 - s % 10) % 10 WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;
    s := (SELECT sum(x * y) FROM unnest(d || dv2, ARRAY[9,8,7,6,5,4,3,2]) t(x, y));
    dv := CASE WHEN mod10 THEN (10 - s % 10) % 10 WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;
    d := d || dv || dv2;

  WHEN e = 'MT' THEN
    d := ARRAY[0, 0] || r[1:8];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[3,2,9,8,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;

  WHEN e = 'MG' THEN
    -- First check digit: a zero after the municipality's three digits,
    -- weights 1 and 2 alternating, the digits of each product added.
    d := r[1:11];
    s := (SELECT sum(x * (2 - k % 2) / 10 + x * (2 - k % 2) % 10)
            FROM unnest(d[1:3] || 0 || d[4:11]) WITH ORDINALITY t(x, k));
    d := d || (10 - s % 10) % 10;
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[3,2,11,10,9,8,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;

  WHEN e = 'PR' THEN
    d := r[1:8];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[3,2,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[4,3,2,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;

  WHEN e = 'PE' THEN
    d := r[1:7];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[8,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[9,8,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;

  WHEN e = 'RJ' THEN
    d := r[1:7];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[2,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN s % 11 <= 1 THEN 0 ELSE 11 - s % 11 END;

  WHEN e = 'RS' THEN
    d := r[1:9];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[2,9,8,7,6,5,4,3,2]) t(x, y));
    d := d || CASE WHEN 11 - s % 11 >= 10 THEN 0 ELSE 11 - s % 11 END;

  WHEN e = 'RO' THEN
    -- Fourteen digits, written with leading zeros.
    d := ARRAY[0, 0, 0, 0, 0, 0, 0] || r[1:6];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[6,5,4,3,2,9,8,7,6,5,4,3,2]) t(x, y));
    d := d || (11 - s % 11) % 10;

  WHEN e = 'SP' THEN
    -- Twelve digits: the ninth and the twelfth are check digits.
    d := r[1:8];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[1,3,4,5,6,7,8,10]) t(x, y));
    d := d || s % 11 % 10 || r[9:10];
    s := (SELECT sum(x * y) FROM unnest(d, ARRAY[3,2,10,9,8,7,6,5,4,3,2]) t(x, y));
    d := d || s % 11 % 10;

  ELSE
    RAISE EXCEPTION 'inscricao_valida: no registration rule for state "%"', uf;
  END CASE;
  RETURN array_to_string(d, '');
END
$$;

CREATE OR REPLACE FUNCTION velno_setup.slug(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT left(regexp_replace(translate(lower(p_texto), 'áàâãäéèêëíìîïóòôõöúùûüç', 'aaaaaeeeeiiiiooooouuuuc'),
                             '[^a-z0-9]', '', 'g'), 30);
$$;

CREATE OR REPLACE FUNCTION velno_setup.nomes_masc() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['João','José','Pedro','Lucas','Carlos','Paulo','Rafael','Gustavo','Bruno','Diego',
               'Thiago','Rodrigo','Marcelo','Felipe','André','Ricardo','Eduardo','Fábio','Antônio',
               'Francisco','Luiz','Sérgio','Roberto','Márcio','Daniel','Leandro','Vinícius','Mateus'];
$$;
CREATE OR REPLACE FUNCTION velno_setup.nomes_fem() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['Ana','Maria','Mariana','Juliana','Fernanda','Patrícia','Camila','Beatriz','Larissa',
               'Aline','Luciana','Renata','Carla','Adriana','Vanessa','Cristina','Sandra','Helena',
               'Gabriela','Letícia','Tatiane','Simone','Rosângela','Débora','Priscila','Elaine'];
$$;
CREATE OR REPLACE FUNCTION velno_setup.sobrenomes() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['Silva','Santos','Oliveira','Souza','Rodrigues','Ferreira','Alves','Pereira','Lima',
               'Gomes','Costa','Ribeiro','Martins','Carvalho','Almeida','Lopes','Soares','Fernandes',
               'Vieira','Barbosa','Rocha','Dias','Nascimento','Andrade','Moreira','Nunes','Marques',
               'Machado','Mendes','Freitas','Cardoso','Ramos','Gonçalves','Santana','Teixeira',
               'Araújo','Pinto','Correia','Cavalcanti','Monteiro','Batista','Campos','Moraes'];
$$;
-- Businesses that buy from a food distributor.
CREATE OR REPLACE FUNCTION velno_setup.negocios_pj() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['Supermercado','Mercado','Mercearia','Açougue','Padaria','Restaurante','Churrascaria',
               'Lanchonete','Empório','Casa de Carnes','Hortifruti','Minimercado','Atacadão',
               'Pizzaria','Hotel','Cantina','Frigorífico','Distribuidora','Panificadora','Comercial'];
$$;
CREATE OR REPLACE FUNCTION velno_setup.negocios_pf() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['Mercearia','Açougue','Lanchonete','Bar','Padaria','Quitanda','Restaurante','Empório',
               'Armazém','Pastelaria'];
$$;
CREATE OR REPLACE FUNCTION velno_setup.marcas() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['Bom Preço','São Jorge','Santa Luzia','Boa Vista','Estrela','Central','do Povo',
               'Nova Era','Primavera','Progresso','Ideal','Real','Brasil','Paulista','Vitória',
               'Aliança','Família','Sol Nascente','Bela Vista','Santa Rita','Três Irmãos','Avenida',
               'da Praça','Popular','Econômico','Planalto','Serrano','Jardim','Modelo','Imperial',
               'Irmãos Unidos','Pão Dourado','Boi de Ouro','Gaúcho','Nordestino','Vale Verde',
               'Ponto Certo','Sabor da Terra','Dois Irmãos','Santo Antônio'];
$$;
CREATE OR REPLACE FUNCTION velno_setup.ruas() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['Rua XV de Novembro','Avenida Brasil','Rua Sete de Setembro','Rua Tiradentes',
               'Avenida Getúlio Vargas','Rua Marechal Deodoro','Rua Barão do Rio Branco',
               'Avenida Santos Dumont','Rua Dom Pedro II','Rua São João','Rua das Flores',
               'Avenida Presidente Vargas','Rua Voluntários da Pátria','Rua Duque de Caxias',
               'Avenida Independência','Rua Rui Barbosa','Rua José Bonifácio','Avenida Paraná',
               'Rua Bahia','Rua Pernambuco','Rua Amazonas','Avenida das Nações','Rua Sergipe',
               'Rua Padre Anchieta','Avenida João Pessoa','Rua Quintino Bocaiúva','Rua Benjamin Constant'];
$$;
CREATE OR REPLACE FUNCTION velno_setup.bairros() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['Centro','Jardim América','Vila Nova','Santa Cruz','Boa Vista','São José',
               'Jardim Paulista','Vila Industrial','Cidade Nova','Parque das Nações','Vila Mariana',
               'Jardim das Flores','Bela Vista','Santo Antônio','Vila Operária','Jardim Europa',
               'Alto da Colina','Vila Rica'];
$$;

-- ---------------------------------------------------------------- agent roles

-- Agent login: a LOGIN role, NOINHERIT member of velno_user (no privilege
-- until SET ROLE velno_user), search_path with the Oracle helpers. Creates it,
-- or sets its password when it exists. Called by velno-db with the password
-- of DIR/agent-passwords.
CREATE OR REPLACE FUNCTION velno_setup.cria_agente(p_login text, p_senha text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_login !~ '^[a-z][a-z0-9_]{0,29}$' THEN
    RAISE EXCEPTION 'invalid agent login %', p_login;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_login) THEN
    EXECUTE format('ALTER ROLE %I LOGIN NOINHERIT PASSWORD %L', p_login, p_senha);
  ELSE
    EXECUTE format('CREATE ROLE %I LOGIN NOINHERIT PASSWORD %L', p_login, p_senha);
  END IF;
  EXECUTE format('GRANT velno_user TO %I', p_login);
  EXECUTE format('ALTER ROLE %I SET search_path = "$user", public, oracle', p_login);
END
$$;

-- ---------------------------------------------------------------- companies and agents

CREATE OR REPLACE FUNCTION velno_setup.insere_empresas(p_empresas integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_nomes text[] := ARRAY['Distribuidora de Alimentos Serra Azul Ltda',
                          'Serra Azul Frigorífico Ltda',
                          'Serra Azul Alimentos do Nordeste Ltda',
                          'Serra Azul Distribuição Centro-Oeste Ltda'];
  v_cidades int[] := ARRAY[1, 16, 34, 27];
BEGIN
  INSERT INTO velno_fis.empresa (codigo_empresa, razao_social, participa_credito_cobranca,
                                 nome_fantasia, cnpj, uf, cidade)
  SELECT e,
         COALESCE(v_nomes[e], 'Serra Azul Filial ' || e || ' Ltda'),
         1,
         CASE WHEN e = 1 THEN 'Serra Azul' ELSE 'Serra Azul ' || e END,
         velno_setup.cnpj('45678912' || lpad(e::text, 4, '0')),
         c.uf, c.descricao
    FROM generate_series(1, p_empresas) e
    JOIN velno_fin.cidade c ON c.id_cidade = COALESCE(v_cidades[e], 1);

  INSERT INTO velno_ven.parametros (codigo_empresa, tipo_nome_cliente, ativar_controle_anali_credito,
         corte_automatico_pedido, filtro_digitacao_pedido, versao_xml_nfe, frete_padrao,
         filtro_categoria_pedido, habilita_criterio_faturamento, consulta_sintegra,
         consulta_sintegra_marchant, tabela_preco_descentralizada, utiliza_frete_pedido,
         almoxarifado_padrao, layout_exportacao_dados, busca_especie_cobranca_venda,
         id_especie_cobranca_padrao, item_pedido_abaixo_tabela, dias_maximo_entrega,
         utiliza_estoque_reservado)
  SELECT e, CASE WHEN e % 2 = 1 THEN 'F' ELSE 'R' END, 1,
         CASE WHEN e = 1 THEN 1 ELSE 0 END, 'E', '4.00', 0,
         CASE WHEN e = 1 THEN 2 ELSE 0 END, 0, 1,
         0, 0, 1,
         e, 1, 1,
         1, 0, 30,
         0
    FROM generate_series(1, p_empresas) e;

  INSERT INTO velno_crm.parametro_callcenter (codigo_empresa, visualizar_todos_clientes,
         permitir_salvar_ped_sem_fechar, id_tipo_ocorrenciacancelamento, tipo_visualizacao,
         id_tipo_ocorrencia_venda, sequencial_tabela_preco, sequencial_categoria_pedido,
         sequencial_condicao_pagamento, id_especie_cobranca, altera_tabela_preco,
         altera_condicao_pagamento, altera_especie_cobranca, altera_categoria_pedido)
  SELECT e, 1, 1, 3, 'T', 1, e, 1, 1, 1, 1, 1, 1, 0
    FROM generate_series(1, p_empresas) e;
END
$$;

-- Agents 1..n with their entity (id = agent code), employee user and permitted
-- companies. Agent i works for company 1 + (i-1) mod p_empresas; agent 1 is a
-- supervisor: every company and every permission.
CREATE OR REPLACE FUNCTION velno_setup.agentes_padrao() RETURNS text[][] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY[['mariana','Mariana Souza Lima'],   ['joao','João Pedro Almeida'],
               ['carla','Carla Ribeiro Santos'],   ['pedro','Pedro Henrique Costa'],
               ['ana','Ana Paula Ferreira'],       ['lucas','Lucas Martins Rocha'],
               ['beatriz','Beatriz Carvalho Dias'],['rafael','Rafael Gomes Pereira'],
               ['juliana','Juliana Araújo Nunes'], ['gustavo','Gustavo Oliveira Ramos'],
               ['fernanda','Fernanda Lopes Teixeira'], ['bruno','Bruno Cardoso Freitas'],
               ['camila','Camila Barbosa Mendes'], ['diego','Diego Nascimento Alves'],
               ['patricia','Patrícia Moreira Pinto'], ['thiago','Thiago Machado Correia'],
               ['larissa','Larissa Andrade Vieira'], ['rodrigo','Rodrigo Marques Soares'],
               ['aline','Aline Monteiro Campos'],  ['marcelo','Marcelo Fernandes Batista']];
$$;

CREATE OR REPLACE FUNCTION velno_setup.insere_agente(p_codigo integer, p_login text, p_nome text,
                                                     p_empresa integer, p_supervisor boolean)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  c record;
BEGIN
  SELECT ci.*, cc.prefixo INTO c
    FROM velno_fin.cidade ci JOIN velno_setup.cidade_cep cc USING (id_cidade)
    JOIN velno_fis.empresa e ON e.cidade = ci.descricao AND e.uf = ci.uf
   WHERE e.codigo_empresa = p_empresa;
  INSERT INTO velno_ven.entidade (id_entidade, codigo_entidade, ativa, tipo_entidade, cpf_cnpj, nome,
                                  fantasia, cep, endereco, numero, bairro, cidade, uf, fone, celular,
                                  e_mail, data_cadastro)
  VALUES (p_codigo, p_codigo, 1, 'F', velno_setup.cpf(CAST(300000000 + p_codigo * 7919 AS text)),
          p_nome, split_part(p_nome, ' ', 1),
          c.prefixo || '-' || lpad(CAST(velno_setup.h(p_codigo, 901) % 1000 AS text), 3, '0'),
          velno_setup.pick(velno_setup.ruas(), velno_setup.h(p_codigo, 902)),
          CAST(10 + velno_setup.h(p_codigo, 903) % 1990 AS text),
          velno_setup.pick(velno_setup.bairros(), velno_setup.h(p_codigo, 904)),
          c.descricao, c.uf,
          '(' || c.ddd || ') 3' || lpad(CAST(velno_setup.h(p_codigo, 905) % 1000 AS text), 3, '0') || '-' || lpad(CAST(velno_setup.h(p_codigo, 906) % 10000 AS text), 4, '0'),
          '(' || c.ddd || ') 9' || (8000 + velno_setup.h(p_codigo, 907) % 2000) || '-' || lpad(CAST(velno_setup.h(p_codigo, 908) % 10000 AS text), 4, '0'),
          p_login || '@serraazul.com.br',
          TIMESTAMP '2018-03-01 08:00:00' + (p_codigo * interval '17 days'));
  INSERT INTO velno_fin.representante (codigo_representante, nome_fantasia, razao_social, id_entidade,
                                       desconto_promocional, desconto_concedido, desconto_especial,
                                       id_tipo_comissao, ativo)
  VALUES (p_codigo, split_part(p_nome, ' ', 1) || ' ' || split_part(p_nome, ' ', array_length(string_to_array(p_nome, ' '), 1)),
          p_nome, p_codigo,
          1, CASE WHEN p_supervisor OR p_codigo % 2 = 0 THEN 1 ELSE 0 END,
          CASE WHEN p_supervisor THEN 1 ELSE 0 END, 1, 1);
  INSERT INTO velno_rh.funcionario (username, id_entidade, codigo_empresa, permite_liberar_preco_venda,
                                    visualizar_pedidos, visualiza_pedidos_usuario, permite_reabrir_pedido,
                                    visualiza_frete_pedido, cancelar_pedido)
  VALUES (p_login, p_codigo, p_empresa,
          CASE WHEN p_supervisor THEN 1 ELSE 0 END,
          CASE WHEN p_supervisor THEN 1 ELSE 0 END,
          CASE WHEN p_supervisor THEN 0 ELSE 1 END,
          CASE WHEN p_supervisor THEN 1 ELSE 0 END,
          CASE WHEN p_supervisor OR p_codigo % 3 = 0 THEN 1 ELSE 0 END,
          CASE WHEN p_supervisor THEN 1 ELSE 0 END);
  IF p_supervisor THEN
    INSERT INTO velno.empresa_usuario (usuario, codigo_empresa)
    SELECT p_login, codigo_empresa FROM velno_fis.empresa;
  ELSE
    INSERT INTO velno.empresa_usuario (usuario, codigo_empresa) VALUES (p_login, p_empresa);
  END IF;
END
$$;

-- The entity set-up an agent works with: registration of customers (contacts
-- and addresses); the supervisor has full rights over them.
CREATE OR REPLACE FUNCTION velno_setup.insere_setup_entidade(p_codigo integer, p_login text,
                                                             p_supervisor boolean)
RETURNS void LANGUAGE sql AS $$
  INSERT INTO velno_ven.setup_entidade (id_setup_entidade, username) VALUES (p_codigo, upper(p_login));
  INSERT INTO velno_ven.item_setup_entidade (id_setup_entidade, id_tipo_entidade, permissao_full,
                                             permissao_cadastro)
  VALUES (p_codigo, 1, CASE WHEN p_supervisor THEN 1 ELSE 0 END, 1);
$$;

CREATE OR REPLACE FUNCTION velno_setup.insere_agentes(p_agentes integer, p_empresas integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_lista text[][] := velno_setup.agentes_padrao();
  v_login text;
  v_nome text;
BEGIN
  IF p_agentes > 999 THEN
    RAISE EXCEPTION 'at most 999 agents (agent codes stay below the customer codes)';
  END IF;
  FOR i IN 1..p_agentes LOOP
    IF i <= array_length(v_lista, 1) THEN
      v_login := v_lista[i][1];
      v_nome := v_lista[i][2];
    ELSE
      v_login := 'agente' || i;
      v_nome := velno_setup.pick(CASE WHEN i % 2 = 0 THEN velno_setup.nomes_masc() ELSE velno_setup.nomes_fem() END, velno_setup.h(i, 910))
                || ' ' || velno_setup.pick(velno_setup.sobrenomes(), velno_setup.h(i, 911))
                || ' ' || velno_setup.pick(velno_setup.sobrenomes(), velno_setup.h(i, 912));
    END IF;
    PERFORM velno_setup.insere_agente(i, v_login, v_nome, 1 + (i - 1) % p_empresas, i = 1);
    PERFORM velno_setup.insere_setup_entidade(i, v_login, i = 1);
  END LOOP;
END
$$;

-- ---------------------------------------------------------------- customers

-- Customers are described first in a staging table (the key attributes; the
-- fixed test set writes it by hand, the generator from hashes), then expanded
-- by insere_clientes() into ENTIDADE, CLIENTE and CEP with addresses, phones,
-- e-mails, purchase days and the remaining settings derived from the code.
CREATE UNLOGGED TABLE IF NOT EXISTS velno_setup.cliente_base (
  codigo            integer PRIMARY KEY,
  tipo              char(1) NOT NULL,        -- 'J' / 'F'
  razao_social      text NOT NULL,
  fantasia          text NOT NULL,
  id_cidade         integer NOT NULL,
  situacao          integer NOT NULL DEFAULT 1,
  cgc               text NOT NULL,
  cgc_matriz        text,
  ativa             integer NOT NULL DEFAULT 1,
  limite_credito    numeric NOT NULL,
  limite_pedido     numeric NOT NULL,
  tipo_limite       char(1) NOT NULL DEFAULT 'P',
  bloqueio_limite   integer NOT NULL DEFAULT 1,
  ignorar_matriz    integer NOT NULL DEFAULT 0,
  forma_analise     integer NOT NULL DEFAULT 1,
  contato           text
);

CREATE OR REPLACE FUNCTION velno_setup.insere_clientes() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  CREATE TEMP TABLE tmp_cli ON COMMIT DROP AS
  SELECT b.*, c.descricao AS cidade, c.uf, c.ddd, cc.prefixo, cc.regiao,
         cc.prefixo || '-' || lpad(CAST(velno_setup.h(b.codigo, 1) % 1000 AS text), 3, '0') AS cep,
         velno_setup.pick(velno_setup.ruas(), velno_setup.h(b.codigo, 2)) AS rua,
         CAST(1 + velno_setup.h(b.codigo, 3) % 2500 AS text) AS numero,
         velno_setup.pick(velno_setup.bairros(), velno_setup.h(b.codigo, 4)) AS bairro,
         '(' || c.ddd || ') ' || (3000 + velno_setup.h(b.codigo, 5) % 3000) || '-'
             || lpad(CAST(velno_setup.h(b.codigo, 6) % 10000 AS text), 4, '0') AS fone,
         '(' || c.ddd || ') 9' || (7000 + velno_setup.h(b.codigo, 7) % 3000) || '-'
             || lpad(CAST(velno_setup.h(b.codigo, 8) % 10000 AS text), 4, '0') AS celular,
         COALESCE(NULLIF(velno_setup.slug(regexp_replace(b.fantasia, ' - .*$', '')), ''), 'cliente' || b.codigo)
             || CASE WHEN b.cgc_matriz IS NOT NULL THEN '' ELSE CAST(b.codigo % 100 AS text) END
             || '.com.br' AS dominio,
         velno_setup.h(b.codigo, 9) AS hd,
         CASE WHEN velno_setup.h(b.codigo, 31) % 100 < 35 THEN 1 ELSE 0 END AS d1,
         CASE WHEN velno_setup.h(b.codigo, 32) % 100 < 35 THEN 1 ELSE 0 END AS d2,
         CASE WHEN velno_setup.h(b.codigo, 33) % 100 < 35 THEN 1 ELSE 0 END AS d3,
         CASE WHEN velno_setup.h(b.codigo, 34) % 100 < 35 THEN 1 ELSE 0 END AS d4,
         CASE WHEN velno_setup.h(b.codigo, 35) % 100 < 35 THEN 1 ELSE 0 END AS d5,
         CASE WHEN velno_setup.h(b.codigo, 36) % 100 < 35 THEN 1 ELSE 0 END AS d6,
         TIMESTAMP '1899-12-30 00:00:00'
           + (8 + velno_setup.h(b.codigo, 37) % 9) * interval '1 hour'
           + (velno_setup.h(b.codigo, 38) % 2) * interval '30 minutes' AS hora
    FROM velno_setup.cliente_base b
    JOIN velno_fin.cidade c ON c.id_cidade = b.id_cidade
    JOIN velno_setup.cidade_cep cc ON cc.id_cidade = b.id_cidade;

  INSERT INTO velno_ven.entidade (id_entidade, codigo_entidade, ativa, tipo_entidade, cpf_cnpj, nome,
         fantasia, rg_inscricao, inscricao_municipal, cep, endereco, numero, bairro, cidade, uf,
         fone, fax, celular, e_mail, contato, caixa_postal, data_cadastro)
  SELECT codigo, codigo, ativa, tipo, cgc, left(razao_social, 60), left(fantasia, 60),
         CASE WHEN tipo = 'F' THEN lpad(CAST(velno_setup.h(codigo, 10) % 100000000 AS text), 8, '0') || '-' || (codigo % 10)
              ELSE NULL END,
         CASE WHEN tipo = 'J' THEN CAST(100000 + velno_setup.h(codigo, 11) % 900000 AS text) END,
         cep, left(rua, 40), numero, left(bairro, 30), left(cidade, 30), uf,
         fone, NULL, celular,
         'compras@' || dominio,
         COALESCE(contato,
                  velno_setup.pick(CASE WHEN hd % 2 = 0 THEN velno_setup.nomes_masc() ELSE velno_setup.nomes_fem() END, velno_setup.h(codigo, 12))
                  || ' ' || velno_setup.pick(velno_setup.sobrenomes(), velno_setup.h(codigo, 13))),
         NULL,
         TIMESTAMP '2015-01-05 09:00:00' + (velno_setup.h(codigo, 14) % 3650) * interval '1 day'
    FROM tmp_cli;

  INSERT INTO velno_fin.cliente (codigo_cliente, id_entidade, cgc, cgc_matriz, razao_social, nome_fantazia,
         tipo_pessoa, fone, fone_cobranca,
         compra_seg, compra_ter, compra_qua, compra_qui, compra_sex, compra_sab,
         compra_seg_horario, compra_ter_horario, compra_qua_horario, compra_qui_horario,
         compra_sex_horario, compra_sab_horario,
         limite_credito, limite_pedido, tipo_limite_pedido, bloqueio_limite, exige_inf_pedido_compra_xml,
         ignorar_limite_credito_matriz, sequencial_situacao_cliente, tabela_cliente, sequencial_regiao_venda,
         uf, inscricao_estadual, forma_analise_credito,
         endereco, numero, bairro, cidade, cep, ponto_referencia, fax, e_mail, caixa_postal,
         endereco_cobranca, numero_cobranca, bairro_cobranca, cidade_cobranca, uf_cobranca, cep_cobranca,
         ponto_referencia_cobranca, fax_cobranca, e_mail_cobranca, caixa_postal_cobranca, cnpj_cobranca,
         codigo_modalidade_frete, cobrar_frete_venda, permitir_desconto_especial, suframa,
         data_validade_suframa, codigo_cidade, data_cadastro)
  SELECT codigo, codigo, cgc, cgc_matriz, left(razao_social, 60), left(fantasia, 60),
         tipo, fone, fone,
         d1, d2, d3, d4, d5, d6,
         CASE WHEN d1 = 1 THEN hora END, CASE WHEN d2 = 1 THEN hora END,
         CASE WHEN d3 = 1 THEN hora END, CASE WHEN d4 = 1 THEN hora END,
         CASE WHEN d5 = 1 THEN hora END, CASE WHEN d6 = 1 THEN hora END,
         limite_credito, limite_pedido, tipo_limite, bloqueio_limite, CASE WHEN hd % 10 = 0 THEN 1 ELSE 0 END,
         ignorar_matriz, situacao, NULL, regiao,
         uf,
         CASE WHEN tipo = 'F' THEN CASE WHEN hd % 3 = 0 THEN NULL ELSE 'ISENTO' END
              WHEN hd % 10 = 3 THEN 'ISENTO'
              ELSE velno_setup.inscricao_valida(uf, codigo) END,
         forma_analise,
         left(rua, 40), numero, left(bairro, 30), left(cidade, 30), cep,
         CASE velno_setup.h(codigo, 16) % 6
           WHEN 0 THEN 'Próximo à praça da matriz' WHEN 1 THEN 'Em frente ao posto de combustível'
           WHEN 2 THEN 'Ao lado da farmácia' END,
         NULL, 'compras@' || dominio, NULL,
         left(rua, 40), numero, left(bairro, 30), left(cidade, 30), uf, cep,
         NULL, NULL, 'financeiro@' || dominio, NULL, NULL,
         CASE WHEN velno_setup.h(codigo, 17) % 100 < 75 THEN 0
              WHEN velno_setup.h(codigo, 17) % 100 < 95 THEN 1 ELSE 9 END,
         CASE WHEN velno_setup.h(codigo, 18) % 5 = 0 THEN 1 ELSE 0 END,
         CASE WHEN velno_setup.h(codigo, 19) % 7 = 0 THEN 1 ELSE 0 END,
         CASE WHEN uf IN ('AM', 'RR', 'AP', 'AC', 'RO') THEN CAST(200000000 + velno_setup.h(codigo, 20) % 99999999 AS text) END,
         CASE WHEN uf IN ('AM', 'RR', 'AP', 'AC', 'RO') THEN TIMESTAMP '2027-12-31 00:00:00' END,
         id_cidade,
         TIMESTAMP '2015-01-05 09:00:00' + (velno_setup.h(codigo, 14) % 3650) * interval '1 day'
    FROM tmp_cli;

  INSERT INTO velno_fin.cep (cep, logradouro, bairro, codigo_cidade, uf)
  SELECT DISTINCT ON (cep) cep, rua, left(bairro, 30), id_cidade, uf
    FROM tmp_cli
   ORDER BY cep, codigo
  ON CONFLICT (cep) DO NOTHING;

  DROP TABLE tmp_cli;
  TRUNCATE velno_setup.cliente_base;
END
$$;

-- Staging rows for generated customers first+1 .. first+n (codes 1001..).
-- 22 % natural persons (CPF); about 9 % of the legal persons are stores of a
-- chain (2 to 4 stores sharing the CNPJ root, the first one the head office).
CREATE OR REPLACE FUNCTION velno_setup.gera_clientes(p_clientes integer) RETURNS void
LANGUAGE sql AS $$
  INSERT INTO velno_setup.cliente_base (codigo, tipo, razao_social, fantasia, id_cidade, situacao, cgc,
         cgc_matriz, ativa, limite_credito, limite_pedido, tipo_limite, bloqueio_limite,
         ignorar_matriz, forma_analise)
  SELECT codigo, tipo,
         CASE WHEN tipo = 'F' THEN pessoa
              WHEN rede THEN marca_rede || ' Comércio de Alimentos Ltda'
              ELSE CASE hr % 5
                     WHEN 0 THEN sob1 || ' & ' || sob2 || ' Comércio de Alimentos Ltda'
                     WHEN 1 THEN 'Comercial ' || sob1 || ' Ltda'
                     WHEN 2 THEN negocio || ' ' || marca || ' Ltda - ME'
                     WHEN 3 THEN sob1 || ' e ' || sob2 || ' Alimentos Eireli'
                     ELSE negocio || ' ' || marca || ' de ' || sob1 || ' Ltda' END
         END,
         CASE WHEN tipo = 'F' THEN negocio_pf || CASE WHEN velno_setup.h(codigo, 40) % 2 = 0 THEN ' do ' ELSE ' da ' END || primeiro
              WHEN rede THEN marca_rede || CASE WHEN pos = 0 THEN ' - Matriz' ELSE ' - Loja ' || (pos + 1) END
              ELSE negocio || ' ' || marca END,
         cidade, situacao, cgc,
         CASE WHEN rede THEN velno_setup.cnpj(raiz_rede || '0001') END,
         CASE WHEN situacao = 3 OR hr % 100 = 7 THEN 0 ELSE 1 END,
         limite, round(limite * (20 + hr % 30) / 100, -2),
         CASE WHEN hr % 100 < 15 THEN 'D' ELSE 'P' END,
         CASE WHEN hr % 100 < 80 THEN 1 ELSE 0 END,
         CASE WHEN rede AND hr % 10 < 3 THEN 1 ELSE 0 END,
         CASE WHEN hr % 10 = 9 THEN 2 ELSE 1 END
    FROM (
      SELECT g.*,
             CASE WHEN rede OR velno_setup.h(codigo, 40) % 100 >= 22 THEN 'J' ELSE 'F' END AS tipo,
             CASE WHEN rede OR velno_setup.h(codigo, 40) % 100 >= 22
                  THEN velno_setup.cnpj(CASE WHEN rede THEN raiz_rede ELSE raiz END
                                        || lpad(CAST(CASE WHEN rede THEN pos + 1 ELSE 1 END AS text), 4, '0'))
                  ELSE velno_setup.cpf(CAST(100000000 + (CAST(codigo AS bigint) * 48271) % 899999999 AS text)) END AS cgc,
             CASE WHEN velno_setup.h(codigo, 40) % 2 = 0
                  THEN velno_setup.pick(velno_setup.nomes_masc(), velno_setup.h(codigo, 41))
                  ELSE velno_setup.pick(velno_setup.nomes_fem(), velno_setup.h(codigo, 41)) END AS primeiro,
             velno_setup.pick(velno_setup.sobrenomes(), velno_setup.h(codigo, 42)) AS sob1,
             velno_setup.pick(velno_setup.sobrenomes(), velno_setup.h(codigo, 42) + 1 + velno_setup.h(codigo, 43) % 40) AS sob2,
             velno_setup.pick(velno_setup.negocios_pj(), velno_setup.h(codigo, 44)) AS negocio,
             velno_setup.pick(velno_setup.negocios_pf(), velno_setup.h(codigo, 44)) AS negocio_pf,
             velno_setup.pick(velno_setup.marcas(), velno_setup.h(codigo, 45)) AS marca,
             'Rede ' || velno_setup.pick(velno_setup.marcas(), velno_setup.h(bloco, 46)) AS marca_rede,
             CASE WHEN velno_setup.h(codigo, 47) % 100 < 85 THEN 1
                  WHEN velno_setup.h(codigo, 47) % 100 < 89 THEN 2
                  WHEN velno_setup.h(codigo, 47) % 100 < 92 THEN 3
                  WHEN velno_setup.h(codigo, 47) % 100 < 97 THEN 4 ELSE 5 END AS situacao,
             CASE WHEN velno_setup.h(codigo, 40) % 100 < 22 AND NOT rede
                  THEN 500 * (2 + velno_setup.h(codigo, 48) % 40)
                  ELSE 1000 * (5 + velno_setup.h(codigo, 48) % 196) END AS limite,
             velno_setup.h(codigo, 49) AS hr
        FROM (
          SELECT codigo, pos, bloco,
                 -- a chain occupies the first stores of a block of 25 codes
                 rede0 AS rede,
                 CAST(10000000 + (CAST(codigo AS bigint) * 7654321) % 89999989 AS text) AS raiz,
                 CAST(10000000 + (CAST(1001 + bloco * 25 AS bigint) * 7654321) % 89999989 AS text) AS raiz_rede,
                 (SELECT p.pessoa FROM (SELECT
                     velno_setup.pick(CASE WHEN velno_setup.h(codigo, 40) % 2 = 0 THEN velno_setup.nomes_masc() ELSE velno_setup.nomes_fem() END, velno_setup.h(codigo, 41))
                     || ' ' || velno_setup.pick(velno_setup.sobrenomes(), velno_setup.h(codigo, 42) + 1 + velno_setup.h(codigo, 43) % 40)
                     || ' ' || velno_setup.pick(velno_setup.sobrenomes(), velno_setup.h(codigo, 42)) AS pessoa) p) AS pessoa,
                 -- 55 % São Paulo state, 15 % rest of the South-East, 15 % South,
                 -- 15 % elsewhere; the stores of a chain stay in one region
                 CASE WHEN velno_setup.h(sc, 50) % 100 < 55 THEN 1 + (velno_setup.h(sc, 51) + dc) % 8
                      WHEN velno_setup.h(sc, 50) % 100 < 70 THEN 9 + (velno_setup.h(sc, 51) + dc) % 7
                      WHEN velno_setup.h(sc, 50) % 100 < 85 THEN 16 + (velno_setup.h(sc, 51) + dc) % 11
                      ELSE 27 + (velno_setup.h(sc, 51) + dc) % 22 END AS cidade
            FROM (SELECT s0.*,
                         CASE WHEN s0.rede0 THEN -1 - s0.bloco ELSE s0.codigo END AS sc,
                         CASE WHEN s0.rede0 THEN s0.pos / 2 ELSE 0 END AS dc
                    FROM (SELECT 1000 + n AS codigo, (n - 1) % 25 AS pos, (n - 1) / 25 AS bloco,
                                 (velno_setup.h((n - 1) / 25, 97) % 10 < 4
                                  AND (n - 1) % 25 < 2 + velno_setup.h((n - 1) / 25, 98) % 3) AS rede0
                            FROM generate_series(1, p_clientes) n OFFSET 0) s0 OFFSET 0) s
           OFFSET 0
        ) g
      OFFSET 0
    ) x;
$$;

-- Customer <-> agent links of generated customers: 12 % without an agent,
-- 63 % with one, 25 % with two (a fifth of those with the second link
-- removed). Stores of a chain share the head office's agents.
CREATE OR REPLACE FUNCTION velno_setup.gera_vinculos(p_agentes integer) RETURNS void
LANGUAGE sql AS $$
  WITH c AS (
    SELECT CAST(cl.codigo_cliente AS bigint) AS codigo,
           CAST(COALESCE(m.codigo, cl.codigo_cliente) AS bigint) AS semente
      FROM velno_fin.cliente cl
      LEFT JOIN (SELECT cgc, min(codigo_cliente) AS codigo FROM velno_fin.cliente
                  WHERE cgc IN (SELECT cgc_matriz FROM velno_fin.cliente) GROUP BY cgc) m
        ON m.cgc = cl.cgc_matriz
     WHERE NOT EXISTS (SELECT 1 FROM velno_fin.cliente_representante r WHERE r.codigo_cliente = cl.codigo_cliente)
  ), k AS MATERIALIZED (
    SELECT codigo, semente, velno_setup.h(semente, 60) % 100 AS tipo,
           velno_setup.h(semente, 61) % p_agentes AS a1,
           velno_setup.h(semente, 62) % GREATEST(p_agentes - 1, 1) AS d2
      FROM c
  )
  INSERT INTO velno_fin.cliente_representante (codigo_cliente, codigo_representante, data_inclusao,
                                               data_exclusao, usuario_exclusao)
  SELECT codigo, 1 + a1, TIMESTAMP '2020-02-03 10:00:00' + (velno_setup.h(codigo, 63) % 1500) * interval '1 day', NULL, NULL
    FROM k WHERE tipo >= 12
  UNION ALL
  SELECT codigo, 1 + (a1 + 1 + d2) % p_agentes,
         TIMESTAMP '2020-02-03 10:00:00' + (velno_setup.h(codigo, 64) % 1500) * interval '1 day',
         CASE WHEN velno_setup.h(semente, 65) % 5 = 0 THEN TIMESTAMP '2025-06-02 14:30:00' END,
         CASE WHEN velno_setup.h(semente, 65) % 5 = 0 THEN 'mariana' END
    FROM k WHERE tipo >= 75 AND p_agentes > 1;
$$;

-- ---------------------------------------------------------------- entry points

-- Knobs: companies, agents, customers, products, past orders and price tables
-- (spread over the companies, see velno_setup.tabelas_demo).
CREATE OR REPLACE FUNCTION velno_setup.gera(p_empresas integer, p_agentes integer, p_clientes integer,
                                            p_produtos integer DEFAULT 0, p_pedidos integer DEFAULT 0,
                                            p_tabelas integer DEFAULT 14)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  -- Big loads skip the foreign-key triggers (the generator is deterministic
  -- and the same code runs with them at demo and test scale).
  IF p_clientes > 5000 THEN
    PERFORM set_config('session_replication_role', 'replica', true);
  END IF;
  PERFORM velno_setup.insere_empresas(p_empresas);
  PERFORM velno_setup.insere_agentes(p_agentes, p_empresas);
  PERFORM velno_setup.gera_clientes(p_clientes);
  PERFORM velno_setup.insere_clientes();
  PERFORM velno_setup.gera_vinculos(p_agentes);
  PERFORM velno_setup.ajusta_sequencias();
  PERFORM velno_setup.gera_worklist(p_empresas, p_pedidos);
  PERFORM velno_setup.gera_produtos(p_produtos);
  PERFORM velno_setup.gera_cartao(p_produtos);
  PERFORM velno_setup.gera_comercial(p_empresas, p_produtos, p_tabelas);
  PERFORM velno_setup.gera_lista_produtos(p_empresas, p_produtos);
  PERFORM set_config('session_replication_role', 'origin', true);
END
$$;

CREATE OR REPLACE FUNCTION velno_setup.ajusta_sequencias() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM setval('velno_ven.sq_entidade', CAST(GREATEST((SELECT max(id_entidade) FROM velno_ven.entidade), 1001) AS bigint));
  PERFORM setval('velno_fin.sq_cliente', CAST(GREATEST((SELECT max(codigo_cliente) FROM velno_fin.cliente), 1001) AS bigint));
  PERFORM setval('velno_fin.sq_representante', CAST(GREATEST((SELECT max(codigo_representante) FROM velno_fin.representante), 1) AS bigint));
END
$$;

CREATE OR REPLACE FUNCTION velno_setup.gera_escala(p_escala text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  CASE p_escala
    WHEN 'demo'  THEN PERFORM velno_setup.gera(2, 6, 400, 300, 2000, 14);
    WHEN 'bench' THEN PERFORM velno_setup.gera(2, 40, 100000, 5000, 200000, 20);
    ELSE RAISE EXCEPTION 'unknown scale %', p_escala;
  END CASE;
END
$$;

-- ---------------------------------------------------------------- work list
-- Orders, call schedules, attendances and occurrences for the work list
-- (pkg_agenda_callcenter.ppl_clientes_telemarketing). Dates are relative to
-- "today" (velno.sysdate()) at generation time; velno_setup.agenda_base keeps
-- that date, and velno_setup.renova_agenda() moves every dated row of these
-- tables by whole days so that the data is again relative to the current day.

CREATE TABLE IF NOT EXISTS velno_setup.agenda_base (
  unica      boolean PRIMARY KEY DEFAULT true CHECK (unica),
  data_base  date NOT NULL
);

CREATE OR REPLACE FUNCTION velno_setup.hoje() RETURNS date
LANGUAGE sql STABLE AS $$ SELECT CAST(velno.sysdate() AS date) $$;

CREATE OR REPLACE FUNCTION velno_setup.marca_agenda_base() RETURNS void
LANGUAGE sql AS $$
  INSERT INTO velno_setup.agenda_base (unica, data_base) VALUES (true, velno_setup.hoje())
  ON CONFLICT (unica) DO UPDATE SET data_base = EXCLUDED.data_base;
$$;

-- Re-dates the schedules, attendances, occurrences and orders by the number of
-- days between the generation day (velno_setup.agenda_base) and today.
-- Returns that number (0: nothing to do).
CREATE OR REPLACE FUNCTION velno_setup.renova_agenda() RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_dias integer;
  d interval;
BEGIN
  SELECT velno_setup.hoje() - data_base INTO v_dias FROM velno_setup.agenda_base;
  IF v_dias IS NULL OR v_dias = 0 THEN
    RETURN 0;
  END IF;
  d := v_dias * interval '1 day';
  PERFORM set_config('session_replication_role', 'replica', true);
  UPDATE velno_crm.agenda_callcenter
     SET data_agenda = data_agenda + d, data_criacao = data_criacao + d;
  UPDATE velno_crm.atendimento_callcenter
     SET inicio_atendimento = inicio_atendimento + d, final_atendimento = final_atendimento + d;
  UPDATE velno_crm.historico_ocorrencia
     SET data_agenda = data_agenda + d, data_ocorrencia = data_ocorrencia + d;
  UPDATE velno_ven.pedido
     SET data_emissao = data_emissao + d, data_criacao = data_criacao + d,
         data_chegada = data_chegada + d, data_entrega = data_entrega + d,
         data_embarque = data_embarque + d, data_faturamento = data_faturamento + d,
         data_alteracao = data_alteracao + d, data_cancelamento = data_cancelamento + d;
  -- Dated commercial terms move with them (20_comercial.sql).
  UPDATE velno_ven.campanha_fifo
     SET data_vigencia_inicial = data_vigencia_inicial + d, data_vigencia_final = data_vigencia_final + d;
  UPDATE velno_ven.promocao SET data_inicial = data_inicial + d, data_final = data_final + d;
  UPDATE velno_ven.preco_liberado
     SET data_inicial = data_inicial + d, data_final = data_final + d, data_liberacao = data_liberacao + d;
  UPDATE velno_ven.ocorrencia_tabela_preco SET data = data + d;
  UPDATE velno_mat.saldo_disponivel SET data_disponivel = data_disponivel + d WHERE data_disponivel IS NOT NULL;
  UPDATE velno_setup.agenda_base SET data_base = data_base + v_dias;
  PERFORM set_config('session_replication_role', 'origin', true);
  RETURN v_dias;
END
$$;

-- Call-centre settings of the work list: company 1 sees every customer
-- ("Todos"), the others only the agent's own; credit requests are switched on
-- in company 1 and allowed to the supervisor (agent 1) there.
CREATE OR REPLACE FUNCTION velno_setup.parametros_worklist() RETURNS void
LANGUAGE sql AS $$
  UPDATE velno_crm.parametro_callcenter
     SET visualizar_todos_clientes = CASE WHEN codigo_empresa = 1 THEN 1 ELSE 0 END;
  UPDATE velno_ven.parametros SET ativar_controle_anali_credito = 1 WHERE codigo_empresa = 1;
  INSERT INTO velno_ven.permissao_analise_credito (codigo_empresa, usuario, solicitar_credito)
  SELECT f.codigo_empresa, f.username, CASE WHEN f.id_entidade = 1 THEN 1 ELSE 0 END
    FROM velno_rh.funcionario f
   WHERE f.codigo_empresa IS NOT NULL
  ON CONFLICT (codigo_empresa, usuario) DO NOTHING;
$$;

CREATE OR REPLACE FUNCTION velno_setup.ajusta_sequencias_worklist() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM setval('velno_ven.sq_pedido', CAST(GREATEST((SELECT max(sequencial_pedido) FROM velno_ven.pedido), 1) AS bigint));
  PERFORM setval('velno_crm.sq_agenda_callcenter', CAST(GREATEST((SELECT max(id_agenda_callcenter) FROM velno_crm.agenda_callcenter), 1) AS bigint));
  PERFORM setval('velno_crm.sq_atendimento_callcenter', CAST(GREATEST((SELECT max(id_atendimento_callcenter) FROM velno_crm.atendimento_callcenter), 1) AS bigint));
  PERFORM setval('velno_crm.sq_historico_ocorrencia', CAST(GREATEST((SELECT max(id_historico_ocorrencia) FROM velno_crm.historico_ocorrencia), 1) AS bigint));
END
$$;

-- Past orders: p_pedidos orders over the last 400 days (never today), each on
-- an active customer-agent link, in the agent's home company. 7 % cancelled,
-- 3 % rejected, 3 % pending, 12 % approved, the rest invoiced.
CREATE OR REPLACE FUNCTION velno_setup.gera_pedidos(p_pedidos integer, p_empresas integer) RETURNS void
LANGUAGE sql AS $$
  WITH l AS MATERIALIZED (
    SELECT row_number() OVER (ORDER BY cr.codigo_cliente, cr.codigo_representante) - 1 AS k,
           cr.codigo_cliente, cr.codigo_representante
      FROM velno_fin.cliente_representante cr
     WHERE cr.data_exclusao IS NULL
  ), nl AS (SELECT count(*) AS n FROM l),
  o AS (
    SELECT g.n, l.codigo_cliente, l.codigo_representante,
           velno_setup.hoje() - (1 + CAST(velno_setup.h(g.n, 81) % 400 AS integer)) AS dia,
           velno_setup.h(g.n, 82) % 100 AS sit
      FROM generate_series(1, p_pedidos) g(n)
      CROSS JOIN nl
      JOIN l ON l.k = velno_setup.h(g.n, 80) % nl.n
     WHERE nl.n > 0
  )
  INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,
         codigo_representante, sequencial_regiao_venda, sequencial_categoria_pedido, sequencial_tabela_preco,
         sequencial_condicao_pagamento, id_especie_cobranca, situacao, fechado, mercado, origem,
         data_emissao, data_entrega, data_embarque, data_criacao, data_faturamento, data_cancelamento,
         usuario_digitacao, usuario_criacao, tipo_frete, valor_total, pedido_cliente)
  SELECT o.n, CAST(o.n AS text), 1 + (o.codigo_representante - 1) % p_empresas, o.codigo_cliente,
         o.codigo_representante, c.sequencial_regiao_venda, 1, 1 + (o.codigo_representante - 1) % p_empresas,
         1, 1,
         CASE WHEN o.sit < 7 THEN 'C' WHEN o.sit < 10 THEN 'R' WHEN o.sit < 13 THEN 'E'
              WHEN o.sit < 25 THEN 'A' ELSE 'F' END,
         1, 'I', 'T',
         o.dia, o.dia + 2, o.dia + 2,
         o.dia + interval '8 hours' + (velno_setup.h(o.n, 83) % 600) * interval '1 minute',
         CASE WHEN o.sit >= 25 THEN o.dia + 1 END,
         CASE WHEN o.sit < 7 THEN o.dia + 1 END,
         f.username, f.username, 'C',
         round(CAST(150 + velno_setup.h(o.n, 84) % 2500000 / 100.0 AS numeric), 2), 'S/N'
    FROM o
    JOIN velno_fin.cliente c ON c.codigo_cliente = o.codigo_cliente
    LEFT JOIN velno_rh.funcionario f ON f.id_entidade = o.codigo_representante;
$$;

-- Today's work: per customer with an active link, one "owner" agent (the
-- lowest code) and that agent's home company, and by a hash of the code:
--   0- 7 open schedule today (A)          8-19 open schedule in 1..6 days (A)
--  20-26 open schedule 1..10 days ago (B) 27-32 today's schedule attended, no order (L)
--  33-36 attendance today, no order (L)   37-42 attendance today with an order (M)
--  43-59 a schedule 1..20 days ago, attended then (not open any more)
--  the rest nothing (C or N by the purchase days).
CREATE OR REPLACE FUNCTION velno_setup.gera_agenda(p_empresas integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_hoje date := velno_setup.hoje();
  v_ag bigint := COALESCE((SELECT max(id_agenda_callcenter) FROM velno_crm.agenda_callcenter), 0);
  v_at bigint := COALESCE((SELECT max(id_atendimento_callcenter) FROM velno_crm.atendimento_callcenter), 0);
  v_pe bigint := COALESCE((SELECT max(sequencial_pedido) FROM velno_ven.pedido), 0);
BEGIN
  CREATE TEMP TABLE tmp_ev ON COMMIT DROP AS
  SELECT x.*, row_number() OVER (ORDER BY x.codigo) AS k
    FROM (SELECT cr.codigo_cliente AS codigo, min(cr.codigo_representante) AS rep,
                 CAST(velno_setup.h(CAST(cr.codigo_cliente AS bigint), 70) % 100 AS integer) AS b,
                 CAST(velno_setup.h(CAST(cr.codigo_cliente AS bigint), 71) AS integer) AS h1
            FROM velno_fin.cliente_representante cr
           WHERE cr.data_exclusao IS NULL
           GROUP BY cr.codigo_cliente) x
   WHERE x.b < 60;

  -- schedules (every bucket but 33-36)
  INSERT INTO velno_crm.agenda_callcenter (id_agenda_callcenter, codigo_empresa, id_agente_vendas,
         codigo_cliente, data_criacao, data_agenda, id_tipo_ocorrencia, nome_contato, telefone, usuario)
  SELECT v_ag + e.k, 1 + (e.rep - 1) % p_empresas, e.rep, e.codigo,
         dt - (2 + e.h1 % 5) * interval '1 day', dt,
         4 + e.h1 % 3, upper(left(en.contato, 60)), c.fone, f.username
    FROM tmp_ev e
    JOIN velno_fin.cliente c ON c.codigo_cliente = e.codigo
    JOIN velno_ven.entidade en ON en.id_entidade = c.id_entidade
    LEFT JOIN velno_rh.funcionario f ON f.id_entidade = e.rep
    CROSS JOIN LATERAL (SELECT
      CASE WHEN e.b < 8  THEN v_hoje
           WHEN e.b < 20 THEN v_hoje + 1 + e.h1 % 6
           WHEN e.b < 27 THEN v_hoje - 1 - e.h1 % 10
           WHEN e.b < 33 THEN v_hoje
           WHEN e.b < 43 THEN v_hoje
           ELSE v_hoje - 1 - e.h1 % 20 END
      + (8 + e.h1 % 10) * interval '1 hour' + (e.h1 / 16 % 2) * interval '30 minutes' AS dt) t
   WHERE NOT (e.b BETWEEN 33 AND 36)
     AND NOT (e.b BETWEEN 37 AND 42 AND e.h1 % 2 = 1);

  -- attendances: today's (L and M) and the old ones that closed a schedule
  INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa,
         id_agenda_callcenter, codigo_cliente, id_agente_vendas, inicio_atendimento, final_atendimento,
         nome_contato, telefone, tipo_atendimento)
  SELECT v_at + e.k, 1 + (e.rep - 1) % p_empresas, a.id_agenda_callcenter, e.codigo, e.rep,
         ini, ini + (3 + e.h1 % 12) * interval '1 minute',
         upper(left(en.contato, 60)), c.fone, CASE WHEN e.h1 % 5 = 0 THEN 'P' ELSE 'A' END
    FROM tmp_ev e
    JOIN velno_fin.cliente c ON c.codigo_cliente = e.codigo
    JOIN velno_ven.entidade en ON en.id_entidade = c.id_entidade
    LEFT JOIN velno_crm.agenda_callcenter a ON a.id_agenda_callcenter = v_ag + e.k
    CROSS JOIN LATERAL (SELECT
      CASE WHEN e.b >= 43 THEN a.data_agenda + (e.h1 % 50) * interval '1 minute'
           ELSE v_hoje + interval '8 hours' + (e.h1 % 540) * interval '1 minute' END AS ini) t
   WHERE e.b >= 27;

  -- today's orders of the M customers
  INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,
         codigo_representante, sequencial_regiao_venda, sequencial_categoria_pedido, sequencial_tabela_preco,
         sequencial_condicao_pagamento, id_especie_cobranca, situacao, fechado, mercado, origem,
         data_emissao, data_entrega, data_embarque, data_criacao, usuario_digitacao, usuario_criacao,
         tipo_frete, valor_total, pedido_cliente)
  SELECT v_pe + e.k, CAST(v_pe + e.k AS text), t.codigo_empresa, e.codigo, e.rep, c.sequencial_regiao_venda,
         1, t.codigo_empresa, 1, 1, CASE WHEN e.h1 % 3 = 0 THEN 'E' ELSE 'A' END, 1, 'I', 'T',
         v_hoje, v_hoje + 2, v_hoje + 2, t.final_atendimento, f.username, f.username, 'C',
         round(CAST(300 + e.h1 % 1500000 / 100.0 AS numeric), 2), 'S/N'
    FROM tmp_ev e
    JOIN velno_fin.cliente c ON c.codigo_cliente = e.codigo
    JOIN velno_crm.atendimento_callcenter t ON t.id_atendimento_callcenter = v_at + e.k
    LEFT JOIN velno_rh.funcionario f ON f.id_entidade = e.rep
   WHERE e.b BETWEEN 37 AND 42;

  -- the occurrence of every attendance (a sale for M)
  INSERT INTO velno_crm.historico_ocorrencia (id_atendimento_callcenter, id_tipo_ocorrencia, observacao,
         sequencial_pedido, codigo_empresa, codigo_cliente, nome_contato, telefone, id_agente_vendas,
         data_ocorrencia, usuario)
  SELECT t.id_atendimento_callcenter,
         CASE WHEN p.sequencial_pedido IS NOT NULL THEN 1 WHEN t.id_atendimento_callcenter % 2 = 0 THEN 2 ELSE 7 END,
         CASE WHEN p.sequencial_pedido IS NOT NULL THEN 'Pedido registrado por telefone'
              ELSE 'Cliente sem necessidade no momento' END,
         p.sequencial_pedido, t.codigo_empresa, t.codigo_cliente, t.nome_contato, t.telefone,
         t.id_agente_vendas, t.final_atendimento, f.username
    FROM velno_crm.atendimento_callcenter t
    LEFT JOIN velno_ven.pedido p ON p.sequencial_pedido = v_pe + (t.id_atendimento_callcenter - v_at)
                                AND p.codigo_cliente = t.codigo_cliente
    LEFT JOIN velno_rh.funcionario f ON f.id_entidade = t.id_agente_vendas
   WHERE t.id_atendimento_callcenter > v_at;
END
$$;

-- Entry point of the work-list data of the generator (called by gera).
CREATE OR REPLACE FUNCTION velno_setup.gera_worklist(p_empresas integer, p_pedidos integer) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM velno_setup.parametros_worklist();
  PERFORM velno_setup.gera_pedidos(p_pedidos, p_empresas);
  PERFORM velno_setup.gera_agenda(p_empresas);
  PERFORM velno_setup.ajusta_sequencias_worklist();
  PERFORM velno_setup.marca_agenda_base();
END
$$;

-- ---------------------------------------------------------------- card payment link
-- Card orders (the products come from velno_setup.gera_produtos, in
-- 20_comercial.sql): 40 % of the pending and approved
-- orders are charged to the card-link charge type (3) with 1..4 items.
-- Approved ones were paid through a link (history: link created, payment
-- query "Pago"); half of the pending ones have a link waiting for payment.
CREATE OR REPLACE FUNCTION velno_setup.gera_cartao(p_produtos integer) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  CREATE TEMPORARY TABLE cartao_pedidos ON COMMIT DROP AS
  SELECT p.sequencial_pedido, p.situacao, p.data_emissao, velno_setup.h(CAST(p.sequencial_pedido AS bigint), 90) AS hc
    FROM velno_ven.pedido p
   WHERE p.situacao IN ('E', 'A')
     AND velno_setup.h(CAST(p.sequencial_pedido AS bigint), 89) % 10 < 4;

  UPDATE velno_ven.pedido p SET id_especie_cobranca = 3, perc_pre_autorizacao = 10
    FROM cartao_pedidos c WHERE c.sequencial_pedido = p.sequencial_pedido;

  INSERT INTO velno_ven.item_pedido (sequencial_pedido, sequencial_produto, quantidade, valor_unitario,
         tipo_unidade_medida, expedido, peso_medio_estoque)
  SELECT DISTINCT ON (c.sequencial_pedido, pr.sequencial_produto) c.sequencial_pedido, pr.sequencial_produto,
         CASE WHEN pr.codigo_unidade_medida = 'KG' THEN 5 + velno_setup.h(c.hc + i, 91) % 400 / 10.0
              ELSE 1 + velno_setup.h(c.hc + i, 91) % 20 END,
         round(CAST(8 + velno_setup.h(c.hc + i, 92) % 5000 / 100.0 AS numeric), 2),
         CASE WHEN pr.codigo_unidade_medida = 'KG' THEN 'P' ELSE 'U' END, 0,
         CASE WHEN pr.codigo_unidade_peso = 'KG' AND pr.codigo_unidade_medida <> 'KG' THEN pr.peso_liquido END
    FROM cartao_pedidos c
    CROSS JOIN LATERAL generate_series(1, 1 + CAST(c.hc % 4 AS integer)) i
    JOIN velno_mat.produto pr
      ON pr.sequencial_produto = 1 + velno_setup.h(c.hc * 7 + i, 93) % GREATEST(p_produtos, 24)
   ORDER BY c.sequencial_pedido, pr.sequencial_produto;

  -- Links: every approved card order (paid) and half of the pending ones.
  UPDATE velno_ven.pedido p
     SET id_link = 'demo-' || p.sequencial_pedido,
         url_link = 'https://pay.example.invalid/demo-' || p.sequencial_pedido,
         cartao_situacao = CASE WHEN c.situacao = 'A' THEN 'A' ELSE 'P' END,
         order_number_link = CASE WHEN c.situacao = 'A' THEN 'DEMO' || lpad(CAST(p.sequencial_pedido AS text), 8, '0') END
    FROM cartao_pedidos c
   WHERE c.sequencial_pedido = p.sequencial_pedido AND (c.situacao = 'A' OR c.hc % 2 = 0);

  INSERT INTO velno_ven.historico_transacao_cartao (id_historico_transacao_cartao, sequencial_pedido, operacao,
         data, data_evento, vigencia_autorizacao, valor, status, link_preautorizacao, motivo)
  SELECT nextval('velno_ven.sq_historico_transacao_cartao'), x.sequencial_pedido, x.operacao, x.data, x.data,
         x.data + interval '360 hours', x.valor, x.status, x.link, x.motivo
    FROM (SELECT p.sequencial_pedido, 'A' AS operacao, 1 AS ordem,
                 p.data_emissao + interval '9 hours' + (c.hc % 480) * interval '1 minute' AS data,
                 pkg_pedido.busca_valor_pre_autorizacao(p.sequencial_pedido) AS valor, 1 AS status,
                 p.url_link AS link, CAST(NULL AS varchar) AS motivo
            FROM cartao_pedidos c JOIN velno_ven.pedido p ON p.sequencial_pedido = c.sequencial_pedido
           WHERE p.id_link IS NOT NULL
          UNION ALL
          SELECT p.sequencial_pedido, 'P', 2,
                 p.data_emissao + interval '14 hours' + (c.hc % 240) * interval '1 minute',
                 pkg_pedido.busca_valor_pre_autorizacao(p.sequencial_pedido), 2, NULL, '00'
            FROM cartao_pedidos c JOIN velno_ven.pedido p ON p.sequencial_pedido = c.sequencial_pedido
           WHERE c.situacao = 'A') x
   ORDER BY x.sequencial_pedido, x.ordem;
  PERFORM setval('velno_ven.sq_item_pedido',
                 CAST(GREATEST((SELECT max(sequencial_item_pedido) FROM velno_ven.item_pedido), 1) AS bigint));
END
$$;
