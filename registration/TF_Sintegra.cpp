/*
 * Drives a state's registration lookup site in an embedded browser and reads the situation back.
 * ConsultarIE shows the dialog in two stages. In the first, AbreSite loads the site address from
 * the state table; for states with a verification image, the agent types the image's code and
 * presses OK. In the second, ProcessaConsulta fills and submits the form by script, and
 * LeResultado reads the page's font texts, which ValidaResultado searches for the situation. The
 * flags vCarregandoPagina, vAguardandoResultado, vSemCodigoImagem and m_enviandoRetorno tell
 * PaginaCarregada which stage a finished load belongs to. A single-shot timer bounds each wait,
 * and falha stops everything, keeps the first reason and rejects the dialog.
 */
#include "registration/TF_Sintegra.h"

#include "framework/Abort.h"
#include "db/CallContext.h"
#include "framework/Dialogs.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// Split on "/" by EstadoComCodigo. These states get the code panel, but the image is fetched only
// where indiceImagem knows its position.
const QString kEstadosComCodigo = QStringLiteral("SP/PR/RJ/RS/RO");

// The page automation of each state's consultation site: which form, which
// fields get the registration (and the code), what is clicked.
struct Automacao {
    const char* uf;
    int formIndice;        // forms[n]; -1 when the form is named
    // Read only when formIndice is -1.
    const char* formNome;
    const char* clicarAntes; // a field clicked before it is filled
    const char* campoFixo;   // a field that gets a fixed value first
    const char* valorFixo;
    // The field that receives the registration number as passed in.
    const char* campoIe;
    // The field that gets the code typed by the agent; "" when the state has none.
    const char* campoCodigo;
    const char* botao;       // clicked to submit; "" = the form is submitted
};

// States absent here, such as DF or RS, make ProcessaConsulta fail. Each entry's fields are filled
// in the order fixed field, registration, code.
const Automacao kAutomacao[] = {
    {"AC", 0, "", "", "", "", "IE", "", "b2"},
    {"AL", -1, "frm_PesquisarEmpresa", "", "", "", "txt_IE", "", "submit"},
    {"BA", -1, "frm_PesquisarEmpresa", "", "", "", "txt_IE", "", "submit"},
    {"MG", -1, "frm_PesquisarEmpresa", "", "", "", "txt_IE", "", "submit"},
    {"PA", -1, "frm_PesquisarEmpresa", "", "", "", "txt_IE", "", "submit"},
    {"PI", -1, "frm_PesquisarEmpresa", "", "", "", "txt_IE", "", "submit"},
    {"SC", -1, "frm_PesquisarEmpresa", "", "", "", "txt_IE", "", "submit"},
    {"AP", 0, "", "", "", "", "IE", "", "b1"},
    {"AM", 1, "", "", "", "", "cca", "", "b3"},
    {"CE", -1, "ie", "", "", "", "IE", "", "b1"},
    {"ES", -1, "frm_consulta", "", "", "", "txt_ie", "", ""},
    {"GO", -1, "formConsultaCadastro", "txtCCE", "", "", "txtCCE", "", "btCCE"},
    {"MA", 2, "", "", "", "", "ie", "", ""},
    {"MT", 2, "", "", "", "", "ie", "", "BtnIE"},
    {"MS", -1, "cadastro", "", "", "", "inscricao", "", "bconsulta"},
    {"PB", -1, "frmIE", "", "", "", "IE", "", "B2"},
    {"PR", -1, "form1", "", "", "", "eCadicms", "eNumImage", "b1"},
    {"PE", 2, "", "", "", "", "IE", "", "ConsultaIE"},
    {"RJ", -1, "f_index", "", "", "", "ie", "cod_img", "b2"},
    {"RN", 1, "", "", "", "", "IE", "", "B2"},
    {"RO", 0, "", "", "", "", "NuDevedor", "chave", "B1"},
    {"RR", 0, "", "", "", "", "IE", "", "b2"},
    {"SP", -1, "pfe", "", "servico", "ie", "ie", "key", ""},
    {"SE", -1, "form", "", "", "", "cdPessoaContribuinte", "", "enviarIe"},
    {"TO", 0, "", "", "", "", "ie", "", "b2"},
};

