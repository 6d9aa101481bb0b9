#pragma once
#include "sales/StatementDef.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace db {
class Connection;
}

// The agent's orders ("&Minhas Vendas"): the order status computed in SQL,
// the period presets, the status filter, the buttons of a row and the
// reopening of an order for change. Window-free; the work list wires it.
namespace sales::minhasvendas {

// ---- statements (the status rule is written once, in statusSql)

// The derived values and the status of the orders that `pedidos` (a
// program-text condition on VELNO_VEN.PEDIDO P, with bound parameters)
// selects: a derived table with every column of the order it lists plus
// VALOR_TOTAL, PEDIDO_MINIMO, QUANTIA_ITENS, COUNT_EXPEDIDO, QUANTIDADE_PESO,
// QUANTIDADE_EXPEDIDO, PEDIDO_MIX, CORTE_AUTOMATICO_PEDIDO, MODO_EMBARQUE,
// PESO, SITUACAO_PED_FILTRO (P I E X A C F R) and SITUACAO_PED (its label).
QString statusSql(const QString& pedidos);
// Q_MinhasVendas: :CODIGO_EMPRESA, :DATA, :DATA_FINAL (dates),
// :MINHAVENDAAGENTE (1 = every order the user typed, 0 = only those whose
// agent is the user). Newest order number first.
StatementDef qMinhasVendas();
// Q_CardHOJE: :CODIGO_EMPRESA -- today's orders of the user that are
// neither cancelled nor incomplete (TOTAL_VENDAS_DIA).
StatementDef qCardHoje();
// The agent's figures for the list's period (same parameters as
// Q_MinhasVendas): LIGACOES (the agent's calls), PEDIDOS (orders neither
// cancelled nor incomplete), VALOR (their value), CONVERSAO (% of calls
// that became orders, null without calls), TICKET_MEDIO (null without
// orders). One statement.
StatementDef qResumoAgente();

// ---- period presets

enum class Periodo { Hoje, Ontem, EstaSemana, SemanaPassada, EsteMes, MesPassado, Personalizado };
QStringList nomesPeriodos(); // "Hoje" ... "Personalizado", in the box's order
struct Intervalo {
    QDate inicio;
    QDate fim; // both invalid for "Personalizado"
};
// Weeks run Sunday to Saturday.
Intervalo aplicaPeriodo(Periodo periodo, const QDate& hoje);

// ---- status boxes and labels

// The boxes in the window's order: "Pendentes", "Incompletos", "Em
// Expedição", "Expedidos", "Aprovados", "Cancelados", "Faturados",
// "Reprovados".
constexpr int kCaixas = 8;
QStringList nomesCaixas();
// The list's filter from the checked boxes; with none checked the list is
// 'VAZIO', which matches no row.
QString filtroSituacao(const std::array<bool, kCaixas>& marcadas);
// Text colour of a row by SITUACAO_PED (0 for an unknown label).
unsigned corSituacao(const QString& situacaoPed);

// ---- a row's buttons

struct BotoesLinha {
    bool cancelar = false;
    bool alterar = false;
};
BotoesLinha botoesLinha(const QString& codigoSituacao, int distribuicaoRede, double sequencialPedidoOrigem);

// ---- reopening an order for change (ReabrePedido)

struct PedidoReabrir {
    double sequencialPedido = 0;
    QString codigoSituacao;      // SITUACAO_PED_FILTRO
    QString situacao;            // the order's SITUACAO
    double idEspecieCobranca = 0;
    QString cartaoSituacao;      // "" when null
    int distribuicaoRede = 0;
    double sequencialPedidoOrigem = 0;
};
struct Reabertura {
    bool reaberto = false;
    bool aviso = false; // the refusal is a warning (else an error)
    QString mensagem;   // the refusal's text ("" when reopened)
};
QString mensagemSemPermissao();
QString mensagemCartao();
QString mensagemTransferencia();
QString mensagemEncerrado();
// The refusals in order (permission unless incomplete, card with a
// pre-authorisation sent, stock transfer, cancelled or invoiced), then the
// reopening in one transaction: a distributed parent order is set back to
// approved and open and its distribution undone; any other order is
// opened. Both ask for revalidation. Nothing is written on a refusal.
Reabertura reabrePedido(db::Connection& conn, const PedidoReabrir& pedido);
// Whether a chain order has orders derived from it.
bool possuiPedidosDistribuidos(db::Connection& conn, double sequencialPedido, double sequencialPedidoOrigem,
                               int distribuicaoRede);

} // namespace sales::minhasvendas
