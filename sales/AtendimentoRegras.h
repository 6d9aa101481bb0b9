#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
}

// The call window's rules that need no window: which tool-bar buttons show,
// where the credit limits come from, whether a customer may buy now, the
// elapsed-time text, the resize rule, the registration permission and the
// delivery place of the order. The window wires its controls to them; tests
// and the load simulation call them directly.
namespace sales::atendimento {

// ---------------------------------------------------------------- tool bar

// The call window's tabs, in their order.
enum class Aba { Perfil = 0, Atendimento = 1, Resumo = 2 };

// What organizaBotoes decides for one state of the window.
struct Botoes {
    bool registrarVisivel = false;
    bool registrarHabilitado = false; // never while an existing order is edited
    bool cortesVisivel = false;
    bool ultimasComprasVisivel = false;
    bool bandaCortesVisivel = false;   // the product list's "Cortes" band
    friend bool operator==(const Botoes&, const Botoes&) = default;
};
// `corteAutomatico`: the company's CORTE_AUTOMATICO_PEDIDO is 1.
Botoes organizaBotoes(Aba aba, bool modoEdicao, bool corteAutomatico);

// Width of the filler between the "Finalizar" panel and the order-number
// panel: what the window has left after the buttons and that panel, less a
// margin of 10 pixels; never negative.
int larguraPreenchimento(int larguraJanela, int larguraUsada, int larguraPainelPedido);

// ---------------------------------------------------------------- elapsed time

// "HH:MM:SS" of a whole number of seconds. Hours keep counting past a day
// ("25:00:00"); a negative span (a start ahead of the server clock) reads 0.
QString textoTempoDecorrido(qint64 segundos);

// The call's running time without a statement per tick: the server clock is
// read once, at opening, and the time since is counted on this machine.
class RelogioAtendimento {
public:
    RelogioAtendimento() = default;
    // `servidorAgora`: the server clock read at opening; `inicio`: the
    // call's start as the work list recorded it (server clock too).
    RelogioAtendimento(const QDateTime& servidorAgora, const QDateTime& inicio);
    // Seconds of the call after `msDesdeLeitura` local milliseconds since
    // the server clock was read.
    qint64 segundos(qint64 msDesdeLeitura) const;
    QString texto(qint64 msDesdeLeitura) const { return textoTempoDecorrido(segundos(msDesdeLeitura)); }

private:
    qint64 m_msNaLeitura = 0; // the call's age when the server clock was read
};

// ---------------------------------------------------------------- credit limit

// Whose limits the call shows: the customer's own, or its chain's.
enum class OrigemLimite { Cliente, Rede };
// A store of a chain (head-office CGC not blank) is judged by the chain
// unless its IGNORAR_LIMITE_CREDITO_MATRIZ is 1.
OrigemLimite origemLimite(const QString& cgcMatriz, int ignorarLimiteCreditoMatriz);

// The limit panels for one origin (configuraLimiteCredito /
// atualizaLimiteCredito): the panels' title, whether "Distribuição Rede"
// may be ticked, and which column of the summary's limit panel reads "0,00".
struct PainelLimite {
    QString titulo;             // "Limite Crédito - Rede" / "Limite Crédito - Cliente"
    OrigemLimite origem;        // the six texts of "Créditos" show this dataset
    bool distribuicaoRede;      // "Distribuição Rede" enabled
    bool zeraColunaCliente;     // summary: the customer column's four values read "0,00"
    bool zeraColunaRede;        // summary: the chain column's four values read "0,00"
};
PainelLimite painelLimite(OrigemLimite origem);
// The text a column that does not apply shows.
inline QString textoLimiteZerado() { return QStringLiteral("0,00"); }

// ---------------------------------------------------------------- blocked customer

inline QString mensagemClienteBloqueado()
{
    return QStringLiteral("Não é possível realizar esta operação com um Cliente Bloqueado!");
}
// The customer's latest block-history entry (latest DATA, then the highest
// ID_HISTORICO_BLOQUEIO) is a block ('B'). No history: false.
bool bloqueadoNoHistorico(db::Connection& c, double codigoCliente);
// The customer may not buy now: the charge type is not a card ("CT") and
// the latest history entry is a block. A card sale never reads the history.
bool clienteBloqueado(db::Connection& c, double codigoCliente, const QString& tipoCobranca);

// ---------------------------------------------------------------- permissions

// The user may edit the customer's contacts and addresses: PERMISSAO_FULL
// or PERMISSAO_CADASTRO of the user's entity set-up for customers (type 1).
bool permissaoCadastro(db::Connection& c);
// FUNCIONARIO.PERMITE_LIBERAR_PRECO_VENDA of the user is 1.
bool permiteLiberarPrecoVenda(db::Connection& c);
// FUNCIONARIO.VISUALIZA_FRETE_PEDIDO of the user is not 0 (no row counts as 0).
bool visualizaFretePedido(db::Connection& c);

// ---------------------------------------------------------------- order summary

// The order is delivered at the customer's main address: its header has no
// SEQUENCIAL_LOCAL_ENTREGA (null or 0).
bool entregaNoEnderecoPrincipal(const QVariant& sequencialLocalEntrega);

// ---------------------------------------------------------------- resizing

// The window takes the first size it is given (the maximising at show) and
// refuses every later one, so it stays maximised.
class RegraRedimensionamento {
public:
    // A resize arrived: true for the first one (the window lays its tool bar
    // out), false from then on.
    bool aceita();
    bool permiteResize() const { return m_permite; }

private:
    bool m_permite = true;
};

} // namespace sales::atendimento