// The match is exact and case-sensitive; ProcessaConsulta passes the already upper-cased vEstado.
const Automacao* automacao(const QString& uf)
{
    for (const Automacao& a : kAutomacao)
        if (uf == QLatin1String(a.uf))
            return &a;
    return nullptr;
}

// Position of the verification image among the page's images.
int indiceImagem(const QString& uf)
{
    // This is an index into document.images. -1 means no image is fetched, and the panel keeps
    // showing its waiting label.
    if (uf == QLatin1String("SP"))
        return 3;
    if (uf == QLatin1String("RJ") || uf == QLatin1String("PR"))
        return 2;
    if (uf == QLatin1String("RO"))
        return 6;
    return -1;
}

// The scripts take their values as one JSON argument; no value is ever
// pasted into script text.
QString chamada(const char* funcao, const QJsonValue& argumento)
{
    // The value is wrapped in a one-element array so that any JSON value, even a bare string,
    // serializes as valid JSON, and the script's "[0]" takes it back out. For example, the string
    // "retorno" becomes (function …)(["retorno"][0]).
    const QByteArray json = QJsonDocument(QJsonArray{argumento}).toJson(QJsonDocument::Compact);
    return QStringLiteral("(%1)(%2[0])").arg(QLatin1String(funcao), QString::fromUtf8(json));
}

// Returns 'ok' or the reason it stopped. a.form may be an index or a name. campo takes the first
// element when a name matches several, because a collection has a length but no tagName. The form
// is submitted through the prototype so that a field named "submit" cannot shadow the method.
const char kPreenche[] = R"JS(function (a) {
  var f = document.forms[a.form];
  if (!f) return 'formulário ' + a.form + ' não encontrado';
  function campo(n) {
    var e = f.elements.namedItem(n);
    if (e && !e.tagName && e.length) e = e[0];
    return e;
  }
  if (a.clicarAntes) {
    var c = campo(a.clicarAntes);
    if (!c) return 'campo ' + a.clicarAntes + ' não encontrado';
    c.click();
  }
  for (var i = 0; i < a.campos.length; ++i) {
    var e = campo(a.campos[i][0]);
    if (!e) return 'campo ' + a.campos[i][0] + ' não encontrado';
    e.value = a.campos[i][1];
  }
  if (a.botao) {
    var b = campo(a.botao);
    if (!b) return 'botão ' + a.botao + ' não encontrado';
    b.click();
  } else {
    HTMLFormElement.prototype.submit.call(f);
  }
  return 'ok';
})JS";

// The image as the page shows it: drawn into a canvas, so it is the
// challenge the page holds, not a second download.
const char kImagem[] = R"JS(function (n) {
  var img = document.images[n];
  if (!img) return {erro: 'imagem ' + n + ' não encontrada na página'};
  if (!img.complete) return {pendente: true};
  if (!img.naturalWidth) return {erro: 'imagem ' + n + ' não carregada'};
  var c = document.createElement('canvas');
  c.width = img.naturalWidth;
  c.height = img.naturalHeight;
  c.getContext('2d').drawImage(img, 0, 0);
  try {
    return {dados: c.toDataURL('image/png')};
  } catch (e) {
    var r = img.getBoundingClientRect();
    return {x: r.left, y: r.top, w: r.width, h: r.height, erro: String(e)};
  }
})JS";

// What crosses from the page into the module is bounded: at most
// `a.fontes` texts of at most `a.texto` characters, and the body only when it
// has at most `a.corpo` characters (else only its length).
const char kResultado[] = R"JS(function (a) {
  var f = document.getElementsByTagName('font'), t = [];
  for (var i = 0; i < f.length && i < a.fontes; ++i) t.push(String(f[i].innerText).slice(0, a.texto));
  var corpo = document.body ? document.body.innerHTML : '';
  if (corpo.length > a.corpo) return {fontes: t, tamanho: corpo.length};
  return {fontes: t, corpo: corpo};
})JS";

// Returns 'ok' or a reason; the value goes into field 'ac' of form f_result before it is
// submitted.
const char kRetornoRJ[] = R"JS(function (v) {
  var f = document.forms['f_result'];
  if (!f || !f.elements.namedItem('ac')) return 'formulário f_result não encontrado';
  f.elements.namedItem('ac').value = v;
  HTMLFormElement.prototype.submit.call(f);
  return 'ok';
})JS";

