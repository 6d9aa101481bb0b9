/*
 * Serves imitation state registration pages on a local port. Each state's page is built from its
 * row in kPaginas: how many unrelated forms and pictures come first, the names of the form and its
 * fields, whether a verification image is shown, and which label text the result uses. A lookup
 * goes to consulta, then to imagem when the page has one, then to resultado with the posted
 * fields, whose checks depend on the code the latest image showed. Every request is journaled.
 * Requests marked to hang are kept open without an answer until the server is destroyed.
 */
#include "tools/FakeStateSites.h"
#include "tools/RawHttpReply.h"

#include <QBuffer>
#include <QFont>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QImage>
#include <QPainter>
#include <QTcpSocket>
#include <QUrlQuery>

namespace fakesites {

namespace {

// How one state's consultation page is built.
struct Pagina {
    const char* uf;
    int formsAntes;        // unrelated forms before the consultation form (forms[n])
    const char* form;      // name of the consultation form ("" = none)
    const char* campoIe;   // field that carries the registration
    const char* campoCodigo; // field that carries the verification code ("" = no code)
    const char* botao;     // submit button name ("" = the form is submitted by script)
    int imagem;            // index of the verification image among the page's images (-1 = none)
    int rotulo;            // which of the four label texts the result page uses
};

// Rows are kept in this order, which estados returns; uf codes are lowercase because pagina
// compares them as written.
const Pagina kPaginas[] = {
    {"ac", 0, "consulta", "IE", "", "b2", -1, 0},
    {"al", 0, "frm_PesquisarEmpresa", "txt_IE", "", "submit", -1, 1},
    {"ap", 0, "consulta", "IE", "", "b1", -1, 0},
    {"am", 1, "consulta", "cca", "", "b3", -1, 3},
    {"ba", 0, "frm_PesquisarEmpresa", "txt_IE", "", "submit", -1, 1},
    {"ce", 0, "ie", "IE", "", "b1", -1, 2},
    {"df", 0, "consulta", "", "", "", -1, 3},
    {"es", 0, "frm_consulta", "txt_ie", "", "", -1, 2},
    {"go", 0, "formConsultaCadastro", "txtCCE", "", "btCCE", -1, 2},
    {"ma", 2, "consulta", "ie", "", "", -1, 2},
    {"mt", 2, "consulta", "ie", "", "BtnIE", -1, 2},
    {"ms", 0, "cadastro", "inscricao", "", "bconsulta", -1, 2},
    {"mg", 0, "frm_PesquisarEmpresa", "txt_IE", "", "submit", -1, 1},
    {"pa", 0, "frm_PesquisarEmpresa", "txt_IE", "", "submit", -1, 1},
    {"pb", 0, "frmIE", "IE", "", "B2", -1, 3},
    {"pr", 0, "form1", "eCadicms", "eNumImage", "b1", 2, 0},
    {"pe", 2, "consulta", "IE", "", "ConsultaIE", -1, 3},
    {"pi", 0, "frm_PesquisarEmpresa", "txt_IE", "", "submit", -1, 1},
    {"rj", 0, "f_index", "ie", "cod_img", "b2", 2, 0},
    {"rn", 1, "consulta", "IE", "", "B2", -1, 3},
    {"rs", 0, "consulta", "", "", "", -1, 3},
    {"ro", 0, "consulta", "NuDevedor", "chave", "B1", 6, 0},
    {"rr", 0, "consulta", "IE", "", "b2", -1, 0},
    {"sc", 0, "frm_PesquisarEmpresa", "txt_IE", "", "submit", -1, 1},
    {"sp", 0, "pfe", "ie", "key", "", 3, 0},
    {"se", 0, "form", "cdPessoaContribuinte", "", "enviarIe", -1, 3},
    {"to", 0, "consulta", "ie", "", "b2", -1, 0},
};

// rotulo in a row indexes this array, so it must stay below four.
const char* const kRotulos[] = {"Situação Cadastral Vigente:", "Situação Atual:", "SITUAÇÃO CADASTRAL",
                                "Situação Cadastral Atual:"};

// Linear search by lowercase code; returns nullptr for an unknown one, which handleRequest uses to
// reject the path.
const Pagina* pagina(const QString& uf)
{
    for (const Pagina& p : kPaginas)
        if (uf == QLatin1String(p.uf))
            return &p;
    return nullptr;
}

QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

QString methodText(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    default: return QStringLiteral("OTHER");
    }
}

// Reads form text as Latin-1, and plus signs become spaces before decoding. So ie=12+34%2F5 gives
// 12 34/5, while an encoded %2B stays a plus.
QMap<QString, QString> decodeFields(const QByteArray& text)
{
    QMap<QString, QString> out;
    QByteArray t = text;
    t.replace('+', ' ');
    const QUrlQuery q(QString::fromLatin1(t));
    for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded))
        out.insert(k, v);
    return out;
}

