#pragma once
#include "framework/BaseForms.h"
#include "registration/MarchantRules.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;
namespace db {
class Connection;
class ClientDataSet;
class Provider;
class Query;
} // namespace db
namespace fw {
class DBLookupComboBox;
class DataSetModel;
} // namespace fw

// "Marchant": consults the state registrations of a representative's
// customers before an order is saved. An enabled customer keeps the result
// page as an attachment; a customer whose registration is not enabled is
// blocked. The order header reads consultou() and habilitados() afterwards.
class TF_TelemarketingSintegraMarchant : public TCF_Single_Form7 {
    Q_OBJECT
public:
    // The order the consult is made for.
    struct Pedido {
        qint64 codigoCliente = 0;
        qint64 codigoRepresentante = 0;
        qint64 sequencialPedido = 0;
        int codigoEmpresa = 0;
    };
    // The single registration lookup: -1 not consulted, 0 enabled, 1 not
    // enabled; `owner` is this dialog.
    using ConsultaIE = std::function<int(QWidget* owner, const QString& uf, const QString& inscricao,
                                         QByteArray& html, QString& situacao)>;

    // `conn`: the connection of the call (the module's shared one); it
    // outlives the window.
    explicit TF_TelemarketingSintegraMarchant(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_TelemarketingSintegraMarchant() override;

    void setPedido(const Pedido& pedido) { m_pedido = pedido; }
    const Pedido& pedido() const { return m_pedido; }
    // Replaces the lookup (tests); the default runs a TF_Sintegra owned by
    // this dialog and releases it afterwards.
    void setConsultaIE(ConsultaIE consulta);

    int consultou() const { return m_contagem.consultou(); }
    int habilitados() const { return m_contagem.habilitados(); }

    db::ClientDataSet* CDS_Marchant() const { return m_cdsMarchant.get(); }
    db::ClientDataSet* CDS_Clientes() const { return m_cdsClientes.get(); }

    fw::DBLookupComboBox* DBLookupComboBox1;
    QFrame* pnlLegenda;
    QTableView* grdClientes;
    QLabel* lblSemConsultaOnline;
    QPushButton* B_SelecionaTodos;
    QPushButton* B_DesmarcaTodos;
    QPushButton* B_Consultar;

private:
    void FormShow();
    void abreClientes();
    void B_SelecionaTodosClick();
    void B_DesmarcaTodosClick();
    void B_ConsultarClick();
    void mostraSemConsultaOnline(int quantos);

    QString tipoBloqueio(qint64 codigoCliente);
    void gravaAnexo(qint64 codigoCliente, const QByteArray& html);
    void bloqueia(qint64 codigoCliente, const QString& codigoSituacao);

    Pedido m_pedido;
    db::Connection& m_conn;
    ConsultaIE m_consultaIE;
    registration::ContagemMarchant m_contagem;
    std::unique_ptr<db::Query> Q_Marchant;
    std::unique_ptr<db::Provider> m_provMarchant;
    std::unique_ptr<db::ClientDataSet> m_cdsMarchant;
    std::unique_ptr<db::Query> Q_Clientes;
    std::unique_ptr<db::Provider> m_provClientes;
    std::unique_ptr<db::ClientDataSet> m_cdsClientes;
    std::unique_ptr<db::Query> Q_Bloqueado;
    fw::DataSetModel* m_model = nullptr;
};