// Splits the upper-cased text into runs of letters, with every other character acting as a
// separator. For example, "Não habilitado-2" gives ["NÃO", "HABILITADO"].
QStringList palavras(const QString& texto)
{
    QStringList out;
    QString w;
    for (const QChar c : texto.toUpper()) {
        if (c.isLetter()) {
            w += c;
        } else if (!w.isEmpty()) {
            out << w;
            w.clear();
        }
    }
    if (!w.isEmpty())
        out << w;
    return out;
}

} // namespace

// A NÃO or NAO word anywhere makes the result false, whatever else the text says. "INATIVO" is one
// word, not ATIVO, so it gives false.
bool SituacaoHabilitada(const QString& situacao)
{
    bool habilitado = false;
    for (const QString& p : palavras(situacao)) {
        if (p == QStringLiteral("NÃO") || p == QLatin1String("NAO"))
            return false;
        if (p == QLatin1String("HABILITADO") || p == QLatin1String("ATIVO") || p == QLatin1String("ATIVA"))
            habilitado = true;
    }
    return habilitado;
}

ResultadoSintegra ValidaResultado(const QString& estado, const QStringList& textosFont)
{
    static const QStringList rotulos = {QStringLiteral("Situação Cadastral Vigente:"), QStringLiteral("Situação Atual:"),
                                        QStringLiteral("SITUAÇÃO CADASTRAL"), QStringLiteral("Situação Cadastral Atual:")};
    const QString uf = estado.trimmed().toUpper();
    // For MG, PA and AL the situation sits four texts after the label; elsewhere it is the next
    // text. The slashes stop a partial match; for example, with a label at index 10, MG reads
    // index 14.
    const int offset = uf.size() == 2 && QStringLiteral("/MG/PA/AL/").contains(QLatin1Char('/') + uf + QLatin1Char('/')) ? 4 : 1;
    ResultadoSintegra r;
    // The last matching label wins. If that label has no text at its target, or an empty one,
    // encontrado goes back to false.
    for (int i = 0; i < textosFont.size(); ++i) {
        if (!rotulos.contains(textosFont.at(i).trimmed()))
            continue;
        const int alvo = i + offset;
        r.situacao = alvo < textosFont.size() ? textosFont.at(alvo).trimmed() : QString();
        r.encontrado = !r.situacao.isEmpty();
    }
    r.habilitado = r.encontrado && SituacaoHabilitada(r.situacao);
    return r;
}

bool EstadoComCodigo(const QString& estado)
{
    const QString uf = estado.trimmed().toUpper();
    // Trims and upper-cases first, so " sp" counts.
    return uf.size() == 2 && kEstadosComCodigo.split(QLatin1Char('/')).contains(uf);
}

TF_Sintegra* TF_Sintegra::current()
{
    return db::CallContext::module().current<TF_Sintegra>();
}