// A small PNG of the unrelated pictures of the pages (logos, banners).
QByteArray logoPng()
{
    // Built once in the process and returned for every /img/ request.
    static const QByteArray png = [] {
        QImage img(24, 12, QImage::Format_RGB32);
        img.fill(QColor(0, 80, 160));
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return out;
    }();
    return png;
}

} // namespace

FakeStateSites::FakeStateSites(QObject* parent) : QAbstractHttpServer(parent) {}

// Connections left hanging by never answers are aborted here if their socket still exists.
FakeStateSites::~FakeStateSites()
{
    for (const QPointer<QTcpSocket>& s : m_pendurados)
        if (s)
            s->abort();
}

quint16 FakeStateSites::start(quint16 port)
{
    // Port 0 lets the system choose; the chosen port is kept for baseUrl.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port;
}

QString FakeStateSites::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString FakeStateSites::siteUrl(const QString& uf) const
{
    return baseUrl() + QLatin1Char('/') + uf.toLower() + QStringLiteral("/consulta");
}

QStringList FakeStateSites::estados()
{
    QStringList out;
    for (const Pagina& p : kPaginas)
        out << QString::fromLatin1(p.uf).toUpper();
    return out;
}

QString FakeStateSites::rotulo(const QString& uf)
{
    const Pagina* p = pagina(uf.toLower());
    return p ? QString::fromUtf8(kRotulos[p->rotulo]) : QString();
}

QList<JournalEntry> FakeStateSites::journal(const QString& uf, const QString& kind) const
{
    QList<JournalEntry> out;
    // uf is lowercased for the comparison because entries hold it as it came in the path.
    for (const JournalEntry& e : m_journal)
        if (e.uf == uf.toLower() && e.kind == kind)
            out << e;
    return out;
}

bool FakeStateSites::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    JournalEntry e;
    e.method = methodText(request.method());
    e.path = request.url().path();
    e.fields = decodeFields(request.url().query(QUrl::FullyEncoded).toLatin1());
    // For a POST, body fields are merged over the query's, so a body value replaces a query value
    // of the same name.
    if (request.method() == QHttpServerRequest::Method::Post)
        e.fields.insert(decodeFields(request.body()));

    // Only two-part paths are served: /img/name gives the logo and /xx/kind a known state's page.
    // Anything else ends as desconhecido with 404.
    const QStringList parts = e.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    Answer a;
    if (parts.size() == 2 && parts[0] == QLatin1String("img")) {
        e.kind = QStringLiteral("arquivo");
        a.body = logoPng();
        a.contentType = "image/png";
    } else if (parts.size() == 2 && pagina(parts[0])) {
        e.uf = parts[0];
        e.kind = parts[1];
        if (e.kind == QLatin1String("consulta")) {
            a = consulta(e.uf);
            // A site that takes the request and never answers (page-load time-out).
            a.never = e.fields.contains(QStringLiteral("semResposta"));
        }
        else if (e.kind == QLatin1String("imagem"))
            a = imagem(e.uf);
        else if (e.kind == QLatin1String("resultado"))
            a = resultado(e.uf, e.fields);
        else if (e.kind == QLatin1String("retorno"))
            a.body = QByteArray("<html><body><p>Consulta encerrada.</p></body></html>");
        else
            e.kind.clear();
    }
    // Reached for unknown paths, unknown states and unknown kinds, such as the /xx/outro action of
    // the unrelated forms.
    if (e.kind.isEmpty()) {
        e.kind = QStringLiteral("desconhecido");
        a.status = 404;
        a.body = "<html><body>Not found</body></html>";
    }
    // A hanging request is journaled with status 0, and its socket is kept, unanswered, in
    // m_pendurados.
    e.status = a.never ? 0 : a.status;
    m_journal.append(e);
    if (a.never)
        m_pendurados << QPointer<QTcpSocket>(socket);
    else
        send(socket, a);
    return true;
}

