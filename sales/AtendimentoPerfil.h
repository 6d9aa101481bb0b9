#pragma once
#include "sales/AtendimentoRegras.h"

#include <QList>
#include <QString>

namespace db {
class Connection;
}
namespace sales {
class TDMTelemarketing;
}

// What the call window (and the customer profile) read about the customer:
// every dataset of its standing, in the order the window shows them, the
// scratch lists of its credit data and graphs, and the graphs themselves.
// Plain functions over one data-module instance, so a benchmark or a test
// opens a customer's profile without a window.
namespace sales::atendimento {

// The customer whose standing is read, and for what.
struct ClientePerfil {
    double codigoCliente = 0;
    double codigoEmpresa = 0;           // the call's company
    QString cgc;                        // the customer's own CGC (work-list row)
    QString cgcMatriz;                  // its head office's CGC ("" outside a chain)
    double sequencialPedidoEdicao = 0;  // the order being edited (0 = none)
    int quantidadeUltimasCompras = 10;  // last orders listed (0 = every order)
    bool liquidados = false;            // receivables: settled items
    bool abertos = true;                // receivables: open items
};

// What the window needs to know once the datasets are open.
struct PerfilCarregado {
    int ignorarLimiteCreditoMatriz = 0;
    OrigemLimite origem = OrigemLimite::Cliente;
    bool analiseCreditoExterna = false; // the credit-analysis logo has a row
    bool pedidoEdicaoLocalizado = false; // the edited order is the current purchase row
};

// abrePerfilCliente: last purchases (the edited order's row current in Edit
// mode), financial figures of the customer and of its chain, the
// credit-analysis logo, receivables, the registration (which says whether
// the chain's limits are ignored), the scratch lists of keys 1 and 19, the
// credit summary, block history, calls and return reports. A database error
// reaches the caller; datasets already opened stay open.
PerfilCarregado abrePerfilCliente(TDMTelemarketing& dm, const ClientePerfil& c);

// Scratch lists of the credit data and graphs (the instance's own keys):
// the customer, and the customer alone or, when the chain's limits apply,
// every store of its chain. One statement whatever the size of the chain.
void preencheListasCredito(TDMTelemarketing& dm, const ClientePerfil& c, OrigemLimite origem);

// atualizaLimiteCredito: re-reads IGNORAR_LIMITE_CREDITO_MATRIZ and both
// financial datasets; returns the flag and whose limits apply now.
PerfilCarregado atualizaLimiteCredito(TDMTelemarketing& dm, const ClientePerfil& c);

// "Listar Todas as Compras": every order of the customer.
void listaTodasCompras(TDMTelemarketing& dm, double codigoCliente);

// ---------------------------------------------------------------- graphs

enum class PaginaGrafico { FaturamentoValor = 0, FaturamentoPeso = 1, Produtos = 2 };

struct Barra {
    QString rotulo;
    double valor = 0;
};
struct Grafico {
    QList<Barra> barras;
    // The chart is shown: a month with a value above 0, or any best-selling
    // product. Otherwise its panel reads textoSemPedidosFaturados().
    bool visivel = false;
};
inline QString textoCarregandoGrafico() { return QStringLiteral("Aguarde carregando dados..."); }
inline QString textoSemPedidosFaturados() { return QStringLiteral("Cliente sem pedidos faturados..."); }
// Products listed on the best-selling chart.
constexpr int kMaximoProdutosGrafico = 20;

// carregaGraficos for one page: the customers of the credit lists in the
// company. The monthly pages fill the days of the period first.
Grafico carregaGrafico(TDMTelemarketing& dm, PaginaGrafico pagina, double codigoEmpresa);

} // namespace sales::atendimento