TF_Sintegra::TF_Sintegra(QWidget* parent, db::Connection* connection)
    : TCF_Global_Form7(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("F_Sintegra"));
    setWindowTitle(QStringLiteral("Consulta Sintegra"));
    setEnterNavigation(false);
    m_panelToolBar->hide();

    QSettings settings(QStringLiteral("VELNO"), QStringLiteral("Telemarketing"));
    const int segundos = settings.value(QStringLiteral("sintegra/timeoutSeconds"), 30).toInt();
    // A missing setting gives 30 seconds, and zero or a negative value also falls back to 30. For
    // example, 0 gives 30000 ms.
    m_timeoutMs = (segundos > 0 ? segundos : 30) * 1000;

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    LB_Aguarde = new QLabel(QStringLiteral("Aguarde, processando consulta..."), clientArea());
    LB_Aguarde->setObjectName(QStringLiteral("LB_Aguarde"));
    QFont negrito = LB_Aguarde->font();
    negrito.setBold(true);
    LB_Aguarde->setFont(negrito);
    layout->addWidget(LB_Aguarde);

    PN_Codigo = new QFrame(clientArea());
    PN_Codigo->setObjectName(QStringLiteral("PN_Codigo"));
    PN_Codigo->setStyleSheet(QStringLiteral("QFrame#PN_Codigo { border: 2px solid navy; }"));
    auto* codigo = new QHBoxLayout(PN_Codigo);
    codigo->setContentsMargins(10, 8, 10, 8);
    codigo->setSpacing(12);
    LB_Codigo = new QLabel(QStringLiteral("Digite o código \r\nda imagem ao lado"), PN_Codigo);
    LB_Codigo->setObjectName(QStringLiteral("LB_Codigo"));
    LB_Codigo->setFont(negrito);
    codigo->addWidget(LB_Codigo);

    auto* quadro = new QWidget(PN_Codigo);
    quadro->setFixedSize(180, 60);
    auto* pilha = new QGridLayout(quadro);
    pilha->setContentsMargins(0, 0, 0, 0);
    IM_Codigo = new QLabel(quadro);
    IM_Codigo->setObjectName(QStringLiteral("IM_Codigo"));
    IM_Codigo->setAlignment(Qt::AlignCenter);
    LB_AguardeImagem = new QLabel(QStringLiteral("Aguarde a imagem ser carregada..."), quadro);
    LB_AguardeImagem->setObjectName(QStringLiteral("LB_AguardeImagem"));
    LB_AguardeImagem->setAlignment(Qt::AlignCenter);
    LB_AguardeImagem->setWordWrap(true);
    pilha->addWidget(IM_Codigo, 0, 0);
    pilha->addWidget(LB_AguardeImagem, 0, 0);
    codigo->addWidget(quadro);

    ED_Codigo = new QLineEdit(PN_Codigo);
    ED_Codigo->setObjectName(QStringLiteral("ED_Codigo"));
    ED_Codigo->setFixedWidth(110);
    // setText moves the cursor to the end, so its position is restored. textEdited is not emitted
    // by setText, so this does not loop.
    connect(ED_Codigo, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = ED_Codigo->cursorPosition();
        ED_Codigo->setText(t.toUpper());
        ED_Codigo->setCursorPosition(pos);
    });
    codigo->addWidget(ED_Codigo);
    BT_OK = new QPushButton(QStringLiteral("OK"), PN_Codigo);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setDefault(true);
    connect(BT_OK, &QPushButton::clicked, this, fw::guarded([this] { accept(); }));
    codigo->addWidget(BT_OK);
    codigo->addStretch(1);
    layout->addWidget(PN_Codigo);

    // A private profile in memory: no cookies, cache or files of one
    // consultation outlive it.
    m_profile = new QWebEngineProfile(this);
    WB_Sintegra = new QWebEngineView(clientArea());
    WB_Sintegra->setObjectName(QStringLiteral("WB_Sintegra"));
    WB_Sintegra->setPage(new QWebEnginePage(m_profile, WB_Sintegra));
    // Disabled so the agent's input does not reach the page; only scripts act on it.
    WB_Sintegra->setEnabled(false);
    WB_Sintegra->setMinimumSize(640, 380);
    layout->addWidget(WB_Sintegra, 1);

    m_timer = new QTimer(this);
    // Each call to aguarda restarts the same timer, so only one wait is timed at a time.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, fw::guarded([this] { TempoEsgotado(); }));
    // Every finished load of the main document, with why it failed.
    connect(WB_Sintegra->page(), &QWebEnginePage::loadingChanged, this,
            fw::guarded([this](const QWebEngineLoadingInfo& info) {
                // A successful load that shows an error page falls into neither branch, and load
                // starts are ignored too.
                if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage()) {
                    m_erroCarga.clear();
                    PaginaCarregada(true);
                } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus
                           || info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
                    // For example, this gives "HTTP 404 em " followed by the failing address.
                    m_erroCarga = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                                      ? QStringLiteral("HTTP %1").arg(info.errorCode())
                                      : QStringLiteral("erro %1").arg(info.errorCode());
                    m_erroCarga += QStringLiteral(" em ") + info.url().toString();
                    PaginaCarregada(false);
                }
            }));

    setFormShow([this] { ED_Codigo->clear(); });
    db::CallContext::module().enter(this);
}

TF_Sintegra::~TF_Sintegra()
{
    db::CallContext::module().leave(this);
    // The page must go before its profile.
    delete WB_Sintegra;
    delete m_profile;
}

