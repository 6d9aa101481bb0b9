#pragma once
#include "db/Decimal.h"
#include "sales/StatementDef.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

// The order query ("Detalhe Pedido"): one order in full, read only. The
// statements are a catalogue; ConsultaPedido opens them for one order and
// says what the window shows (which tabs, fields and formats), so a test or a
// benchmark reads an order without a window.
//
// An order the session user may not see gives no order row; everything that
// depends on it then reads empty. The items' minimum prices come with the
// items, from the price function called inside the items' own statement (one
// statement however many items); a closed order shows 0 for every minimum.
namespace sales::consulta {

StatementDef qDetalhesPedido();      // :SEQUENCIAL_PEDIDO, :CODIGO_EMPRESA
StatementDef qEmpresas();            // :CODIGO_EMPRESA
StatementDef qCliente();             // :CODIGO_ENTIDADE
StatementDef qCreditoCliente();      // :CODIGO_CLIENTE, :DATA_ENTREGA, :SEQUENCIAL_CONDICAO_PAGAMENTO, :CODIGO_EMPRESA, :SEQUENCIAL_CATEGORIA_PEDIDO
StatementDef qObservacoes();         // :SEQUENCIAL_PEDIDO
StatementDef qItemPedido();          // :SEQUENCIAL_PEDIDO, :V_INDICE_DOLAR
StatementDef qModalidadePadrao();    // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qLocalEntrega();        // :CODIGO_CLIENTE, :SEQUENCIAL_LOCAL_ENTREGA, :LOCAL_ENTREGA
StatementDef qHistoricoReentrega();  // :SEQUENCIAL_PEDIDO
StatementDef qDescontos();           // the order's company, representative, customer, charge type, condition, category
StatementDef qSituacaoLink();        // :SEQUENCIAL_PEDIDO
QList<StatementDef> catalogo();

// Text colour of a status label (#RRGGBB); empty for any other label.
QString corSituacao(const QString& situacaoPed);

// What "&Descontos" shows (Visualiza_Descontos).
struct Descontos {
    bool aba = false;              // the tab is listed
    bool promocional = false;      // DESCONTO_PROMOCIONAL shown (with caption and "%")
    bool promocionalHabilitado = false;
    bool notaSuframa = false;      // "* Desconto referênte ao Suframa"
    bool financeiro = false;       // DESCONTO_DUPLICATA
    bool financeiroHabilitado = false;
    bool especial = false;         // DESCONTO_ESPECIAL
    bool especialHabilitado = false;
};
struct EntradaDescontos {
    int direitoPromocional = 0, direitoConcedido = 0, direitoEspecial = 0; // the representative's rights
    int clientePermiteEspecial = 0;
    db::Decimal valorPromocional, valorEspecial, valorFinanceiro;          // what the conditions grant
    bool suframaValido = false;    // registration present and not expired at the order's issue date
};
Descontos visualizaDescontos(const EntradaDescontos& e);

// The payment link of a card order as the agent sees it.
struct SituacaoLink {
    bool temLink = false;          // the order has (or had) a link: its history can be shown
    QString cartaoSituacao;        // DESCRICAO_CARTAO_SITUACAO of the order
    QString ultimoStatus;          // the latest status of the link's history ("Pago", "Expirado", ...)
    QString texto() const;         // one line for the status row
};

class ConsultaPedido {
public:
    explicit ConsultaPedido(db::Connection& conn);
    ~ConsultaPedido();

    // FormShow's reading, for the order listed under `codigoEmpresa`.
    void abre(double sequencialPedido, double codigoEmpresa);

    db::ClientDataSet& ds(const QString& nome) const; // "Q_DetalhesPedido", "Q_Item_Pedido", ...
    bool temPedido() const;                          // the session user may see the order

    // ---- what the window arranges
    bool permiteLiberarPrecoVenda = false;   // vPERMITE_LIBERAR_PRECO_VENDA
    bool exibirQtdeNegociadaMix = false;     // vExibirQtdeNegociadaMixProduto
    bool pais5860 = false;
    qint64 indiceMoeda = 0;                  // v_indice_moeda
    bool totaisTresDecimais = false;         // country 5860 and the table in its first foreign currency
    bool painelEquipeVenda = false;          // FILTRO_DIGITACAO_PEDIDO = 'E'
    bool numeroReservado = false;            // pnlNumeroReservado
    bool abaExportacao = false, abaRemessa = false, categoriaLida = false;
    bool colunaRede = false;                 // credit shown in the "Rede" column (a chain that counts)
    Descontos descontos;
    bool reentregaComHistorico = false;      // "Histórico Reentrega" shown
    QString rotuloLimite;                    // "Limite p/ Dia" / "Limite p/ Pedido"
    QString corSituacaoPedido;               // status colour, empty = unchanged

    // An item row below its minimum price (the highlight): only for whom may
    // release prices, never for items of a FIFO campaign, never with an empty price.
    bool abaixoDoMinimo(int linha) const;
    bool algumAbaixoDoMinimo() const;

    // The chain distribution (Q_ItemDistribuicaoRede) when DISTRIBUICAO_REDE = 1:
    // the slots with a store in the first row, and each one's caption.
    bool distribuicaoRede = false;
    QList<std::pair<int, QString>> lojasDistribuicao;

    // The payment link's status, read again (no other dataset is re-read).
    SituacaoLink situacaoLink();
    // Asks the checkout service for the link's payment (injected: the payment
    // core's ConsultarPagamentoIDLink, "OK" or the failure text) and reads the
    // status again; a failure is returned as it came, the status still read.
    QString atualizaLink(const std::function<QString(const QString& pedido)>& consulta, SituacaoLink& situacao);

private:
    db::ClientDataSet& abreDs(const StatementDef& def, const std::map<QString, QVariant>& params);
    void leDescontos();

    db::Connection& m_conn;
    double m_pedido = 0;
    std::map<QString, std::unique_ptr<db::ClientDataSet>> m_ds;
};

} // namespace sales::consulta
