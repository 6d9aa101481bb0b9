/*
 * Lists a representative's customers whose TIPO_PESSOA is J and whose registration is not ISENTO,
 * lets the agent tick rows, and consults each ticked registration on its state's site. FormShow
 * loads the representative selector for the order in m_pedido, then abreClientes loads the
 * customer grid for the chosen representative; changing the selector reruns abreClientes.
 * B_ConsultarClick hands the customer dataset and four callbacks (latest block type, lookup,
 * attachment, block) to registration::consultaSelecionados, then counts the rows into m_contagem.
 * All queries and writes use m_conn, and the lookup defaults to a TF_Sintegra per consultation
 * unless setConsultaIE replaces it.
 */
#include "registration/TF_TelemarketingSintegraMarchant.h"

#include "framework/Abort.h"
#include "db/ClientDataSet.h"
#include "framework/DataSetModel.h"
#include "framework/DbControls.h"
#include "db/Dialect.h"
#include "framework/Dialogs.h"
#include "db/GlobalLibrary.h"
#include "framework/GridStyles.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "registration/TF_Sintegra.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Row text colours, shared with the legend labels so each legend entry matches its rows; kRoxo
// also colours the note about states without an online consult.
const QColor kAzul(Qt::blue);
const QColor kVermelho(Qt::red);
const QColor kVerde(0x00, 0x80, 0x00);
const QColor kRoxo(0x80, 0x00, 0x80);
const QColor kMarinho(0x00, 0x00, 0x80);

// The customer list: the selection column CONSULTAR is a check box the
// agent ticks; every other cell is read-only.
class ClientesModel : public fw::DataSetModel {
public:
    using fw::DataSetModel::DataSetModel;

    // Matches the column by field name, ignoring case, so only CONSULTAR is a check box; a column
    // with no field gives false.
    bool isCheck(const QModelIndex& index) const
    {
        const db::Field* f = fieldAt(index.column());
        return f && f->name().compare(QLatin1String("CONSULTAR"), Qt::CaseInsensitive) == 0;
    }
    // For CONSULTAR, a stored 1 shows checked and any other value unchecked; display and edit
    // return nothing so the raw 0/1 is not drawn beside the box.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && isCheck(index)) {
            if (role == Qt::CheckStateRole)
                return dataSet()->value(index.row(), fieldAt(index.column())->index()).toInt() == 1 ? Qt::Checked
                                                                                                     : Qt::Unchecked;
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return {};
        }
        return fw::DataSetModel::data(index, role);
    }
    // Only CONSULTAR gains the checkable flag; with the view's edit triggers off, ticking is the
    // only way the agent changes a cell.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = fw::DataSetModel::flags(index);
        if (index.isValid() && isCheck(index))
            fl |= Qt::ItemIsUserCheckable;
        return fl;
    }
    // Only check-state changes on CONSULTAR are accepted. The change goes through the dataset
    // (move to the clicked row, edit, set, post), and fw::guardEvent's result becomes setData's
    // result.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || !isCheck(index))
            return false;
        return fw::guardEvent([&] {
            db::ClientDataSet* ds = dataSet();
            ds->moveTo(index.row());
            ds->edit();
            // Qt::Checked is 2, so a partial check (1) or an unchecked box (0) stores 0.
            ds->fieldByName(QStringLiteral("CONSULTAR")).setValue(value.toInt() == Qt::Checked ? 1 : 0);
            ds->post();
        });
    }
};

// Builds a bold legend label in the given colour, with the object name given, so the panel can be
// enabled or disabled as a whole.
QLabel* legenda(QWidget* parent, const char* nome, const QString& texto, const QColor& cor)
{
    auto* l = new QLabel(texto, parent);
    l->setObjectName(QLatin1String(nome));
    // Greyed while the legend is disabled (before a consult).
    l->setStyleSheet(QStringLiteral("QLabel:enabled { color: %1; font-weight: bold; } QLabel:disabled { color: #a0a0a0; font-weight: bold; }")
                         .arg(cor.name()));
    return l;
}

} // namespace