int TF_Sintegra::ConsultarIE(const QString& pEstado, const QString& pInscricaoEstadual, QByteArray& pHTMLStream,
                             QString& pResultadoPesquisa)
{
    // Every flag of an earlier call is reset, so PaginaCarregada only routes loads of this
    // consultation.
    vCarregandoPagina = false;
    vAguardandoResultado = false;
    vSemCodigoImagem = false;
    m_enviandoRetorno = false;
    m_falhou = false;
    m_motivoFalha.clear();
    vEstado = pEstado.trimmed().toUpper();
    vInscricaoEstadual = pInscricaoEstadual;
    vResultadoPesquisa.clear();
    vSituacaoPesquisa = false;

    // The code entry stays disabled until the page has loaded. Without a code, vSemCodigoImagem
    // lets the first load close the first stage by itself.
    if (EstadoComCodigo(vEstado)) {
        PN_Codigo->show();
        ED_Codigo->setEnabled(false);
        BT_OK->setEnabled(false);
        IM_Codigo->clear();
        LB_AguardeImagem->show();
    } else {
        PN_Codigo->hide();
        vSemCodigoImagem = true;
    }

    AbreSite();
    // AbreSite may call falha before the dialog is visible, when falha cannot reject it, so
    // m_falhou is tested before showing it.
    if (m_falhou || showModal() != QDialog::Accepted) {
        falha(m_motivoFalha.isEmpty() ? QStringLiteral("consulta fechada sem OK") : m_motivoFalha);
        return -1;
    }

    // The script runs asynchronously, so the submit and the result load are handled while the
    // second showModal is open.
    ProcessaConsulta();
    PN_Codigo->hide();
    if (m_falhou || showModal() != QDialog::Accepted) {
        falha(m_motivoFalha.isEmpty() ? QStringLiteral("consulta fechada sem OK") : m_motivoFalha);
        return -1;
    }
    pResultadoPesquisa = vResultadoPesquisa;
    pHTMLStream = vHTMLStream;
    // 0 means enabled, and 1 means the situation was found but not enabled.
    return vSituacaoPesquisa ? 0 : 1;
}

void TF_Sintegra::AbreSite()
{
    vCarregandoPagina = true;
    db::Connection& c = m_connection ? *m_connection : db::sharedConnection();
    db::Query q(c, QStringLiteral("SELECT site_sintegra FROM velno_mat.estado WHERE uf = :UF"));
    q.setParam(QStringLiteral("UF"), vEstado);
    q.open();
    if (q.rowCount() == 0) {
        // Nothing to load: waiting for a page that never comes would hang.
        falha(QStringLiteral("estado %1 não encontrado em VELNO_MAT.ESTADO").arg(vEstado));
        return;
    }
    const QString site = q.value(0, 0).toString().trimmed();
    if (site.isEmpty()) {
        vCarregandoPagina = false;
        fw::Dialogs::information(QString(), QStringLiteral("Site não cadastrado para o Estado") + vEstado);
        fw::abortSilently();
    }
    const QUrl url(site);
    // Only http and https addresses are loaded; for example, a value with no scheme is refused.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        falha(QStringLiteral("endereço do site de %1 inválido: %2").arg(vEstado, site));
        return;
    }
    // The timer starts before the request, so the wait covers the whole load.
    aguarda();
    WB_Sintegra->setUrl(url);
}

void TF_Sintegra::aguarda()
{
    m_timer->start(m_timeoutMs);
}

void TF_Sintegra::PaginaCarregada(bool ok)
{
    // After a failure, every later load is ignored.
    if (m_falhou)
        return;
    // Tested before the stage flags, because during the RJ return post both flags are already
    // false. A failed return is only logged, since the result has already been read.
    if (m_enviandoRetorno) {
        m_enviandoRetorno = false;
        m_timer->stop();
        if (!ok)
            qWarning().noquote() << "Sintegra" << vEstado << ": retorno não confirmado:" << m_erroCarga;
        accept();
        return;
    }
    // A load while no stage is waiting changes nothing.
    if (!vCarregandoPagina && !vAguardandoResultado)
        return;
    m_timer->stop();
    if (!ok) {
        falha(QStringLiteral("página não carregada: %1").arg(m_erroCarga));
        return;
    }
    // With no code to type, the first load is enough: accept ends the first stage so
    // ProcessaConsulta can run.
    if (vSemCodigoImagem) {
        vSemCodigoImagem = false;
        vCarregandoPagina = false;
        accept();
        return;
    }
    if (vCarregandoPagina) {
        vCarregandoPagina = false;
        if (EstadoComCodigo(vEstado)) {
            if (indiceImagem(vEstado) >= 0)
                BuscaImagem(0);
            ED_Codigo->setEnabled(true);
            BT_OK->setEnabled(true);
            ED_Codigo->setFocus();
        }
        return;
    }
    if (vAguardandoResultado) {
        vAguardandoResultado = false;
        LeResultado();
    }
}

