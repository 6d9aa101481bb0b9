/*
 * Shows one order's card-transaction history in a read-only grid. A parameterized query feeds a
 * provider, and the provider feeds a client dataset that is bound to the grid. The constructor
 * builds the SQL, the dataset and the columns once. Each time the window is shown, the dataset is
 * closed, VSequencialPedido is bound as SEQUENCIAL_PEDIDO and the dataset is reopened, so
 * SetSequencialPedido must be called before showing. Ending the dialog closes the dataset before
 * the base class handles the result.
 */
#include "payment/TF_HistoricoTransacaoPagamentoCRM.h"

#include "framework/BandedGrid.h"
#include "payment/CieloCheckout.h"
#include "db/ClientDataSet.h"
#include "db/Provider.h"
#include "db/Query.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// The status names come from the payment client's own table, so the window
// and the operations never disagree; any other code shows blank.
QString decodificaStatus()
{
    // Builds a SQL CASE expression with one WHEN branch for each code from 1 to 8, each placing
    // the text DescricaoStatusPagamento gives for that code inside single quotes. There is no
    // ELSE, so any other code yields NULL.
    QString s = QStringLiteral("CASE CAST(HTC.STATUS AS integer)");
    for (int codigo = 1; codigo <= 8; ++codigo)
        s += QStringLiteral(" WHEN %1 THEN '%2'").arg(codigo).arg(payment::TCieloCheckout::DescricaoStatusPagamento(codigo));
    return s + QStringLiteral(" END");
}

} // namespace

TF_HistoricoTransacaoPagamentoCRM::TF_HistoricoTransacaoPagamentoCRM(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("F_HistoricoTransacaoPagamentoCRM"));
    setWindowTitle(QStringLiteral("Histórico Transação Pagamento"));
    resize(980, 360);

    // Operation letters other than A, C, P, F and V decode to NULL. The LEFT JOIN keeps history
    // rows whose MOTIVO matches no CODIGO_RESPOSTA, leaving SIGNIFICADO NULL. Rows come in
    // ascending ID_HISTORICO_TRANSACAO_CARTAO order.
    m_query = std::make_unique<db::Query>(m_conn, QStringLiteral(
        "SELECT HTC.ID_HISTORICO_TRANSACAO_CARTAO,\n"
        "       CASE HTC.OPERACAO WHEN 'A' THEN 'Pré-Autorização Crédito' WHEN 'C' THEN 'Cancelamento'\n"
        "                         WHEN 'P' THEN 'Consulta Pré-Autorização' WHEN 'F' THEN 'Consulta Faturamento'\n"
        "                         WHEN 'V' THEN 'Captura de Valor' END AS OPERACAO,\n"
        "       HTC.DATA, HTC.DATA_EVENTO, HTC.VIGENCIA_AUTORIZACAO, HTC.VALOR,\n"
        "       %1 AS STATUS,\n"
        "       M.SIGNIFICADO\n"
        "  FROM VELNO_VEN.HISTORICO_TRANSACAO_CARTAO HTC\n"
        "  LEFT JOIN VELNO_VEN.MOTIVO_AUTORIZACAO_PAGAMENTO M ON HTC.MOTIVO = M.CODIGO_RESPOSTA\n"
        " WHERE HTC.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
        " ORDER BY HTC.ID_HISTORICO_TRANSACAO_CARTAO").arg(decodificaStatus()));
    // The provider reads the query and the dataset reads the provider. The members are destroyed
    // in reverse order of declaration (m_cds, m_provider, m_query), so each reader goes before the
    // object it reads.
    m_provider = std::make_unique<db::Provider>(*m_query);
    m_cds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Historico"));
    m_cds->setProvider(m_provider.get());
    // Gives the parameter a value before any open; FormShow replaces it with the real order.
    m_cds->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), 0);
    // Runs after every open, so the display formats and read-only flags are applied again each
    // time FormShow reopens the dataset.
    m_cds->events.afterOpen = [](db::ClientDataSet& ds) {
        ds.fieldByName(u"VALOR").setDisplayFormat(QStringLiteral("#,##0.00"));
        for (const char16_t* d : {u"DATA", u"DATA_EVENTO", u"VIGENCIA_AUTORIZACAO"})
            ds.fieldByName(d).setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
        for (int i = 0; i < ds.fieldCount(); ++i)
            ds.field(i).setReadOnly(true);
    };

    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(2, 2, 2, 2);
    grdHistorico = new fw::BandedGrid(clientArea());
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    grdHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHistorico->setSelectionMode(QAbstractItemView::SingleSelection);
    grdHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistorico->setWordWrap(true);
    grdHistorico->verticalHeader()->setVisible(false);
    grdHistorico->verticalHeader()->setDefaultSectionSize(20);
    grdHistorico->setGridStyle(fw::GridStyle::Default2());
    using fw::GridColumn;
    const std::vector<GridColumn> cols{
        {.fieldName = QStringLiteral("OPERACAO"), .caption = QStringLiteral("Operação"), .width = 170},
        {.fieldName = QStringLiteral("DATA"), .caption = QStringLiteral("Data"), .width = 128},
        {.fieldName = QStringLiteral("DATA_EVENTO"), .caption = QStringLiteral("Data Evento"), .width = 128},
        {.fieldName = QStringLiteral("VIGENCIA_AUTORIZACAO"), .caption = QStringLiteral("Vigência"), .width = 128},
        {.fieldName = QStringLiteral("VALOR"), .caption = QStringLiteral("Valor"), .width = 90},
        {.fieldName = QStringLiteral("STATUS"), .caption = QStringLiteral("Status"), .width = 100},
        {.fieldName = QStringLiteral("SIGNIFICADO"), .caption = QStringLiteral("Motivo"), .width = 220},
    };
    grdHistorico->setColumns({}, cols);
    grdHistorico->setDataSet(m_cds.get());
    grdHistorico->setFooterVisible(false);
    grdHistorico->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(grdHistorico);

    setResizable(true);
    // Because FormShow is hooked to showing, every time the window appears it queries again with
    // the current order.
    setFormShow([this] { FormShow(); });
}

TF_HistoricoTransacaoPagamentoCRM::~TF_HistoricoTransacaoPagamentoCRM() = default;

void TF_HistoricoTransacaoPagamentoCRM::FormShow()
{
    // The dataset is closed first so the new parameter value takes effect when it opens and runs
    // the query again.
    m_cds->close();
    m_cds->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), VSequencialPedido);
    m_cds->open();
    // Word wrap is on, so row heights are recomputed only after the new rows have arrived.
    grdHistorico->resizeRowsToContents();
}

void TF_HistoricoTransacaoPagamentoCRM::done(int result)
{
    // The result set is released whatever the result code; the next show reopens it.
    m_cds->close();
    TCF_Single_Form7::done(result);
}