// Creates the three queries and their datasets before the widgets, because the selector's list
// source and the grid model are set from those datasets; ends by installing the default lookup and
// the show hook.
TF_TelemarketingSintegraMarchant::TF_TelemarketingSintegraMarchant(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("F_TelemarketingSintegraMarchant"));
    setWindowTitle(QStringLiteral("Marchant"));

    // The representatives of the order customer's own entity, then the
    // order's representative.
    Q_Marchant = std::make_unique<db::Query>(conn, QStringLiteral(
        "SELECT R.CODIGO_REPRESENTANTE, CAST(SUBSTR(R.RAZAO_SOCIAL, 1, 40) AS varchar(40)) AS RAZAO_SOCIAL, 0 AS ORDEM\n"
        "  FROM VELNO_FIN.REPRESENTANTE R\n"
        "  JOIN VELNO_FIN.CLIENTE C ON C.ID_ENTIDADE = R.ID_ENTIDADE\n"
        " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
        "UNION ALL\n"
        "SELECT R.CODIGO_REPRESENTANTE, CAST(SUBSTR(R.RAZAO_SOCIAL, 1, 40) AS varchar(40)), 1\n"
        "  FROM VELNO_FIN.REPRESENTANTE R\n"
        " WHERE R.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE\n"
        "   AND NOT EXISTS (SELECT 1 FROM VELNO_FIN.CLIENTE C\n"
        "                    WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE AND C.ID_ENTIDADE = R.ID_ENTIDADE)\n"
        " ORDER BY 3, 1"));
    // ORDER BY 3, 1 puts the ORDEM 0 rows (the customer entity's representatives) first, by code.
    // NOT EXISTS drops the order's own representative from the second part when it already belongs
    // to that entity, so it never appears twice.
    m_provMarchant = std::make_unique<db::Provider>(*Q_Marchant);
    m_cdsMarchant = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Marchant"));
    m_cdsMarchant->setProvider(m_provMarchant.get());

    // STATUS: the order's attachment, found by its whole observation text.
    Q_Clientes = std::make_unique<db::Query>(conn, QStringLiteral(
        "SELECT C.CODIGO_CLIENTE,\n"
        "       CAST(REPLACE(REPLACE(REPLACE(UPPER(C.INSCRICAO_ESTADUAL), '.', ''), '-', ''), '/', '') AS varchar(20)) AS INSCRICAO_ESTADUAL,\n"
        "       CAST(CONCAT(C.CODIGO_CLIENTE, ' - ', C.NOME_FANTAZIA) AS varchar(80)) AS CLIENTE,\n"
        "       C.UF, C.TIPO_PESSOA, S.CODIGO_SITUACAO,\n"
        "       0 AS CONSULTAR,\n"
        "       CAST(CASE WHEN EXISTS (SELECT 1 FROM VELNO_FIN.ANEXO_CLIENTE A\n"
        "                               WHERE A.CODIGO_CLIENTE = C.CODIGO_CLIENTE\n"
        "                                 AND TRIM(A.OBSERVACAO) = :OBSERVACAO_PEDIDO)\n"
        "                 THEN 'OK' ELSE '' END AS varchar(2)) AS STATUS,\n"
        "       3 AS HABILITADO,\n"
        "       CASE WHEN (SELECT H.TIPO FROM VELNO_FIN.HISTORICO_BLOQUEIO_CLIENTE H\n"
        "                   WHERE H.CODIGO_CLIENTE = C.CODIGO_CLIENTE\n"
        "                   ORDER BY H.DATA DESC, H.ID_HISTORICO_BLOQUEIO DESC\n"
        "                   FETCH FIRST 1 ROW ONLY) = 'B' THEN 1 ELSE 0 END AS BLOQUEADO\n"
        "  FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR\n"
        "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = CR.CODIGO_CLIENTE\n"
        "  JOIN VELNO_FIN.SITUACAO_CLIENTE S ON S.SEQUENCIAL_SITUACAO_CLIENTE = C.SEQUENCIAL_SITUACAO_CLIENTE\n"
        " WHERE CR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE\n"
        "   AND CR.DATA_EXCLUSAO IS NULL\n"
        "   AND C.TIPO_PESSOA = 'J'\n"
        "   AND REPLACE(REPLACE(REPLACE(UPPER(C.INSCRICAO_ESTADUAL), '.', ''), '-', ''), '/', '') <> 'ISENTO'\n"
        " ORDER BY BLOQUEADO, C.CODIGO_CLIENTE"));
    // The registration is uppercased and stripped of '.', '-' and '/', e.g. "110.042.490-114"
    // becomes "110042490114", and the ISENTO filter runs on the same stripped text. CONSULTAR
    // starts at 0 and HABILITADO at 3 for the consult to fill in. BLOQUEADO is 1 when the
    // customer's latest history row has type B, and sorting on it lists unblocked customers first.
    m_provClientes = std::make_unique<db::Provider>(*Q_Clientes);
    m_cdsClientes = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Clientes"));
    m_cdsClientes->setProvider(m_provClientes.get());

    // The same latest-history lookup as BLOQUEADO, run alone for one customer by tipoBloqueio;
    // rows with the same DATA are ordered by the history id, newest first.
    Q_Bloqueado = std::make_unique<db::Query>(conn, QStringLiteral(
        "SELECT H.TIPO FROM VELNO_FIN.HISTORICO_BLOQUEIO_CLIENTE H\n"
        " WHERE H.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
        " ORDER BY H.DATA DESC, H.ID_HISTORICO_BLOQUEIO DESC\n"
        " FETCH FIRST 1 ROW ONLY"));

    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(6);

    auto* linhaMarchant = new QHBoxLayout;
    auto* lblMarchant = new QLabel(QStringLiteral("Marchant"), clientArea());
    lblMarchant->setObjectName(QStringLiteral("lblMarchant"));
    DBLookupComboBox1 = new fw::DBLookupComboBox(clientArea());
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setListSource(m_cdsMarchant.get(), QStringLiteral("CODIGO_REPRESENTANTE"),
                                     QStringLiteral("RAZAO_SOCIAL"));
    DBLookupComboBox1->setMinimumWidth(340);
    lblMarchant->setBuddy(DBLookupComboBox1);
    linhaMarchant->addWidget(lblMarchant);
    linhaMarchant->addWidget(DBLookupComboBox1);
    linhaMarchant->addStretch();
    lay->addLayout(linhaMarchant);

    // Disabled, and so greyed, until a consult is run; abreClientes and FormShow disable it again.
    pnlLegenda = new QFrame(clientArea());
    pnlLegenda->setObjectName(QStringLiteral("pnlLegenda"));
    pnlLegenda->setFrameShape(QFrame::StyledPanel);
    auto* leg = new QHBoxLayout(pnlLegenda);
    leg->setContentsMargins(8, 4, 8, 4);
    leg->setSpacing(16);
    leg->addWidget(legenda(pnlLegenda, "lblLegenda", QStringLiteral("Legenda:"), kMarinho));
    leg->addWidget(legenda(pnlLegenda, "lblHabilitado", QStringLiteral("Habilitado"), kAzul));
    leg->addWidget(legenda(pnlLegenda, "lblNaoHabilitado", QStringLiteral("Não Habilitado"), kVermelho));
    leg->addWidget(legenda(pnlLegenda, "lblBloqueados", QStringLiteral("Bloqueados"), kVerde));
    leg->addWidget(legenda(pnlLegenda, "lblSemConsulta", QStringLiteral("Sem Consulta On-line"), kRoxo));
    leg->addStretch();
    lay->addWidget(pnlLegenda);

    grdClientes = new QTableView(clientArea());
    grdClientes->setObjectName(QStringLiteral("grdClientes"));
    m_model = new ClientesModel(grdClientes);
    m_model->setColumns({QStringLiteral("CLIENTE"), QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("UF"),
                         QStringLiteral("CONSULTAR"), QStringLiteral("STATUS")},
                        {QStringLiteral("Cliente"), QStringLiteral("Inscrição"), QStringLiteral("UF"),
                         QStringLiteral("Consultar"), QStringLiteral("Status")});
    m_model->setDataSet(m_cdsClientes.get());
    // Priority is blocked, then enabled, then not enabled, then consult waived. A HABILITADO value
    // matching none of the three constants keeps the default colour.
    m_model->setCellColors([this](int row, int) {
        fw::CellColors c;
        const db::ClientDataSet& ds = *m_cdsClientes;
        const bool bloqueado = ds.value(row, ds.fieldIndex(QStringLiteral("BLOQUEADO"))).toInt() == 1;
        const int habilitado = ds.value(row, ds.fieldIndex(QStringLiteral("HABILITADO"))).toInt();
        if (bloqueado)
            c.text = kVerde;
        else if (habilitado == registration::Habilitado)
            c.text = kAzul;
        else if (habilitado == registration::NaoHabilitado)
            c.text = kVermelho;
        else if (habilitado == registration::ConsultaDispensada)
            c.text = kRoxo;
        return c;
    });
    grdClientes->setModel(m_model);
    m_model->linkSelection(grdClientes->selectionModel());
    fw::applyGridStyle(grdClientes, fw::GridStyle::Default());
    grdClientes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdClientes->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editor ever opens; CONSULTAR changes only through the check box (see
    // ClientesModel::setData).
    grdClientes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdClientes->verticalHeader()->setVisible(false);
    grdClientes->verticalHeader()->setDefaultSectionSize(20);
    grdClientes->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Widths follow the order of the columns passed to setColumns; the last column, STATUS, then
    // stretches to fill the rest.
    const int larguras[] = {300, 130, 36, 80, 60};
    for (int i = 0; i < 5; ++i)
        grdClientes->setColumnWidth(i, larguras[i]);
    grdClientes->horizontalHeader()->setStretchLastSection(true);
    grdClientes->setMinimumSize(660, 344);
    lay->addWidget(grdClientes, 1);

    // Hidden until a consult counts customers whose state has no online lookup;
    // mostraSemConsultaOnline fills and shows it.
    lblSemConsultaOnline = new QLabel(clientArea());
    lblSemConsultaOnline->setObjectName(QStringLiteral("lblSemConsultaOnline"));
    lblSemConsultaOnline->setWordWrap(true);
    lblSemConsultaOnline->setStyleSheet(QStringLiteral("color: %1;").arg(kRoxo.name()));
    lblSemConsultaOnline->hide();
    lay->addWidget(lblSemConsultaOnline);

    auto* botoes = new QHBoxLayout;
    B_SelecionaTodos = new QPushButton(QStringLiteral("Seleciona &Todos"), clientArea());
    B_SelecionaTodos->setObjectName(QStringLiteral("B_SelecionaTodos"));
    B_DesmarcaTodos = new QPushButton(QStringLiteral("&Desmarca Todos"), clientArea());
    B_DesmarcaTodos->setObjectName(QStringLiteral("B_DesmarcaTodos"));
    B_Consultar = new QPushButton(QStringLiteral("&Consultar"), clientArea());
    B_Consultar->setObjectName(QStringLiteral("B_Consultar"));
    // With auto-default off, pressing Enter in the dialog does not click whichever button last had
    // focus, so Consultar never starts by accident.
    for (QPushButton* b : {B_SelecionaTodos, B_DesmarcaTodos, B_Consultar}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    botoes->addWidget(B_SelecionaTodos);
    botoes->addWidget(B_DesmarcaTodos);
    botoes->addStretch();
    botoes->addWidget(B_Consultar);
    lay->addLayout(botoes);

    connect(B_SelecionaTodos, &QPushButton::clicked, this, fw::guarded([this] { B_SelecionaTodosClick(); }));
    connect(B_DesmarcaTodos, &QPushButton::clicked, this, fw::guarded([this] { B_DesmarcaTodosClick(); }));
    connect(B_Consultar, &QPushButton::clicked, this, fw::guarded([this] { B_ConsultarClick(); }));
    // Reloads the customers whenever the selected representative changes. FormShow blocks this
    // signal while it refills the list, then calls abreClientes itself once.
    connect(DBLookupComboBox1, &fw::DBLookupComboBox::keyChanged, this, fw::guarded([this] { abreClientes(); }));

    // An empty function installs the default lookup.
    setConsultaIE({});
    setFormShow([this] { FormShow(); });
}

TF_TelemarketingSintegraMarchant::~TF_TelemarketingSintegraMarchant()
{
    // The selector reloads when its list goes away: no reload of a customer
    // list that is going away too.
    disconnect(DBLookupComboBox1, nullptr, this, nullptr);
}

// A non-empty function replaces the lookup. The default builds a TF_Sintegra on the stack for each
// call, parented to `owner` and using this dialog's connection, and it is destroyed when
// ConsultarIE returns.
void TF_TelemarketingSintegraMarchant::setConsultaIE(ConsultaIE consulta)
{
    if (consulta) {
        m_consultaIE = std::move(consulta);
        return;
    }
    m_consultaIE = [this](QWidget* owner, const QString& uf, const QString& ie, QByteArray& html, QString& situacao) {
        TF_Sintegra sintegra(owner, &m_conn); // one lookup dialog per consultation
        return sintegra.ConsultarIE(uf, ie, html, situacao);
    };
}

// Runs on each show. It resets the counts and the legend, reopens the representative list with the
// order's customer and representative, and selects its first row (an entity representative when
// there is one), or nothing when the list is empty. It then loads the customers once.
void TF_TelemarketingSintegraMarchant::FormShow()
{
    m_contagem.zera();
    pnlLegenda->setEnabled(false);
    mostraSemConsultaOnline(0);
    m_cdsClientes->close();
    m_cdsMarchant->close();
    m_cdsMarchant->setParam(QStringLiteral("CODIGO_CLIENTE"), m_pedido.codigoCliente);
    m_cdsMarchant->setParam(QStringLiteral("CODIGO_REPRESENTANTE"), m_pedido.codigoRepresentante);
    m_cdsMarchant->open();
    {
        const QSignalBlocker bloqueio(DBLookupComboBox1);
        DBLookupComboBox1->reloadList();
        DBLookupComboBox1->setCurrentIndex(m_cdsMarchant->isEmpty() ? -1 : 0);
    }
    abreClientes();
}

// With no representative selected the parameter is null, so `CR.CODIGO_REPRESENTANTE = NULL`
// matches no row and Consultar is disabled. STATUS shows OK when the customer already has an
// attachment whose trimmed observation equals this order's text.
void TF_TelemarketingSintegraMarchant::abreClientes()
{
    const QVariant representante = DBLookupComboBox1->keyValue();
    m_cdsClientes->close();
    m_cdsClientes->setParam(QStringLiteral("OBSERVACAO_PEDIDO"), registration::observacaoPedido(m_pedido.sequencialPedido));
    m_cdsClientes->setParam(QStringLiteral("CODIGO_REPRESENTANTE"),
                            representante.isValid() ? representante.toLongLong() : QVariant());
    m_cdsClientes->open();
    B_Consultar->setEnabled(!m_cdsClientes->isEmpty());
    pnlLegenda->setEnabled(false);
    mostraSemConsultaOnline(0);
}

// Does nothing before the customer list is open.
void TF_TelemarketingSintegraMarchant::B_SelecionaTodosClick()
{
    if (m_cdsClientes->isActive())
        registration::marcaTodos(*m_cdsClientes, true);
}

// Does nothing before the customer list is open.
void TF_TelemarketingSintegraMarchant::B_DesmarcaTodosClick()
{
    if (m_cdsClientes->isActive())
        registration::marcaTodos(*m_cdsClientes, false);
}

// Does nothing before the customer list is open. It enables the legend, then binds the four
// effects to this dialog, so the lookup receives this dialog as its owner.
void TF_TelemarketingSintegraMarchant::B_ConsultarClick()
{
    if (!m_cdsClientes->isActive())
        return;
    pnlLegenda->setEnabled(true);
    registration::EfeitosConsulta ef;
    ef.tipoBloqueio = [this](qint64 c) { return tipoBloqueio(c); };
    ef.consultaIE = [this](const QString& uf, const QString& ie, QByteArray& html, QString& situacao) {
        return m_consultaIE(this, uf, ie, html, situacao);
    };
    ef.gravaAnexo = [this](qint64 c, const QByteArray& html) { gravaAnexo(c, html); };
    ef.bloqueia = [this](qint64 c, const QString& s) { bloqueia(c, s); };

    // `r` is declared before the guard, which keeps a reference to it, so the guard's destructor
    // reads the value assigned below. If consultaSelecionados throws, the destructor still runs,
    // with `r` still default-constructed.
    registration::ResultadoConsulta r;
    // Whatever ends the walk, the rows already done are counted.
    struct AoFinal {
        TF_TelemarketingSintegraMarchant* f;
        const registration::ResultadoConsulta& r;
        // Runs when the function leaves, after both warnings have been dismissed. It counts the
        // consulted and enabled rows for consultou() and habilitados(), shows the
        // no-online-consult note, and returns the grid to its first row.
        ~AoFinal()
        {
            f->m_contagem.conta(*f->m_cdsClientes);
            f->mostraSemConsultaOnline(r.semConsultaOnline);
            f->m_cdsClientes->first();
        }
    } aoFinal{this, r};
    r = registration::consultaSelecionados(*m_cdsClientes, ef);
    // Each refusal message from the walk goes on its own line of a single warning.
    if (!r.recusadas.isEmpty())
        fw::Dialogs::warning(QString(), r.recusadas.join(u'\n'));
    if (r.interrompida)
        fw::Dialogs::warning(QString(), QStringLiteral("Não foi possível consultar!"));
}

// Zero or a negative count clears and hides the note. Otherwise it picks the singular or plural
// sentence, e.g. 3 gives "3 clientes de GO, DF, RS ou PE não têm consulta on-line: contados como
// consultados."
void TF_TelemarketingSintegraMarchant::mostraSemConsultaOnline(int quantos)
{
    if (quantos <= 0) {
        lblSemConsultaOnline->clear();
        lblSemConsultaOnline->hide();
        return;
    }
    lblSemConsultaOnline->setText(
        quantos == 1 ? QStringLiteral("1 cliente de GO, DF, RS ou PE não tem consulta on-line: contado como consultado.")
                     : QStringLiteral("%1 clientes de GO, DF, RS ou PE não têm consulta on-line: contados como consultados.")
                           .arg(quantos));
    lblSemConsultaOnline->show();
}

// Closes the query before setting the parameter so it reopens with the new customer. A null
// result, such as a customer with no history, gives an empty string; otherwise the type comes back
// trimmed, e.g. "B".
QString TF_TelemarketingSintegraMarchant::tipoBloqueio(qint64 codigoCliente)
{
    Q_Bloqueado->close();
    Q_Bloqueado->setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    Q_Bloqueado->open();
    const QVariant tipo = Q_Bloqueado->scalar();
    Q_Bloqueado->close();
    return tipo.isNull() ? QString() : tipo.toString().trimmed();
}

// Stores the result page in its own committed transaction. The id comes from the sequence, while
// the date and user are SQL fragments from db::Dialect spliced into the text. OBSERVACAO is the
// same order text that the STATUS subquery compares, so a reload of the list shows OK for this
// customer. SITUACAO_SINTEGRA is always written as HABILITADO.
void TF_TelemarketingSintegraMarchant::gravaAnexo(qint64 codigoCliente, const QByteArray& html)
{
    db::Connection& conn = m_conn;
    db::Transaction t(conn);
    db::Query q(conn, QStringLiteral(
        "INSERT INTO VELNO_FIN.ANEXO_CLIENTE\n"
        "       (ID_ANEXO, CODIGO_CLIENTE, ANEXO, NOME_ANEXO, DATA, USUARIO, OBSERVACAO, SITUACAO_SINTEGRA)\n"
        "VALUES (nextval('velno_fin.sq_anexo_cliente'), :CODIGO_CLIENTE, :ANEXO, :NOME_ANEXO, %1, TRIM(%2),\n"
        "        :OBSERVACAO, :SITUACAO_SINTEGRA)")
                         .arg(db::Dialect::sysdate(), db::Dialect::currentUser()));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.setParam(QStringLiteral("ANEXO"), html);
    q.setParam(QStringLiteral("NOME_ANEXO"), QStringLiteral("result.html"));
    q.setParam(QStringLiteral("OBSERVACAO"), registration::observacaoPedido(m_pedido.sequencialPedido));
    q.setParam(QStringLiteral("SITUACAO_SINTEGRA"), QStringLiteral("HABILITADO"));
    q.exec();
    t.commit();
}

// Turns the customer's current situation code into its SEQUENCIAL_SITUACAO_CLIENTE; a null or
// empty result is passed as null. It then calls the manual block procedure with type B, a fixed
// reason, reason type 1 and the order's company, committing in its own transaction.
void TF_TelemarketingSintegraMarchant::bloqueia(qint64 codigoCliente, const QString& codigoSituacao)
{
    db::Connection& conn = m_conn;
    const QVariant anterior = db::BuscaValor(conn, QStringLiteral("velno_fin.situacao_cliente"),
                                             QStringLiteral("SEQUENCIAL_SITUACAO_CLIENTE"),
                                             QStringLiteral("CODIGO_SITUACAO"), QString(), codigoSituacao);
    db::Transaction t(conn);
    db::Query q(conn, QStringLiteral(
        "CALL pkg_cliente.bloqueio_desbloqueio_manual(:codigo_cliente, :motivo, :tipo_motivo, :tipo,\n"
        "                                             :sequencial_situacao_anterior, :codigo_empresa)"));
    q.setParam(QStringLiteral("codigo_cliente"), codigoCliente);
    q.setParam(QStringLiteral("motivo"), QStringLiteral("CLIENTE NAO HABILITADO NO SITE DO SINTEGRA"));
    q.setParam(QStringLiteral("tipo_motivo"), 1);
    q.setParam(QStringLiteral("tipo"), QStringLiteral("B"));
    q.setParam(QStringLiteral("sequencial_situacao_anterior"),
               anterior.isNull() || anterior.toString().isEmpty() ? QVariant() : QVariant(anterior.toLongLong()));
    q.setParam(QStringLiteral("codigo_empresa"), m_pedido.codigoEmpresa);
    q.exec();
    t.commit();
}
