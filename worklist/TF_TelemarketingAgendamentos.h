#pragma once
#include "framework/BaseForms.h"

#include <memory>

namespace db {
class ClientDataSet;
class Connection;
class Provider;
class Query;
} // namespace db
namespace fw {
class BandedGrid;
}

// "Telemarketing Agendamentos Futuros": the open schedules from now on of a
// company (0: every company), optionally only of one representative's
// customers. The caller sets :CODIGO_EMPRESA and :CODIGO_REPRESENTANTE on
// CDS_Agentamentos, opens it and shows the window.
class TF_TelemarketingAgendamentos : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_TelemarketingAgendamentos(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_TelemarketingAgendamentos() override;

    db::ClientDataSet* CDS_Agentamentos() const { return m_cds.get(); }
    fw::BandedGrid* grdAgendamentos;

    // Which name column is shown; set by FormShow from the work list.
    void mostraNomeFantasia(bool fantasia);

public slots:
    void done(int result) override;

private:
    void FormShow();

    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::Provider> m_provider;
    std::unique_ptr<db::ClientDataSet> m_cds;
};
