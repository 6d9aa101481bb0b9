/*
 * Implements the registration consult's rules without any window. consultaSelecionados walks the
 * dataset's rows in order and asks acaoLinha what each selected row needs. For rows that need a
 * lookup, it checks the digits offline before calling the injected consultaIE. Each outcome's
 * external effect (gravaAnexo or bloqueia) runs before gravaLinha writes the row's HABILITADO and
 * STATUS. ContagemMarchant keeps customer codes in two sets until zera clears them, so calling
 * conta on several lists counts each customer once.
 */
#include "registration/MarchantRules.h"

#include "registration/DigitosInscricao.h"

#include "db/ClientDataSet.h"

namespace registration {

namespace {
const QString kConsultar = QStringLiteral("CONSULTAR");
const QString kStatus = QStringLiteral("STATUS");
const QString kHabilitado = QStringLiteral("HABILITADO");
const QString kBloqueado = QStringLiteral("BLOQUEADO");
const QString kOk = QStringLiteral("OK");

// Puts the current row in edit, sets every listed column and posts once, so all values of one
// outcome go in together. The caller must have positioned the row first with moveTo.
void gravaLinha(db::ClientDataSet& ds, std::initializer_list<std::pair<const QString&, QVariant>> valores)
{
    ds.edit();
    for (const auto& [campo, valor] : valores)
        ds.fieldByName(campo).setValue(valor);
    ds.post();
}
} // namespace

QString prefixoObservacaoPedido()
{
    return QStringLiteral("Consulta Sintegra referente ao Pedido: ");
}

// For example, order 42 gives the prefix followed by "42". The customer list compares this whole
// text, so the prefix and this format must stay in step.
QString observacaoPedido(qint64 sequencialPedido)
{
    return prefixoObservacaoPedido() + QString::number(sequencialPedido);
}

// Blanks are not removed here, so callers trim first. For example, " 12.345-6/a " trimmed becomes
// "123456A".
QString limpaInscricao(const QString& inscricao)
{
    QString s = inscricao.toUpper();
    s.remove(QLatin1Char('.'));
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char('/'));
    return s;
}

bool ufSemConsultaOnline(const QString& uf)
{
    static const QSet<QString> ufs{QStringLiteral("GO"), QStringLiteral("DF"), QStringLiteral("RS"), QStringLiteral("PE")};
    // Trims and upper-cases first, so " rs" counts as RS.
    return ufs.contains(uf.trimmed().toUpper());
}

// The order of the tests decides the case. A block wins over everything, so a blocked natural
// person is PulaBloqueado. Exemption is tested before the state, so an exempt customer in GO is
// NaoSeAplica, not SemConsultaOnline.
AcaoLinha acaoLinha(const QString& tipoBloqueio, const QString& tipoPessoa, const QString& inscricao,
                    const QString& uf)
{
    if (tipoBloqueio == QLatin1String("B"))
        return AcaoLinha::PulaBloqueado;
    const QString ie = limpaInscricao(inscricao.trimmed());
    // Only legal persons ("J") with a non-empty number that is not ISENTO go on. Because of
    // upper-casing, "isento" and "Isento" count as exempt too.
    if (tipoPessoa != QLatin1String("J") || ie.isEmpty() || ie == QLatin1String("ISENTO"))
        return AcaoLinha::NaoSeAplica;
    if (ufSemConsultaOnline(uf))
        return AcaoLinha::SemConsultaOnline;
    return AcaoLinha::Consulta;
}

