#pragma once
#include <QString>

namespace sales {
class TDMTelemarketing;
}

// The order side of opening a call: the commercial terms the header's
// selectors start from, and abreQuerys (the order and its commercial
// lookups for the mode). Plain functions over one data-module instance.
namespace sales::atendimento {

// What the order part starts from.
struct InicioPedido {
    double codigoEmpresa = 0;        // the call's company
    double codigoCliente = 0;
    double codigoRepresentante = 0;  // the call's agent
    bool edicao = false;             // "Edit": an existing order
    // Edit mode: the edited order's terms (the work list's fallbacks when
    // the order row has none).
    double tabelaPrecoEdicao = 0;    // SEQUENCIAL_TABELA_PRECO
    double condicaoPagamentoEdicao = 0;
    double categoriaEdicao = 0;
};

// The selections the header's selectors start with; 0 = nothing selected.
struct TermosIniciais {
    bool temAgente = false;          // the customer has a linked agent
    double agente = 0;               // CODIGO_REPRESENTANTE
    double tabelaPreco = 0;          // SEQUENCIAL_TABELA_PRECO
    double condicaoPagamento = 0;    // SEQUENCIAL_CONDICAO_PAGAMENTO
    double categoria = 0;            // SEQUENCIAL_CATEGORIA_PEDIDO
    bool qtdeNegociadaMix = false;   // the table negotiates one quantity per order
    bool qtdeNegociadaPorItem = false;
};

inline QString mensagemSemAgente()
{
    return QStringLiteral("O usuário que está operando o Sistema necessita ser um Agente de Vendas! ");
}

// The part of the order-header start the call window stands on: the
// call-centre and sales parameters, the customer's agents (none: temAgente
// false and nothing else is read), the price tables with the first one
// that has payment conditions (released tables only for a new order), the
// order categories, the company's sales parameter and the order's
// customer. Leaves the lists' cursors on the selections returned.
// Agreements, campaigns, the header row and its defaults belong to the
// order header.
TermosIniciais iniciaTermosComerciais(TDMTelemarketing& dm, const InicioPedido& p);

// abreQuerys' inputs: the current selections.
struct SelecaoPedido {
    double codigoEmpresa = 0;
    double codigoCliente = 0;
    double codigoRepresentante = 0;     // current row of CDS_Agente
    bool edicao = false;                // "Edit": an existing order
    double sequencialPedido = 0;        // Edit mode: the order
    double tabelaPreco = 0;             // key of the price-table selector
    double condicaoPagamento = 0;       // current row of CDS_CondicaoPagamento
};
struct ResultadoAbreQuerys {
    // The order category proposed when the price-table selector held no
    // table (the category list is reloaded too); -1 when not searched. It is
    // meant for the category selector, never for the price-table one.
    double categoriaProposta = -1;
    // BUSCA_ESPECIE_COBRANCA_VENDA = 1: the charge type is always the one
    // proposed, its selector is disabled.
    bool especieCobrancaFixa = false;
};
// abreQuerys: the order, the sales parameters (both views), the delivery
// places, the category search when no table is selected, the charge types
// with the proposed one. Lists already opened for the same customer are
// not read twice.
ResultadoAbreQuerys abreQuerys(TDMTelemarketing& dm, const SelecaoPedido& s);

} // namespace sales::atendimento