void FakeStateSites::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    send(socket, {404, "<html><body>Not found</body></html>"});
}

FakeStateSites::Answer FakeStateSites::consulta(const QString& uf) const
{
    // uf is a known state here, since handleRequest checked it with pagina.
    const Pagina& p = *pagina(uf);
    const QString acao = QLatin1Char('/') + uf + QStringLiteral("/resultado");
    QString h = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Sintegra %1</title></head><body>\n")
                    .arg(uf.toUpper());
    // Pictures before the verification image, so it sits where the lookup reads it.
    const int logos = p.imagem >= 0 ? p.imagem : 1;
    // With imagem 2, as for pr, this writes logo0 and logo1, so the verification image is the
    // third picture, index 2. A page without one still gets a single logo.
    for (int i = 0; i < logos; ++i)
        h += QStringLiteral("<img src=\"/img/logo%1.png\" width=\"24\" height=\"12\">\n").arg(i);
    // formsAntes unrelated forms come first, so the consultation form is forms[formsAntes] on the
    // page.
    for (int i = 0; i < p.formsAntes; ++i)
        h += QStringLiteral("<form name=\"busca%1\" action=\"/%2/outro\"><input name=\"q\"></form>\n").arg(i).arg(uf);
    h += QStringLiteral("<form name=\"%1\" method=\"post\" action=\"%2\">\n").arg(QLatin1String(p.form), acao);
    // The hidden servico field starts empty, and resultado rejects the request unless it is set to
    // ie.
    if (uf == QLatin1String("sp"))
        h += QStringLiteral("<input type=\"hidden\" name=\"servico\" value=\"\">\n");
    // Rows with an empty field name get no input, and resultado then always answers that the
    // registration is missing.
    if (*p.campoIe) {
        if (uf == QLatin1String("go"))
            // The field shows a hint that a click clears.
            h += QStringLiteral("<input name=\"txtCCE\" value=\"Informe a IE\" onclick=\"this.value=''\">\n");
        else
            h += QStringLiteral("Inscrição: <input name=\"%1\">\n").arg(QLatin1String(p.campoIe));
    }
    if (p.imagem >= 0) {
        h += QStringLiteral("<img src=\"/%1/imagem\" width=\"120\" height=\"40\">\n").arg(uf);
        if (*p.campoCodigo)
            h += QStringLiteral("Código: <input name=\"%1\">\n").arg(QLatin1String(p.campoCodigo));
    }
    if (*p.botao)
        h += QStringLiteral("<input type=\"submit\" name=\"%1\" value=\"Consultar\">\n").arg(QLatin1String(p.botao));
    h += QStringLiteral("</form>\n");
    // More pictures after the verification image (RO's sits at index 6 among 8).
    for (int i = 0; i < 2; ++i)
        h += QStringLiteral("<img src=\"/img/rodape%1.png\" width=\"24\" height=\"12\">\n").arg(i);
    h += QStringLiteral("</body></html>\n");
    Answer a;
    a.body = h.toUtf8();
    return a;
}

