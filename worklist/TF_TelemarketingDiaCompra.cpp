/*
 * Lets the user tick which weekdays, Monday to Saturday, a customer buys on, each with a time, and
 * saves them to that customer's row in VELNO_FIN.CLIENTE. The constructor builds the query from
 * kDias and binds one check box and one time box per day to the dataset. setarDiaCompra opens the
 * row, puts it in edit mode and shows the window modally. "&Gravar" or "&Cancelar" then closes it,
 * and the flag they set becomes setarDiaCompra's result.
 */
#include "worklist/TF_TelemarketingDiaCompra.h"

#include "framework/Abort.h"
#include "db/ClientDataSet.h"
#include "framework/DbControls.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "worklist/TF_AgendamentoTelemarketing.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace {
// One weekday. `sufixo` builds the dataset column names, and `nome` builds the control object
// names.
struct Dia {
    const char* sufixo; // column suffix
    const char* nome;   // control name suffix
    const char* texto;
};
// The entries run Monday to Saturday, and index k here is also the grid row and the slot k of
// ckbDias and edtHorarios.
const Dia kDias[6] = {{"SEG", "Segunda", "Segunda - Feira"}, {"TER", "Terca", "Terça - Feira"},
                      {"QUA", "Quarta", "Quarta - Feira"},   {"QUI", "Quinta", "Quinta - Feira"},
                      {"SEX", "Sexta", "Sexta - Feira"},     {"SAB", "Sabado", "Sábado"}};
} // namespace

TF_TelemarketingDiaCompra::TF_TelemarketingDiaCompra(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("F_TelemarketingDiaCompra"));
    setWindowTitle(QStringLiteral("Dia de Compra do Cliente"));
    B_Sair->setText(QStringLiteral("&Gravar"));
    fw::setHint(B_Sair, QStringLiteral("Gravar os dias de compra"));
    B_Cancelar = toolBar()->addButton(QStringLiteral("B_Cancelar"), QStringLiteral("&Cancelar"),
                                      QStringLiteral("Cancelar as alterações"));
    connect(B_Cancelar, &QToolButton::clicked, this, fw::guarded([this] { B_CancelarClick(); }));

    // The columns are CODIGO_CLIENTE, then COMPRA_SEG .. COMPRA_SAB, then COMPRA_SEG_HORARIO ..
    // COMPRA_SAB_HORARIO, 13 in all; the boxes below bind to these exact names.
    QStringList cols{QStringLiteral("CODIGO_CLIENTE")};
    for (const Dia& d : kDias)
        cols << QStringLiteral("COMPRA_%1").arg(QLatin1String(d.sufixo));
    for (const Dia& d : kDias)
        cols << QStringLiteral("COMPRA_%1_HORARIO").arg(QLatin1String(d.sufixo));
    m_query = std::make_unique<db::Query>(m_conn,
                                          QStringLiteral("SELECT %1\n  FROM VELNO_FIN.CLIENTE\n WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE")
                                              .arg(cols.join(QStringLiteral(", "))));
    m_provider = std::make_unique<db::Provider>(*m_query);
    // Saved changes are written back to the same table the row is read from.
    m_provider->setUpdateTable(QStringLiteral("VELNO_FIN.CLIENTE"));
    m_cds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Cliente"));
    m_cds->setProvider(m_provider.get());
    // This runs after every open, so each reopen in setarDiaCompra sets CODIGO_CLIENTE's key flag
    // again.
    m_cds->events.afterOpen = [](db::ClientDataSet& ds) { SetFlagKey(ds, QStringLiteral("CODIGO_CLIENTE")); };

    auto* g = new QGridLayout(clientArea());
    g->setContentsMargins(12, 10, 12, 12);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(6);
    for (int k = 0; k < 6; ++k) {
        const Dia& d = kDias[k];
        auto* ck = new fw::DBCheckBox(clientArea());
        ck->setObjectName(QStringLiteral("ckb%1").arg(QLatin1String(d.nome)));
        ck->setText(QString::fromUtf8(d.texto));
        // A ticked box stores "1" in the COMPRA_xxx column and an unticked one stores "0".
        ck->setValues(QStringLiteral("1"), QStringLiteral("0"));
        ck->setDataField(m_cds.get(), QStringLiteral("COMPRA_%1").arg(QLatin1String(d.sufixo)));
        auto* lbl = new QLabel(QStringLiteral("Horário"), clientArea());
        lbl->setObjectName(QStringLiteral("lblHorario%1").arg(QLatin1String(d.nome)));
        auto* hr = new worklist::DBTimeEdit(clientArea());
        hr->setObjectName(QStringLiteral("edtHorario%1").arg(QLatin1String(d.nome)));
        hr->setDataField(m_cds.get(), QStringLiteral("COMPRA_%1_HORARIO").arg(QLatin1String(d.sufixo)), QDate(1899, 12, 30));
        hr->setFixedWidth(70);
        lbl->setBuddy(hr);
        g->addWidget(ck, k, 0);
        g->addWidget(lbl, k, 1);
        g->addWidget(hr, k, 2);
        ckbDias[std::size_t(k)] = ck;
        edtHorarios[std::size_t(k)] = hr;
    }
    // The empty fourth column takes all the spare width, so the three controls of each row stay
    // packed to the left.
    g->setColumnStretch(3, 1);
}

TF_TelemarketingDiaCompra::~TF_TelemarketingDiaCompra() = default;

bool TF_TelemarketingDiaCompra::setarDiaCompra(double codigoCliente)
{
    m_gravado = false;
    // The dataset is closed before the parameter changes so that open() queries again for the new
    // customer.
    m_cds->close();
    m_cds->setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    m_cds->open();
    // An unknown customer throws before the window shows, and m_gravado stays false.
    if (m_cds->isEmpty())
        throw db::DbError(QStringLiteral("Cliente %1 não encontrado.").arg(codigoCliente, 0, 'f', 0));
    m_cds->edit();
    // This blocks until B_SairClick or B_CancelarClick closes the window, and those set m_gravado.
    showModal();
    // Closing here drops the edited row, so the next call starts from a fresh read.
    m_cds->close();
    return m_gravado;
}

void TF_TelemarketingDiaCompra::B_SairClick()
{
    if (m_cds->isActive()) {
        // post() runs only while the row is still in Edit, and applyUpdates then sends the pending
        // change.
        if (m_cds->state() == db::DataSetState::Edit)
            m_cds->post();
        m_cds->applyUpdates(0); // a failure is shown and the window stays open
        m_gravado = true;
    }
    accept();
}

void TF_TelemarketingDiaCompra::B_CancelarClick()
{
    if (m_cds->isActive()) {
        if (m_cds->state() == db::DataSetState::Edit)
            m_cds->cancel();
        // This discards changes already posted but not applied, as well as the edit in progress.
        m_cds->cancelUpdates();
    }
    m_gravado = false;
    reject();
}
