/*
 * Picks the sales agent for a customer from the customer's active agent links in
 * VELNO_FIN.CLIENTE_REPRESENTANTE. The query ranks the links so that the most likely agent is row
 * 0. selecionarRepresentante answers at once when there are zero or one links. With more links it
 * fills cbAgente, shows the window modally and reads the result from the box. B_OkClick,
 * B_CancelarClick and Enter only set m_cancelar and close the window; the caller reads it
 * afterwards.
 */
#include "worklist/TF_TelemarketingSelecionaAgente.h"

#include "framework/Abort.h"
#include "db/ClientDataSet.h"
#include "framework/DbControls.h"
#include "framework/Dialogs.h"
#include "db/Provider.h"
#include "db/Query.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

QString mensagemSemAgente()
{
    // The "\r" splits the message into two lines: the warning, then where to configure an agent.
    return QStringLiteral("Atenção! Não existe nenhum agente de vendas configurado para o cliente selecionado!\r"
                          "Para configurar acesse o Cadastro de Entidades - Clientes - Aba \"Agente de Vendas\"");
}

TF_TelemarketingSelecionaAgente::TF_TelemarketingSelecionaAgente(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("F_TelemarketingSelecionaAgente"));
    setWindowTitle(QStringLiteral("Selecione o Agente de Vendas"));
    // Enter no longer moves between controls. previewKeyPress turns it into "&Ok" instead.
    setEnterNavigation(false); // Enter confirms

    B_Ok = toolBar()->addButton(QStringLiteral("B_Ok"), QStringLiteral("&Ok"), QStringLiteral("Confirmar o agente"));
    B_Cancelar = toolBar()->addButton(QStringLiteral("B_Cancelar"), QStringLiteral("&Cancelar"), QStringLiteral("Cancelar"));
    B_Sair->setVisible(false);
    connect(B_Ok, &QToolButton::clicked, this, fw::guarded([this] { B_OkClick(); }));
    connect(B_Cancelar, &QToolButton::clicked, this, fw::guarded([this] { B_CancelarClick(); }));

    // PRIORIDADE is 1 for the representative whose entity is an employee with the logged-in
    // username, 2 for :codigo_agente_ultima_venda and 3 for the rest. With a tie the lower code
    // comes first. Links with a DATA_EXCLUSAO are left out.
    m_query = std::make_unique<db::Query>(m_conn, QStringLiteral(
        "SELECT R.NOME_FANTASIA, R.CODIGO_REPRESENTANTE,\n"
        "       CASE WHEN EXISTS (SELECT 1 FROM VELNO_RH.FUNCIONARIO F\n"
        "                          WHERE F.ID_ENTIDADE = R.ID_ENTIDADE AND F.USERNAME = velno.usuario()) THEN 1\n"
        "            WHEN R.CODIGO_REPRESENTANTE = :codigo_agente_ultima_venda THEN 2\n"
        "            ELSE 3 END AS PRIORIDADE\n"
        "  FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR\n"
        "  JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = CR.CODIGO_REPRESENTANTE\n"
        " WHERE CR.CODIGO_CLIENTE = :codigo_cliente\n"
        "   AND CR.DATA_EXCLUSAO IS NULL\n"
        " ORDER BY PRIORIDADE, R.CODIGO_REPRESENTANTE"));
    m_provider = std::make_unique<db::Provider>(*m_query);
    m_cds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_SelecionaAgente"));
    m_cds->setProvider(m_provider.get());

    auto* lay = new QGridLayout(clientArea());
    lay->setContentsMargins(10, 10, 10, 10);
    auto* lbl = new QLabel(QStringLiteral("Agente"), clientArea());
    lbl->setObjectName(QStringLiteral("lblAgente"));
    cbAgente = new fw::DBLookupComboBox(clientArea());
    cbAgente->setObjectName(QStringLiteral("cbAgente"));
    cbAgente->setMinimumWidth(320);
    lbl->setBuddy(cbAgente);
    lay->addWidget(lbl, 0, 0);
    lay->addWidget(cbAgente, 1, 0);
    lay->setRowStretch(2, 1);
}

TF_TelemarketingSelecionaAgente::~TF_TelemarketingSelecionaAgente() = default;

void TF_TelemarketingSelecionaAgente::selecionarRepresentante(double codigoCliente, double codigoRepresentanteUltimaVenda,
                                                              double& codigoRepresentanteSelecionado,
                                                              QString& nomeRepresentanteSelecionado, bool& cancelar)
{
    // The dataset is closed first so that the new parameters take effect when it reopens.
    m_cds->close();
    m_cds->setParam(QStringLiteral("codigo_cliente"), codigoCliente);
    m_cds->setParam(QStringLiteral("codigo_agente_ultima_venda"), codigoRepresentanteUltimaVenda);
    m_cds->open();

    if (m_cds->isEmpty()) {
        // Every path sets all three out parameters, so the caller never reads values left from an
        // earlier call.
        codigoRepresentanteSelecionado = 0;
        nomeRepresentanteSelecionado.clear();
        fw::Dialogs::warning(QStringLiteral("Atenção"), mensagemSemAgente());
        cancelar = true;
        return;
    }
    const int cCodigo = m_cds->fieldIndex(QStringLiteral("CODIGO_REPRESENTANTE"));
    const int cNome = m_cds->fieldIndex(QStringLiteral("NOME_FANTASIA"));
    // With a single link the window never shows, and cancelar is false.
    if (m_cds->recordCount() == 1) {
        codigoRepresentanteSelecionado = m_cds->value(0, cCodigo).toDouble();
        nomeRepresentanteSelecionado = m_cds->text(0, cNome);
        cancelar = false;
        return;
    }

    // The box lists CODIGO_REPRESENTANTE as its key and NOME_FANTASIA as its text. It is
    // preselected with row 0, the highest-priority agent.
    cbAgente->setListSource(m_cds.get(), QStringLiteral("CODIGO_REPRESENTANTE"), QStringLiteral("NOME_FANTASIA"));
    cbAgente->setKeyValue(m_cds->value(0, cCodigo));
    m_cancelar = true; // closing the window any other way than "&Ok" does not go on
    showModal();

    // This maps the chosen key back to a row. For example, if the key is 15 and row 2 holds code
    // 15, then row is 2. With no break, the last matching row wins.
    QVariant key = cbAgente->keyValue();
    int row = -1;
    for (int r = 0; r < m_cds->recordCount(); ++r)
        if (!key.isNull() && m_cds->value(r, cCodigo).toDouble() == key.toDouble())
            row = r;
    if (row < 0) { // nothing selected in the box: the first agent stays
        row = 0;
    }
    codigoRepresentanteSelecionado = m_cds->value(row, cCodigo).toDouble();
    nomeRepresentanteSelecionado = m_cds->text(row, cNome);
    // cancelar stays true unless "&Ok" or Enter cleared m_cancelar, but the code and name above
    // are filled in either way.
    cancelar = m_cancelar;
}

void TF_TelemarketingSelecionaAgente::B_OkClick()
{
    m_cancelar = false;
    accept();
}

void TF_TelemarketingSelecionaAgente::B_CancelarClick()
{
    m_cancelar = true;
    reject();
}

bool TF_TelemarketingSelecionaAgente::previewKeyPress(QKeyEvent* event)
{
    // Only a bare Return or Enter confirms. With Shift or Ctrl the key goes to the base form.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Errors from B_OkClick are handled by fw::guardEvent, and the key counts as consumed.
        fw::guardEvent([this] { B_OkClick(); });
        return true;
    }
    return TCF_Single_Form7::previewKeyPress(event);
}