FakeStateSites::Answer FakeStateSites::imagem(const QString& uf)
{
    // A new challenge on every fetch: a second download makes the code the
    // page showed stale.
    static const char letras[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Mixes the server-wide fetch count with the state's hash to seed the code.
    quint32 x = 2654435761u * static_cast<quint32>(++m_serial) + static_cast<quint32>(qHash(uf));
    QString codigo;
    // Each of the five steps advances x by a multiply and an add, then uses bits 16 and up, modulo
    // 32, to pick one of the 32 characters of letras.
    for (int i = 0; i < 5; ++i) {
        x = x * 1103515245u + 12345u;
        codigo += QLatin1Char(letras[(x >> 16) % 32]);
    }
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(QColor(235, 235, 225));
    {
        QPainter pt(&img);
        pt.setPen(QPen(QColor(150, 150, 150), 1));
        // The eight noise lines shift with m_serial, modulo the 40-pixel height.
        for (int i = 0; i < 8; ++i)
            pt.drawLine(0, (i * 7 + m_serial) % 40, 120, (i * 11 + 3 * m_serial) % 40);
        QFont f;
        f.setPixelSize(22);
        f.setBold(true);
        pt.setFont(f);
        pt.setPen(QColor(20, 40, 120));
        pt.drawText(img.rect(), Qt::AlignCenter, codigo);
    }
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    // Only the latest code per state is kept, replacing any earlier one, and resultado checks
    // against it.
    m_codigos.insert(uf, codigo);
    m_imagens.insert(uf, png);
    Answer a;
    a.body = png;
    a.contentType = "image/png";
    return a;
}

FakeStateSites::Answer FakeStateSites::resultado(const QString& uf, const QMap<QString, QString>& fields) const
{
    const Pagina& p = *pagina(uf);
    Answer a;
    // The registration is read from the row's own field name and trimmed; a row without one gives
    // an empty registration.
    const QString ie = *p.campoIe ? fields.value(QLatin1String(p.campoIe)).trimmed() : QString();
    auto semSituacao = [&](const QString& aviso) {
        a.body = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><font>%1</font></body></html>")
                     .arg(esc(aviso))
                     .toUtf8();
        return a;
    };
    // Checks run in this order: a missing registration or GO's untouched hint, then SP's servico,
    // then the image code. Each failure gives a page with no situation label.
    if (ie.isEmpty() || ie == QLatin1String("Informe a IE"))
        return semSituacao(QStringLiteral("Informe a inscrição estadual."));
    if (uf == QLatin1String("sp") && fields.value(QStringLiteral("servico")) != QLatin1String("ie"))
        return semSituacao(QStringLiteral("Serviço não informado."));
    // A page with a code field fails when no image has been fetched for the state yet, or when the
    // typed code differs from the latest one, case included.
    if (*p.campoCodigo
        && (m_codigos.value(uf).isEmpty() || fields.value(QLatin1String(p.campoCodigo)) != m_codigos.value(uf)))
        return semSituacao(QStringLiteral("Código da imagem inválido."));

    // The special registrations in ie are tested after the form checks, so they only act on a
    // correctly filled form.
    if (ie == ie::SemResposta) {
        a.never = true;
        return a;
    }
    if (ie == ie::Erro500) {
        a.status = 500;
        a.body = "<html><body><h1>Internal Server Error</h1></body></html>";
        return a;
    }
    // m_semSituacao lists registrations set to have no situation; they get the same not-found page
    // as ie::SemRotulo.
    if (ie == ie::SemRotulo || m_semSituacao.contains(ie))
        return semSituacao(QStringLiteral("Inscrição não encontrada na base de dados."));

    const QString rotulo = QString::fromUtf8(kRotulos[p.rotulo]);
    // MG, PA and AL put three cells between the label and the situation.
    const bool quatro = uf == QLatin1String("mg") || uf == QLatin1String("pa") || uf == QLatin1String("al");
    // Builds one label row. In the four-cell layout, three cells sit between the label and the
    // situation; otherwise the situation follows the label, and a second row holds the date and
    // NORMAL - ATIVO.
    auto linha = [&](const QString& situacao) {
        QString r = QStringLiteral("<tr><td><font>  %1 </font></td>").arg(esc(rotulo));
        if (quatro)
            r += QStringLiteral("<td><font>NORMAL - ATIVO</font></td><td><font>Data da Situação:</font></td>"
                                "<td><font>01/02/2020</font></td>");
        r += QStringLiteral("<td><font>%1</font></td></tr>\n").arg(esc(situacao));
        if (!quatro)
            r += QStringLiteral("<tr><td><font>Data da Situação:</font></td><td><font>01/02/2020</font></td>"
                                "<td><font>NORMAL - ATIVO</font></td></tr>\n");
        return r;
    };
    // A situation set for this registration wins over the HABILITADO default, but the fixed ie::
    // registrations below override both.
    QString situacao = m_situacoes.value(ie, QStringLiteral("HABILITADO"));
    if (ie == ie::Habilitado)
        situacao = QStringLiteral("HABILITADO");
    else if (ie == ie::NaoHabilitado)
        situacao = QStringLiteral("NÃO HABILITADO");
    else if (ie == ie::Inativo)
        situacao = QStringLiteral("INATIVO");
    else if (ie == ie::Desabilitado)
        situacao = QStringLiteral("DESABILITADO");
    else if (ie == ie::Latin1)
        situacao = QStringLiteral("Não Habilitado");

    // ie::Latin1 gets a Latin-1 body, with the charset named in both the meta tag and the
    // Content-Type.
    const bool latin1 = ie == ie::Latin1;
    QString h = QStringLiteral("<html><head><meta charset=\"%1\"><title>Resultado</title></head><body>\n<table>\n")
                    .arg(latin1 ? QStringLiteral("iso-8859-1") : QStringLiteral("utf-8"));
    h += QStringLiteral("<tr><td><font>Inscrição Estadual:</font></td><td><font>%1</font></td></tr>\n").arg(esc(ie));
    h += QStringLiteral("<tr><td><font>Razão Social:</font></td><td><font>EMPRESA DE TESTE LTDA</font></td></tr>\n");
    // The page then holds two label matches, CANCELADO before ATIVA.
    if (ie == ie::DoisRotulos) {
        h += linha(QStringLiteral("CANCELADO"));
        h += linha(QStringLiteral("ATIVA"));
    } else {
        h += linha(situacao);
    }
    h += QStringLiteral("</table>\n");
    // 3 << 20 is 3,145,728 characters of x, so the body is over 3 MiB.
    if (ie == ie::Enorme)
        // A page far larger than any real result: the lookup must not keep it.
        h += QStringLiteral("<p>%1</p>\n").arg(QString(3 << 20, QLatin1Char('x')));
    // RJ's result page carries a form that posts to /rj/retorno, which answers with a short
    // closing page.
    if (uf == QLatin1String("rj"))
        h += QStringLiteral("<form name=\"f_result\" method=\"post\" action=\"/rj/retorno\">"
                            "<input type=\"hidden\" name=\"ac\" value=\"\"></form>\n");
    h += QStringLiteral("</body></html>\n");
    if (latin1) {
        a.body = h.toLatin1();
        a.contentType = "text/html; charset=iso-8859-1";
    } else {
        a.body = h.toUtf8();
    }
    return a;
}

void FakeStateSites::send(QTcpSocket* socket, const Answer& a)
{
    // Every reply carries Cache-Control: no-store alongside the Answer's status and content type.
    faketools::writeRawReply(socket, a.status, a.contentType, a.body, {{"Cache-Control", "no-store"}});
}

} // namespace fakesites