void TF_Sintegra::runScript(const QString& script, const std::function<void(const QVariant&)>& done)
{
    QPointer<TF_Sintegra> self(this);
    // The QPointer drops the callback if the dialog is gone by the time the page answers.
    // ApplicationWorld keeps these scripts apart from the page's own script variables.
    WB_Sintegra->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, done](const QVariant& v) {
        if (self)
            fw::guardEvent([&] { done(v); });
    });
}

void TF_Sintegra::BuscaImagem(int tentativa)
{
    const int indice = indiceImagem(vEstado);
    runScript(chamada(kImagem, indice), [this, tentativa](const QVariant& v) {
        if (m_falhou)
            return;
        const QVariantMap r = v.toMap();
        // While the image is still loading, this retries every 100 ms for up to 50 tries, about 5
        // seconds. After that it falls through and ends with the warning.
        if (r.value(QStringLiteral("pendente")).toBool() && tentativa < 50) {
            QTimer::singleShot(100, this, [this, tentativa] { BuscaImagem(tentativa + 1); });
            return;
        }
        QImage img;
        const QString dados = r.value(QStringLiteral("dados")).toString();
        const int virgula = dados.indexOf(QLatin1Char(','));
        // A data URL has the form "data:image/png;base64,…", and the base64 after the first comma
        // is decoded.
        if (dados.startsWith(QLatin1String("data:image/")) && virgula > 0)
            img = QImage::fromData(QByteArray::fromBase64(dados.mid(virgula + 1).toLatin1()));
        if (img.isNull() && r.contains(QStringLiteral("w"))) {
            // An image of another origin cannot be read back from a canvas:
            // take it from the rendered page instead.
            const QRect area(qRound(r.value(QStringLiteral("x")).toDouble()), qRound(r.value(QStringLiteral("y")).toDouble()),
                             qRound(r.value(QStringLiteral("w")).toDouble()), qRound(r.value(QStringLiteral("h")).toDouble()));
            // The rectangle comes from the element's position in the viewport, rounded to whole
            // pixels.
            img = WB_Sintegra->grab(area).toImage();
        }
        // A missing image is only logged. The consultation is not failed, and the waiting label
        // stays up.
        if (img.isNull()) {
            qWarning().noquote() << "Sintegra" << vEstado << ": imagem do código não obtida:"
                                 << r.value(QStringLiteral("erro")).toString();
            return;
        }
        m_imagem = img;
        IM_Codigo->setPixmap(QPixmap::fromImage(img));
        LB_AguardeImagem->hide();
    });
}

void TF_Sintegra::ProcessaConsulta()
{
    // This is set before the script runs, so the load caused by the submit is routed to
    // LeResultado.
    vAguardandoResultado = true;
    const Automacao* a = automacao(vEstado);
    if (!a) {
        // No automation for this state: nothing will be submitted.
        falha(QStringLiteral("estado %1 sem consulta automática").arg(vEstado));
        return;
    }
    QJsonArray campos;
    // For SP the fields are servico="ie", ie=the number and key=the code, and with no button the
    // form itself is submitted.
    if (*a->campoFixo)
        campos.append(QJsonArray{QString::fromLatin1(a->campoFixo), QString::fromLatin1(a->valorFixo)});
    campos.append(QJsonArray{QString::fromLatin1(a->campoIe), vInscricaoEstadual});
    if (*a->campoCodigo)
        campos.append(QJsonArray{QString::fromLatin1(a->campoCodigo), ED_Codigo->text()});
    QJsonObject arg{{QStringLiteral("campos"), campos},
                    {QStringLiteral("clicarAntes"), QString::fromLatin1(a->clicarAntes)},
                    {QStringLiteral("botao"), QString::fromLatin1(a->botao)}};
    if (a->formIndice >= 0)
        arg.insert(QStringLiteral("form"), a->formIndice);
    else
        arg.insert(QStringLiteral("form"), QString::fromLatin1(a->formNome));
    // The timer covers both the script and the load it causes.
    aguarda();
    runScript(chamada(kPreenche, arg), [this](const QVariant& v) {
        // Any answer other than 'ok' fails, and an invalid result is reported as "script sem
        // resposta". After 'ok' nothing happens here; the result load continues the flow.
        if (v.toString() != QLatin1String("ok"))
            falha(QStringLiteral("formulário de consulta de %1: %2")
                      .arg(vEstado, v.isValid() ? v.toString() : QStringLiteral("script sem resposta")));
    });
}

