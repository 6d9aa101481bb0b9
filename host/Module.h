#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "registration/ConsultaInscricaoAbi.h"

class QApplication;
class QDialog;
class TF_PesquisaGlobal7;
class TF_PesquisaGlobalXE;
class QWidget;
namespace db { class TGlobal_Library; }
namespace worklist { struct JanelasCliente; }
namespace attendance { struct AcoesAtendimento; }

namespace host {

// The loaded module: what the four exports act on. One instance per loaded
// library; the exports forward here and never let an exception reach the C
// caller (the text of the last failure is kept for the host instead).
class Module {
public:
    static Module& instance();

    // Module start: module-wide objects and the short date format.
    void start();
    // The host's four calls.
    void DBSyncXE(const QByteArray& paramText);
    void SetEmpresa(double empresa);
    void Ex_F_Telemarketing(bool modal);
    void LibExit();
    // The state registration lookups the host installs (NULL removes them).
    // The module has no browser: without them a single lookup counts as not
    // consulted and a save that needs the multi-customer consult is refused.
    // Kept until replaced, removed or the module exits; call windows opened
    // afterwards use them.
    void instalaConsultasInscricao(const VelnoConsultasInscricao* consultas);
    const VelnoConsultasInscricao* consultasInscricao() const { return m_consultas ? &*m_consultas : nullptr; }

    bool started() const { return m_started; }
    db::TGlobal_Library* globalLibrary() const { return m_global.get(); }
    TF_PesquisaGlobal7* F_PesquisaGlobal7() const { return m_pesquisa7; }
    TF_PesquisaGlobalXE* F_PesquisaGlobalXE() const { return m_pesquisaXE; }

    // Seams for tests: the local clock and the window factory.
    std::function<QDateTime()> localClock = [] { return QDateTime::currentDateTime(); };

private:
    void ensureApplication();
    void createSearchDialogs();

    bool m_started = false;
    std::unique_ptr<QApplication> m_ownApp; // only when the host has none
    std::unique_ptr<db::TGlobal_Library> m_global;
    TF_PesquisaGlobal7* m_pesquisa7 = nullptr;
    TF_PesquisaGlobalXE* m_pesquisaXE = nullptr;
    QList<QPointer<QWidget>> m_modeless; // non-modal work lists, released at exit
    std::optional<VelnoConsultasInscricao> m_consultas;
};

// The windows of the work list's "&Iniciar Atendimento" (the call window)
// and "&Registar Ocorrência" (the occurrence dialog), on the shared connection.
worklist::JanelasCliente janelasCliente();

// The call window's registration lookups from the table the host installed
// (none when it installed none): numbers whose check digits fail are
// refused here, the rest go to the host's lookups shown over the newest
// call window.
void consultasDoHost(attendance::AcoesAtendimento& acoes);

// Short date format of every date the module shows or reads.
inline QString shortDateFormat() { return QStringLiteral("dd/MM/yyyy"); }

} // namespace host
