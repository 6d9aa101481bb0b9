#pragma once
#include "framework/BaseForms.h"
#include "framework/DbControls.h"
#include "sales/SchedulingRules.h"

#include <QComboBox>
#include <QDateTime>
#include <QTimeEdit>
#include <memory>

class QLineEdit;
class QToolButton;
class TvnPesquisa;
namespace db {
class ClientDataSet;
class Connection;
class Provider;
class Query;
} // namespace db

namespace worklist {

// The date checks and the phone texts are shared with the occurrence
// dialog (sales/SchedulingRules.h).
using sales::FalhaAgendamento;
using sales::checaAgendamento;
using sales::mensagemAgendamento;
using sales::textoTelefone;
using sales::tipoTelefone;
// The same phone written two ways: the same digits ("(11) 3222-1001" and
// "(11)3222-1001"); texts without digits compare as text, ignoring case.
bool mesmoTelefone(const QString& a, const QString& b);

// One line of the phone list: the phone as offered and its type's name.
struct TelefoneOferecido {
    QString telefone;
    QString tipo;
};
// The phone list of a schedule: its current phone first (typed as in the
// offered list when it is there), then the offered phones, the current one
// not again.
QList<TelefoneOferecido> listaTelefones(const QString& atual, const QList<TelefoneOferecido>& oferecidos);

// Message when the schedule a row points at no longer exists.
QString mensagemAgendamentoInexistente(double idAgenda);

// The time of day of a date-time field (hours and minutes). Changing it
// keeps the field's date; on a null field the date is `baseDate` (for
// time-only columns, 30/12/1899), or nothing is written when baseDate is null.
class DBTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit DBTimeEdit(QWidget* parent = nullptr);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName, const QDate& baseDate);
    const fw::FieldLink& link() const { return m_link; }

private:
    void refresh();
    void userChanged(const QTime& time);
    fw::FieldLink m_link;
    QDate m_baseDate;
    bool m_loading = false;
};

// An editable drop-down bound to a text field: the list offers values, any
// text may be typed; upper case. The text is written as it changes.
class DBComboEdit : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboEdit(QWidget* parent = nullptr);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName);
    const fw::FieldLink& link() const { return m_link; }
    // After the list was filled: the item equal to the field's value is the
    // current one (none when the field is empty, so the first item is one
    // key away) and the text is the field's. Writes nothing.
    void showFieldValue();

private:
    void refresh();
    void userEdited(const QString& text);
    fw::FieldLink m_link;
    bool m_loading = false;
};

} // namespace worklist

// "Agendamento": creates or changes one call-centre schedule.
class TF_AgendamentoTelemarketing : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_AgendamentoTelemarketing(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_AgendamentoTelemarketing() override;

    // Opens schedule vidAgendaCallcenter (a new one when 0) for the customer
    // and agent given and shows the window modally. The company argument is
    // not used: a new schedule takes the session company. A schedule that no
    // longer exists is reported (warning) and nothing is shown or created.
    void incluirAgendamento(double vidAgendaCallcenter, double vcodigoCliente, double vcodigoEmpresa,
                            const QString& vnomeCliente, double vcodigoRepresentante,
                            const QString& vnomeRepresentante);

    db::ClientDataSet* CDS_Agenda() const { return m_cdsAgenda.get(); }

    fw::DBEdit* edtCodigo;
    fw::DBEdit* edtCliente;
    QLineEdit* edtNomeCliente;
    TvnPesquisa* vnpCliente;
    fw::DBEdit* edtAgente;
    QLineEdit* edtNomeAgente;
    TvnPesquisa* vnpAgente;
    fw::DBEdit* edtTipoOcorrencia;
    QLineEdit* edtDescTipoOcorrencia;
    TvnPesquisa* vnpTipoOcorrencia;
    fw::DBDateEdit* dtpDataAgenda;
    worklist::DBTimeEdit* dtpHoraAgenda;
    worklist::DBComboEdit* cbContato;
    worklist::DBComboEdit* cbTelefone;
    QToolButton* B_Gravar;
    QToolButton* B_Cancelar;

    void B_GravarClick();
    void B_CancelarClick();

public slots:
    void done(int result) override;

private:
    class StateObserver;
    void FormShow();
    void atualizaBotoes();
    bool editando() const;
    void onNewRecord();
    void beforePost();
    void grava();
    void tipoOcorrenciaExit();
    void parametrosAgente();
    void carregaListas();

    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_qAgenda;
    std::unique_ptr<db::Provider> m_provider;
    std::unique_ptr<db::ClientDataSet> m_cdsAgenda;
    std::unique_ptr<StateObserver> m_observer;
    double m_codigoCliente = 0;
    double m_codigoRepresentante = 0;
    QString m_nomeCliente;
    QString m_nomeRepresentante;
    QVariant m_dataAgendaGravada; // DATA_AGENDA as last read from or written to the database
    QVariant m_tipoProposto;      // occurrence type the shown date was proposed for (or loaded with)
    bool m_novoRegistro = false;  // the schedule is not in the database yet
    bool m_fechando = false;
};
