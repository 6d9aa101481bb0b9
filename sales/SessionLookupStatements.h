#pragma once
#include "sales/StatementDef.h"

#include <QList>
#include <QString>

// Statements of the call session that read the commercial terms of an order:
// sales and call-centre parameters, price tables, payment conditions, charge
// types, categories, agreements, the price function, credit tolerance, freight
// modalities, campaigns, the customer's agents and delivery places. Each
// returns the statement with its :NAME parameters; the data module opens it by
// name.
namespace sales::session {

StatementDef qParametroVenda();              // :CODIGO_EMPRESA
StatementDef qParametrosVendas();            // :CODIGO_EMPRESA
StatementDef qParametro();                   // :CODIGO_EMPRESA
StatementDef qParametroCallcenter();         // :CODIGO_EMPRESA
StatementDef qParametros();                  // :CODIGO_EMPRESA
// :CODIGO_CLIENTE, :SEQUENCIAL_TABELA_PRECO. The price-table list runs this
// text as it is, with the values bound (TDMTelemarketing::ConsultaTabelaPreco).
StatementDef qVerificaTabelaPrecoCliente();
StatementDef qCondicaoPagamento();           // :codigo_cliente, :codigo_empresa, :numero_tabela (text)
StatementDef qCobranca();                    // :CODIGO_CLIENTE, :CODIGO_REPRESENTANTE, :ID_ESPECIE_COBRANCA, :SEQUENCIAL_CONDICAO_PAGAMENTO
StatementDef qEspecieCobranca();             // :ID_ESPECIE_COBRANCA
StatementDef qCategoriaLimite();             // :SEQUENCIAL_CATEGORIA_PEDIDO
// :codigo_empresa, :codigo_cliente, :codigo_representante, :seq_especie_cobranca,
// :seq_condicao_pagamento, :id_secao_comercial (0 = any section). The caller takes the first row,
// the most specific rule.
StatementDef qAcordoComercial();
// :SEQ_TABELA_PRECO, :SEQ_PRODUTO, :CODIGO_EMPRESA, :CODIGO_CLIENTE, :SEQ_CONDICAO_PAGAMENTO,
// :DATA, :SEQUENCIAL_LINHA, :SEQUENCIAL_REGIAO_VENDA, :CODIGO_REPRESENTANTE, :SEQ_ESPECIE_COBRANCA,
// :ID_SECAO_COMERCIAL, :PESO, :QUANTIDADE_PREVISTA, :SEQUENCIAL_ITEM_PEDIDO, :ID_CAMPANHA_FIFO
StatementDef qPplTabelaPreco();
StatementDef qLimiteCliente();               // :TOLERANCIA (percent), :SEQUENCIAL_PEDIDO (null = none), :CLIENTE
StatementDef qLinha();                       // :codigo_produto (text)
StatementDef qValorTotalPedido();            // :SEQUENCIAL_PRODUTO
StatementDef qItemPedido();                  // :p_sequencial_pedido
StatementDef qAgente();                      // :CODIGO_CLIENTE
StatementDef qClientePedido();               // :ATENDIMENTO, :PEDIDO ('S'/'N'), :CODIGO_CLIENTE
StatementDef qLocalEntrega();                // :CODIGO_CLIENTE
StatementDef qModalidadePadrao();            // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qCampanha();                    // :CODIGO_ENTIDADE_REPRESENTANTE, :NUMERO_TABELA, :CODIGO_EMPRESA
StatementDef qClienteSintegra();             // :CODIGO_CLIENTE
StatementDef qRepresentante();               // :CODIGO_REPRESENTANTE

// Every statement above, in the order listed.
QList<StatementDef> lookupStatements();
// The statement of that name ("Q_Cobranca"); an empty definition when unknown.
StatementDef lookupStatement(const QString& name);

} // namespace sales::session
