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

// "Histórico Transação Pagamento": the card-transaction history of one order
// (links created, payment queries, cancellations), oldest first. The caller
// sets the order with SetSequencialPedido and shows the window modally.
class TF_HistoricoTransacaoPagamentoCRM : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_HistoricoTransacaoPagamentoCRM(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_HistoricoTransacaoPagamentoCRM() override;

    void SetSequencialPedido(double ASequencialPedido) { VSequencialPedido = ASequencialPedido; }
    double sequencialPedido() const { return VSequencialPedido; }

    db::ClientDataSet* CDS_Historico() const { return m_cds.get(); }
    fw::BandedGrid* grdHistorico;

public slots:
    void done(int result) override;

private:
    void FormShow();

    double VSequencialPedido = 0;
    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::Provider> m_provider;
    std::unique_ptr<db::ClientDataSet> m_cds;
};
