/*
 * Formats document numbers with an edit mask, picks the CNPJ mask for "J" or the CPF mask for "F"
 * (empty otherwise), and reads both masks from VELNO.CONFIG_VELNO. It also reopens the data
 * module's Q_TitulosReceber and Q_ParametroVenda queries, and titles the recent-purchases list.
 */
#include "sales/PerfilCliente.h"

#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "sales/TDMTelemarketing.h"

namespace sales::perfil {

namespace {

bool ehPosicao(QChar c)
{
    // The mask characters that take a character of the value.
    return c == u'9' || c == u'0' || c == u'#' || c == u'L' || c == u'l' || c == u'A' || c == u'a' || c == u'C'
           || c == u'c';
}

} // namespace

QString aplicaMascara(const QString& mascara, const QString& valor)
{
    // Only the mask's first ';' section shapes the output: "99.999;0" uses "99.999".
    const QString forma = mascara.section(QLatin1Char(';'), 0, 0);
    if (forma.isEmpty() || valor.isEmpty())
        return valor;
    // An escaped character is a literal, so the character after each backslash is not counted as a
    // position.
    int posicoes = 0;
    for (int i = 0; i < forma.size(); ++i) {
        if (forma[i] == u'\\')
            ++i;
        else if (ehPosicao(forma[i]))
            ++posicoes;
    }
    // A value longer than the mask's positions comes back unformatted: "12345678" with "99.999" (5
    // positions) stays as is.
    if (valor.size() > posicoes)
        return valor;
    QString r;
    int v = 0;
    // The loop stops when the value runs out, so literals after the last value character are
    // dropped: "99-" with "12" gives "12", and "99-99" with "123" gives "12-3".
    for (int i = 0; i < forma.size() && v < valor.size(); ++i) {
        const QChar c = forma[i];
        if (c == u'\\' && i + 1 < forma.size())
            r += forma[++i];
        else if (ehPosicao(c))
            r += valor[v++];
        else if (c != u'>' && c != u'<' && c != u'!')
            r += c;
    }
    return r;
}

QString mascaraDocumento(const QString& tipoEntidade, const QString& mascaraCnpj, const QString& mascaraCpf)
{
    if (tipoEntidade == QLatin1String("J"))
        return mascaraCnpj;
    if (tipoEntidade == QLatin1String("F"))
        return mascaraCpf;
    return {};
}

MascarasDocumento leMascaras(TDMTelemarketing& dm)
{
    db::Query q(dm.connection(), QStringLiteral("SELECT MASCARA_CNPJ, MASCARA_CPF FROM VELNO.CONFIG_VELNO"));
    q.open();
    MascarasDocumento m;
    if (q.rowCount() > 0) {
        m.cnpj = q.value(0, 0).toString();
        m.cpf = q.value(0, 1).toString();
    }
    return m;
}

void reabreTitulos(TDMTelemarketing& dm, double codigoCliente, double codigoEmpresa, bool liquidados, bool abertos)
{
    dm.chain(u"Q_TitulosReceber")
        .reopen({{QStringLiteral("CODIGO_CLIENTE"), codigoCliente},
                 {QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa},
                 {QStringLiteral("LIQUIDADOS"), liquidados ? 1 : 0},
                 {QStringLiteral("ABERTOS"), abertos ? 1 : 0}});
}

bool corteAutomatico(TDMTelemarketing& dm, double codigoEmpresa)
{
    DMChain& c = dm.chain(u"Q_ParametroVenda");
    c.reopen({{QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa}});
    const db::ClientDataSet& ds = c.cds();
    const int col = ds.fieldIndex(u"CORTE_AUTOMATICO_PEDIDO");
    // This is true only when the column exists, the query returned a row, and that first row holds
    // 1.
    return col >= 0 && !ds.isEmpty() && ds.value(0, col).toInt() == 1;
}

QString tituloUltimasCompras(int quantidade)
{
    return quantidade == 10 ? QStringLiteral("10 Últimas Compras") : QStringLiteral("Últimas Compras");
}

} // namespace sales::perfil
