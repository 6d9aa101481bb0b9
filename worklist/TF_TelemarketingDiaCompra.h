#pragma once
#include "framework/BaseForms.h"

#include <array>
#include <memory>

class QToolButton;
namespace db {
class ClientDataSet;
class Connection;
class Provider;
class Query;
} // namespace db
namespace fw {
class DBCheckBox;
}
namespace worklist {
class DBTimeEdit;
}

// "Dia de Compra do Cliente": the weekdays and times the customer buys.
class TF_TelemarketingDiaCompra : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_TelemarketingDiaCompra(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_TelemarketingDiaCompra() override;

    // Opens the customer's purchase days in edit mode and shows the window;
    // true when the changes were saved.
    bool setarDiaCompra(double codigoCliente);

    db::ClientDataSet* CDS_Cliente() const { return m_cds.get(); }

    // Monday .. Saturday: ckbSegunda .. ckbSabado, edtHorarioSegunda .. edtHorarioSabado.
    std::array<fw::DBCheckBox*, 6> ckbDias{};
    std::array<worklist::DBTimeEdit*, 6> edtHorarios{};
    QToolButton* B_Cancelar;

protected:
    void B_SairClick() override; // captioned "&Gravar"

private:
    void B_CancelarClick();

    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::Provider> m_provider;
    std::unique_ptr<db::ClientDataSet> m_cds;
    bool m_gravado = false;
};
