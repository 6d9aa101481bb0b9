/*
 * Shows the call-centre schedules that are still to come and that no attendance has used yet. The
 * constructor chains a query, a provider and a client dataset, and binds the grid to that dataset.
 * FormShow takes the name-column choice from the open work-list window. done closes the dataset
 * before the base class ends the dialog.
 */
#include "worklist/TF_TelemarketingAgendamentos.h"

#include "framework/BandedGrid.h"
#include "db/ClientDataSet.h"
#include "db/Dialect.h"
#include "framework/GridStyles.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "worklist/TF_Telemarketing.h"
#include "worklist/WorkListActions.h"

#include <QComboBox>
#include <QHeaderView>
#include <QVBoxLayout>

TF_TelemarketingAgendamentos::TF_TelemarketingAgendamentos(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("F_TelemarketingAgendamentos"));
    setWindowTitle(QStringLiteral("Telemarketing Agendamentos Futuros"));
    resize(900, 420);

    // %1 is the dialect's current-time expression, so only schedules from now on are kept. NOT
    // EXISTS drops any schedule already linked to an attendance. A parameter of 0 switches its
    // filter off: for example, CODIGO_EMPRESA 0 with CODIGO_REPRESENTANTE 5 keeps every company,
    // but only customers with a link to representative 5 whose DATA_EXCLUSAO is null. Rows are
    // sorted by the full timestamp, then by customer.
    m_query = std::make_unique<db::Query>(m_conn, QStringLiteral(
        "SELECT CAST(A.DATA_AGENDA AS date) AS DATA_AGENDA,\n"
        "       TO_CHAR(A.DATA_AGENDA, 'hh24:mi:ss') AS HORA_AGENDA,\n"
        "       A.CODIGO_CLIENTE,\n"
        "       C.NOME_FANTAZIA AS NOME_FANTASIA_CLIENTE,\n"
        "       C.RAZAO_SOCIAL AS RAZAO_SOCIAL_CLIENTE,\n"
        "       C.CGC,\n"
        "       NVL(A.TELEFONE, C.FONE) AS TELEFONE,\n"
        "       A.NOME_CONTATO,\n"
        "       A.DATA_AGENDA AS DATA_AGENDA_ORDENACAO,\n"
        "       A.ID_AGENDA_CALLCENTER,\n"
        "       A.ID_AGENTE_VENDAS AS ID_AGENTE_AGENDA,\n"
        "       R.NOME_FANTASIA AS NOME_AGENTE_AGENDA\n"
        "  FROM VELNO_CRM.AGENDA_CALLCENTER A\n"
        "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = A.CODIGO_CLIENTE\n"
        "  LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = A.ID_AGENTE_VENDAS\n"
        " WHERE A.DATA_AGENDA >= %1\n"
        "   AND NOT EXISTS (SELECT 1 FROM VELNO_CRM.ATENDIMENTO_CALLCENTER T\n"
        "                    WHERE T.ID_AGENDA_CALLCENTER = A.ID_AGENDA_CALLCENTER)\n"
        "   AND (CAST(:CODIGO_EMPRESA AS numeric) = 0 OR A.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric))\n"
        "   AND (CAST(:CODIGO_REPRESENTANTE AS numeric) = 0\n"
        "        OR EXISTS (SELECT 1 FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR\n"
        "                    WHERE CR.CODIGO_CLIENTE = A.CODIGO_CLIENTE\n"
        "                      AND CR.CODIGO_REPRESENTANTE = CAST(:CODIGO_REPRESENTANTE AS numeric)\n"
        "                      AND CR.DATA_EXCLUSAO IS NULL))\n"
        " ORDER BY DATA_AGENDA_ORDENACAO, A.CODIGO_CLIENTE").arg(db::Dialect::sysdate()));
    // The members are declared as query, provider, dataset, so they are destroyed in reverse
    // order: the dataset goes before the provider, and the provider before the query it wraps.
    m_provider = std::make_unique<db::Provider>(*m_query);
    m_cds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Agentamentos"));
    m_cds->setProvider(m_provider.get());
    // Both parameters start at 0, which means all companies and all representatives.
    m_cds->setParam(QStringLiteral("CODIGO_EMPRESA"), 0);
    m_cds->setParam(QStringLiteral("CODIGO_REPRESENTANTE"), 0);

    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(2, 2, 2, 2);
    grdAgendamentos = new fw::BandedGrid(clientArea());
    grdAgendamentos->setObjectName(QStringLiteral("grdAgendamentos"));
    grdAgendamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAgendamentos->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAgendamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAgendamentos->verticalHeader()->setVisible(false);
    grdAgendamentos->verticalHeader()->setDefaultSectionSize(20);
    grdAgendamentos->setGridStyle(fw::GridStyle::Default2());
    using fw::GridColumn;
    // Band 0 is captioned over date and time; band 1 has an empty caption over the customer
    // columns.
    const std::vector<fw::GridBand> bands{{QStringLiteral("Agendamento")}, {QString()}};
    // DATA_AGENDA_ORDENACAO, ID_AGENDA_CALLCENTER and the agent fields are fetched by the query
    // but get no grid column.
    const std::vector<GridColumn> cols{
        {.fieldName = QStringLiteral("DATA_AGENDA"), .caption = QStringLiteral("Data"), .band = 0, .width = 84},
        {.fieldName = QStringLiteral("HORA_AGENDA"), .caption = QStringLiteral("Hora"), .band = 0, .width = 66},
        {.fieldName = QStringLiteral("CODIGO_CLIENTE"), .caption = QStringLiteral("Cliente"), .band = 1, .width = 58},
        {.fieldName = QStringLiteral("NOME_FANTASIA_CLIENTE"), .caption = QStringLiteral("Nome Fantasia"), .band = 1, .width = 220},
        {.fieldName = QStringLiteral("RAZAO_SOCIAL_CLIENTE"), .caption = QStringLiteral("Razão Social"), .band = 1, .width = 220},
        {.fieldName = QStringLiteral("CGC"), .caption = QStringLiteral("CNPJ"), .band = 1, .width = 130},
        {.fieldName = QStringLiteral("TELEFONE"), .caption = QStringLiteral("Telefone"), .band = 1, .width = 110},
        {.fieldName = QStringLiteral("NOME_CONTATO"), .caption = QStringLiteral("Contato"), .band = 1, .width = 160},
    };
    grdAgendamentos->setColumns(bands, cols);
    grdAgendamentos->setDataSet(m_cds.get());
    grdAgendamentos->setFooterVisible(false);
    // Runs after setColumns, so both name columns already exist; this leaves Razão Social hidden.
    mostraNomeFantasia(true); // until the work list says otherwise
    grdAgendamentos->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(grdAgendamentos);

    setResizable(true);
    setFormShow([this] { FormShow(); });
}

TF_TelemarketingAgendamentos::~TF_TelemarketingAgendamentos() = default;

void TF_TelemarketingAgendamentos::mostraNomeFantasia(bool fantasia)
{
    // The two calls keep exactly one of the two name columns visible.
    grdAgendamentos->setColumnVisible(QStringLiteral("NOME_FANTASIA_CLIENTE"), fantasia);
    grdAgendamentos->setColumnVisible(QStringLiteral("RAZAO_SOCIAL_CLIENTE"), !fantasia);
}

void TF_TelemarketingAgendamentos::FormShow()
{
    // With no work-list window open, the last choice stays in force, which is Nome Fantasia from
    // the constructor.
    if (TF_Telemarketing* f = F_Telemarketing())
        mostraNomeFantasia(f->colunaNomeFantasiaEscolhida());
}

void TF_TelemarketingAgendamentos::done(int result)
{
    // The dataset is closed whatever the result is, before the base class ends the dialog.
    m_cds->close();
    TCF_Single_Form7::done(result);
}
