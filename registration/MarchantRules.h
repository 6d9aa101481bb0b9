#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class ClientDataSet;
}

// Rules of the multi-customer registration consult ("Marchant") that need no
// window: which selected rows are looked up, what each outcome does to a row,
// and the counts the order header reads afterwards.
namespace registration {

// Text of the attachment's OBSERVACAO for an order; the customer list finds
// an order's attachment by comparing this text whole.
QString prefixoObservacaoPedido(); // "Consulta Sintegra referente ao Pedido: "
QString observacaoPedido(qint64 sequencialPedido);

// Upper case without ".", "-" and "/" (as the customer list shows it).
QString limpaInscricao(const QString& inscricao);
// States whose registration site has no online lookup the consult can drive.
bool ufSemConsultaOnline(const QString& uf);

// Values of the list's HABILITADO column.
enum Habilitacao : int {
    NaoHabilitado = 0,
    Habilitado = 1,
    ConsultaDispensada = 2, // state without online lookup: counted as consulted
    NaoConsultado = 3,
};

enum class AcaoLinha {
    PulaBloqueado,      // latest block-history row is a block
    SemConsultaOnline,  // GO, DF, RS, PE
    NaoSeAplica,        // natural person or exempt: nothing to confirm
    Consulta,           // run the registration lookup
};
AcaoLinha acaoLinha(const QString& tipoBloqueio, const QString& tipoPessoa, const QString& inscricao,
                    const QString& uf);

// What the consult needs from outside; the window binds them to the
// database and to the lookup dialog, tests to tables.
struct EfeitosConsulta {
    // Latest block-history TIPO of a customer ('B', 'D' or empty).
    std::function<QString(qint64 codigoCliente)> tipoBloqueio;
    // -1 not consulted, 0 enabled, 1 not enabled.
    std::function<int(const QString& uf, const QString& inscricao, QByteArray& html, QString& situacao)> consultaIE;
    // Keeps the result page of an enabled customer (committed).
    std::function<void(qint64 codigoCliente, const QByteArray& html)> gravaAnexo;
    // Blocks a not-enabled customer (committed).
    std::function<void(qint64 codigoCliente, const QString& codigoSituacao)> bloqueia;
};

struct ResultadoConsulta {
    bool interrompida = false; // a lookup came back -1: the rows after it were not consulted
    // Rows whose number fails its check digits: never sent, left not
    // consulted, the walk goes on; what the agent is told, one per row.
    QStringList recusadas;
    int consultados = 0;       // lookups that gave an answer
    int semConsultaOnline = 0;
    int bloqueados = 0;        // skipped because blocked
};

// Walks the rows whose CONSULTAR is 1, from the first. A number is checked
// offline (DigitosInscricao) before its lookup. Each row's database
// write happens before the row is marked, so a row shown as done is done. A
// lookup returning -1 stops the walk; exceptions of the effects propagate
// with the rows before them already done.
ResultadoConsulta consultaSelecionados(db::ClientDataSet& clientes, const EfeitosConsulta& efeitos);

// Sets CONSULTAR of every row to 1 / 0 (posted).
void marcaTodos(db::ClientDataSet& clientes, bool marca);

// consultou: customers whose STATUS is 'OK' (consulted now, earlier for the
// same order, or without online lookup); habilitados: customers found
// enabled. Distinct customers over every list counted since zera(), so a
// second consult or a return to a representative never counts one twice.
class ContagemMarchant {
public:
    void zera();
    void conta(const db::ClientDataSet& clientes);
    int consultou() const { return int(m_consultados.size()); }
    int habilitados() const { return int(m_habilitados.size()); }

private:
    QSet<qint64> m_consultados;
    QSet<qint64> m_habilitados;
};

} // namespace registration
