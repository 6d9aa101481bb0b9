/*
 * Puts the registration lookup windows behind the C function table that a host hands to the module
 * library. The constructor fills the table with `this` as the context and two static functions as
 * entry points. Each entry point casts the context back, opens its window on the connection the
 * stored callable returns at that moment, and copies results out through the caller's copy
 * function. Every call runs inside semExcecao, so a C++ exception never crosses the C boundary; it
 * is turned into a return code instead.
 */
#include "registration/ConsultasParaModulo.h"

#include "registration/TF_Sintegra.h"
#include "registration/TF_TelemarketingSintegraMarchant.h"

#include "db/DbError.h"
#include "framework/Abort.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcConsultasModulo, "velno.registration.module")

namespace registration {

namespace {

// Copies only when both a copy function and a destination were passed; a caller can pass NULL for
// any output it does not want.
void guarda(VelnoGuardaTexto fn, void* destino, const QByteArray& texto)
{
    if (fn && destino)
        fn(destino, texto.constData(), size_t(texto.size()));
}

// Runs one lookup; the silent abort and any error become return codes.
template <typename F>
int semExcecao(const char* qual, VelnoGuardaTexto fn, void* erro, F consulta) noexcept
{
    // noexcept plus the catch-all means any exception, including an unknown type, ends here as
    // VELNO_CONSULTA_ABORTADA or VELNO_CONSULTA_ERRO.
    try {
        return consulta();
    } catch (const fw::SilentAbort&) {
        return VELNO_CONSULTA_ABORTADA;
    } catch (...) {
        const QString texto = fw::currentExceptionText();
        qCWarning(lcConsultasModulo) << qual << "failed:" << texto;
        // Encoding the text or the caller's copy function could throw too; that must not escape a
        // noexcept function, so the error code is returned even if the text is lost.
        try {
            guarda(fn, erro, texto.toUtf8());
        } catch (...) {
        }
        return VELNO_CONSULTA_ERRO;
    }
}

} // namespace

ConsultasParaModulo::ConsultasParaModulo(Conexao conexao) : m_conexao(std::move(conexao))
{
    // Lets the receiving side check which table layout the host compiled.
    m_tabela.tamanho = sizeof(VelnoConsultasInscricao);
    m_tabela.contexto = this;
    m_tabela.consultaIE = &ConsultasParaModulo::consultaIE;
    m_tabela.consultaMarchant = &ConsultasParaModulo::consultaMarchant;
}

int ConsultasParaModulo::consultaIE(void* contexto, void* janela, const char* uf, const char* inscricao,
                                    VelnoGuardaTexto fn, void* pagina, void* situacao, void* erro)
{
    return semExcecao("state registration lookup", fn, erro, [&] {
        auto* self = static_cast<ConsultasParaModulo*>(contexto);
        TF_Sintegra sintegra(static_cast<QWidget*>(janela), &self->m_conexao());
        QByteArray html;
        QString texto;
        // A NULL uf or inscricao becomes an empty string rather than being dereferenced.
        const int r = sintegra.ConsultarIE(QString::fromUtf8(uf ? uf : ""), QString::fromUtf8(inscricao ? inscricao : ""),
                                           html, texto);
        // The page and the situation are copied even when the returned code signals a rejection,
        // so the caller gets whatever the window produced.
        guarda(fn, pagina, html);
        guarda(fn, situacao, texto.toUtf8());
        return r;
    });
}

int ConsultasParaModulo::consultaMarchant(void* contexto, void* janela, const VelnoPedidoConsulta* pedido, int* consultou,
                                          int* habilitados, VelnoGuardaTexto fn, void* erro)
{
    return semExcecao("multi-customer registration consult", fn, erro, [&] {
        // Missing pointers become a thrown DbError, which semExcecao turns into
        // VELNO_CONSULTA_ERRO with this text in `erro`.
        if (!pedido || !consultou || !habilitados)
            throw db::DbError(QStringLiteral("Consulta da inscrição estadual chamada sem o pedido."));
        auto* self = static_cast<ConsultasParaModulo*>(contexto);
        TF_TelemarketingSintegraMarchant w(self->m_conexao(), static_cast<QWidget*>(janela));
        w.setPedido({pedido->codigoCliente, pedido->codigoRepresentante, pedido->sequencialPedido, pedido->codigoEmpresa});
        w.showModal();
        *consultou = w.consultou();
        *habilitados = w.habilitados();
        // The counts are written only after the modal window has closed; 0 means the consult ran,
        // and the counts carry its outcome.
        return 0;
    });
}

} // namespace registration
