#pragma once
#include "framework/BaseForms.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace db {
class Connection;
}

// The situation read from a state's result page.
struct ResultadoSintegra {
    bool encontrado = false; // a situation label with a situation after it
    QString situacao;        // the text after the last label found, as the page shows it
    bool habilitado = false;
};

// True when a situation text means an enabled registration: one of the
// whole words HABILITADO, ATIVO or ATIVA (any letter case), and no NÃO /
// NAO. INATIVO, INATIVA and DESABILITADO are other words, so not enabled.
bool SituacaoHabilitada(const QString& situacao);

// Reads the situation from the inner texts of a page's FONT elements, in
// document order: the text `offset` elements after a label (4 for MG, PA
// and AL, else 1); a later label replaces an earlier one.
ResultadoSintegra ValidaResultado(const QString& estado, const QStringList& textosFont);

// States whose site asks for the verification code of an image.
bool EstadoComCodigo(const QString& estado);

// "Consulta Sintegra": confirms one state registration on the state's public
// site through the embedded browser. One instance per consultation.
//
// ConsultarIE: -1 when the registration could not be consulted (closed
// without OK at either stage, page not loaded, no situation on the result
// page, a result page over kLimitePaginaBytes, time-out); 0 enabled; 1 not
// enabled. On 0 and 1 the result page and the situation text are handed
// back. A state without a configured site shows "Site não cadastrado para o
// Estado" and ends in the silent abort.
class TF_Sintegra : public TCF_Global_Form7 {
    Q_OBJECT
public:
    // `connection` defaults to the module's shared connection.
    explicit TF_Sintegra(QWidget* parent = nullptr, db::Connection* connection = nullptr);
    ~TF_Sintegra() override;

    int ConsultarIE(const QString& pEstado, const QString& pInscricaoEstadual, QByteArray& pHTMLStream,
                    QString& pResultadoPesquisa);

    // Longest wait for a page (consultation page, result, RJ's return post).
    // Setting "sintegra/timeoutSeconds" (organisation VELNO, application
    // Telemarketing), default 30 s.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Bounds of what is read from a result page: the page kept as the
    // attachment (its body, UTF-8; a larger one is not consulted), and the
    // FONT texts searched for the situation (how many, how long each).
    static constexpr int kLimitePaginaBytes = 1 << 20;
    static constexpr int kLimiteTextosFont = 5000;
    static constexpr int kLimiteTextoFont = 2000;

    // Why the last consultation gave -1 (also logged); empty otherwise.
    const QString& motivoFalha() const { return m_motivoFalha; }
    // The verification image shown to the agent (taken from the page).
    QImage imagemCodigo() const { return m_imagem; }

    static TF_Sintegra* current(); // F_Sintegra: the most recent live lookup

    QString vEstado;
    QString vInscricaoEstadual;
    QString vResultadoPesquisa;
    bool vSituacaoPesquisa = false;
    QByteArray vHTMLStream;
    QString vHTMLFile;
    bool vCarregandoPagina = false;
    bool vAguardandoResultado = false;
    bool vSemCodigoImagem = false;

    QLabel* LB_Aguarde;
    QFrame* PN_Codigo;
    QLabel* LB_Codigo;
    QLabel* IM_Codigo;
    QLabel* LB_AguardeImagem;
    QLineEdit* ED_Codigo;
    QPushButton* BT_OK;
    QWebEngineView* WB_Sintegra;

private:
    void AbreSite();
    void PaginaCarregada(bool ok);
    void BuscaImagem(int tentativa);
    void ProcessaConsulta();
    void LeResultado();
    void EnviaRetornoRJ();
    void TempoEsgotado();
    void falha(const QString& motivo);
    void aguarda();
    void runScript(const QString& script, const std::function<void(const QVariant&)>& done);

    db::Connection* m_connection;
    QWebEngineProfile* m_profile;
    QTimer* m_timer;
    int m_timeoutMs;
    bool m_enviandoRetorno = false;
    bool m_falhou = false;
    QString m_motivoFalha;
    QString m_erroCarga;
    QImage m_imagem;
};

inline TF_Sintegra* F_Sintegra()
{
    return TF_Sintegra::current();
}