ResultadoConsulta consultaSelecionados(db::ClientDataSet& ds, const EfeitosConsulta& ef)
{
    ResultadoConsulta r;
    ds.checkBrowseMode();
    for (int row = 0; row < ds.recordCount(); ++row) {
        ds.moveTo(row);
        // Rows not marked 1 are neither written nor counted.
        if (ds.fieldByName(kConsultar).asInteger() != 1)
            continue;
        const qint64 cliente = ds.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asInteger();
        const QString uf = ds.fieldByName(QStringLiteral("UF")).asString();
        const QString ie = ds.fieldByName(QStringLiteral("INSCRICAO_ESTADUAL")).asString();
        switch (acaoLinha(ef.tipoBloqueio(cliente), ds.fieldByName(QStringLiteral("TIPO_PESSOA")).asString(), ie, uf)) {
        case AcaoLinha::PulaBloqueado:
            // Only BLOQUEADO is written, and STATUS keeps whatever it had before.
            gravaLinha(ds, {{kBloqueado, 1}});
            ++r.bloqueados;
            break;
        case AcaoLinha::NaoSeAplica:
            break;
        case AcaoLinha::SemConsultaOnline:
            // STATUS OK with HABILITADO 2 makes ContagemMarchant count the customer as consulted
            // but not as enabled.
            gravaLinha(ds, {{kHabilitado, int(ConsultaDispensada)}, {kStatus, kOk}});
            ++r.semConsultaOnline;
            break;
        case AcaoLinha::Consulta: {
            const DigitosInscricao::Conferencia conferencia = DigitosInscricao::confere(uf, ie);
            // A refused number writes nothing to the row and is not counted in consultados. The
            // walk then moves on to the next row.
            if (conferencia.recusada()) {
                r.recusadas << QStringLiteral("Cliente %1: %2").arg(cliente).arg(DigitosInscricao::mensagem(uf, ie, conferencia));
                break;
            }
            QByteArray html;
            QString situacao;
            const int resultado = ef.consultaIE(uf, ie, html, situacao);
            // On 0, the result page is stored before the row is marked enabled. On 1, the customer
            // is blocked with the row's own CODIGO_SITUACAO before the row is marked not enabled.
            if (resultado == 0) {
                ef.gravaAnexo(cliente, html);
                gravaLinha(ds, {{kHabilitado, int(Habilitado)}, {kStatus, kOk}});
            } else if (resultado == 1) {
                ef.bloqueia(cliente, ds.fieldByName(QStringLiteral("CODIGO_SITUACAO")).asString());
                gravaLinha(ds, {{kHabilitado, int(NaoHabilitado)}, {kStatus, kOk}});
            } else {
                // Any value other than 0 or 1 ends the walk. This row and all later rows stay
                // unwritten and are not counted.
                r.interrompida = true; // never read as "not enabled"
                return r;
            }
            ++r.consultados;
            break;
        }
        }
    }
    return r;
}

void marcaTodos(db::ClientDataSet& ds, bool marca)
{
    ds.checkBrowseMode();
    // Every row is written, whatever its other columns hold.
    for (int row = 0; row < ds.recordCount(); ++row) {
        ds.moveTo(row);
        gravaLinha(ds, {{kConsultar, marca ? 1 : 0}});
    }
    // Leaves the cursor on the first row.
    ds.first();
}

void ContagemMarchant::zera()
{
    m_consultados.clear();
    m_habilitados.clear();
}

void ContagemMarchant::conta(const db::ClientDataSet& ds)
{
    // An inactive dataset adds nothing and keeps the earlier counts.
    if (!ds.isActive())
        return;
    const int cCliente = ds.fieldIndex(QStringLiteral("CODIGO_CLIENTE"));
    const int cStatus = ds.fieldIndex(kStatus);
    const int cHabilitado = ds.fieldIndex(kHabilitado);
    for (int row = 0; row < ds.recordCount(); ++row) {
        const qint64 cliente = ds.text(row, cCliente).toLongLong(); // numeric(10) reads as a decimal
        // STATUS is trimmed, so a padded "OK  " still counts.
        if (ds.text(row, cStatus).trimmed() == kOk)
            m_consultados.insert(cliente);
        // Only the value 1 counts as enabled. ConsultaDispensada (2) is counted as consulted
        // through STATUS, but never here.
        if (ds.text(row, cHabilitado).toInt() == Habilitado)
            m_habilitados.insert(cliente);
    }
}

} // namespace registration