void TF_Sintegra::LeResultado()
{
    const QJsonObject limites{{QStringLiteral("fontes"), kLimiteTextosFont},
                              {QStringLiteral("texto"), kLimiteTextoFont},
                              {QStringLiteral("corpo"), kLimitePaginaBytes}};
    runScript(chamada(kResultado, limites), [this](const QVariant& v) {
        if (m_falhou)
            return;
        const QVariantMap r = v.toMap();
        // The page is kept as the proof of the situation: one too large to
        // keep whole is not consulted rather than kept in part.
        const QByteArray pagina = r.value(QStringLiteral("corpo")).toString().trimmed().toUtf8();
        // 'tamanho' appears when the body exceeds the limit in characters. The UTF-8 size is
        // checked again because one character can take several bytes; for example, 1000 "ç" become
        // 2000 bytes.
        if (r.contains(QStringLiteral("tamanho")) || pagina.size() > kLimitePaginaBytes) {
            falha(QStringLiteral("página de resultado de %1 maior que o limite de %2 bytes")
                      .arg(vEstado)
                      .arg(kLimitePaginaBytes));
            return;
        }
        const ResultadoSintegra res = ValidaResultado(vEstado, r.value(QStringLiteral("fontes")).toStringList());
        if (!res.encontrado) {
            // An unreadable page is no proof of a not-enabled registration.
            falha(QStringLiteral("situação não encontrada na página de resultado de %1").arg(vEstado));
            return;
        }
        vResultadoPesquisa = res.situacao;
        vSituacaoPesquisa = res.habilitado;
        vHTMLStream = pagina;
        vHTMLFile = QStringLiteral("result.html");
        // RJ needs a return post before the dialog closes, so accept is left to PaginaCarregada,
        // the script callback or TempoEsgotado.
        if (vEstado == QLatin1String("RJ")) {
            EnviaRetornoRJ();
            return;
        }
        accept();
    });
}

void TF_Sintegra::EnviaRetornoRJ()
{
    // The result is read; the dialog closes once the site took the return post.
    m_enviandoRetorno = true;
    aguarda();
    runScript(chamada(kRetornoRJ, QStringLiteral("retorno")), [this](const QVariant& v) {
        // Checking the flag stops a second accept when a load or the timeout has already handled
        // the return.
        if (v.toString() != QLatin1String("ok") && m_enviandoRetorno) {
            qWarning().noquote() << "Sintegra RJ: retorno não enviado:" << v.toString();
            m_enviandoRetorno = false;
            m_timer->stop();
            accept();
        }
    });
}

void TF_Sintegra::TempoEsgotado()
{
    // A timeout during the return post is not a failure, because the result is already read.
    if (m_enviandoRetorno) {
        m_enviandoRetorno = false;
        qWarning().noquote() << "Sintegra RJ: o site não respondeu ao retorno";
        accept();
        return;
    }
    // The message names the stage being waited for. For example, 30000 ms shows as 30 s.
    falha(QStringLiteral("tempo esgotado (%1 s) esperando %2 de %3")
              .arg(m_timeoutMs / 1000.0)
              .arg(vAguardandoResultado ? QStringLiteral("o resultado") : QStringLiteral("a página de consulta"), vEstado));
}

void TF_Sintegra::falha(const QString& motivo)
{
    m_timer->stop();
    vCarregandoPagina = false;
    vAguardandoResultado = false;
    vSemCodigoImagem = false;
    // Only the first reason is kept and logged, while later calls still clear the flags and
    // reject.
    if (!m_falhou && m_motivoFalha.isEmpty()) {
        m_motivoFalha = motivo;
        qWarning().noquote() << "Sintegra" << vEstado << vInscricaoEstadual << "não consultada:" << motivo;
    }
    m_falhou = true;
    // Rejects only a visible dialog; ConsultarIE checks m_falhou for failures that come before the
    // dialog is shown.
    if (isVisible())
        reject();
}
