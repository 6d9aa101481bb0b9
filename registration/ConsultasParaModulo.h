#pragma once
#include "registration/ConsultaInscricaoAbi.h"

#include <functional>

namespace db {
class Connection;
}

namespace registration {

// The registration windows behind the C table a host installs in the module
// library (VelnoInstalaConsultasInscricao): the single lookup (TF_Sintegra)
// and the multi-customer consult (TF_TelemarketingSintegraMarchant), both
// on the connection `conexao` gives when a lookup starts. Errors and the
// lookup's silent abort come back as return codes; nothing is thrown
// through the table. The instance outlives the installation.
class ConsultasParaModulo {
public:
    using Conexao = std::function<db::Connection&()>;
    explicit ConsultasParaModulo(Conexao conexao);
    ConsultasParaModulo(const ConsultasParaModulo&) = delete;
    ConsultasParaModulo& operator=(const ConsultasParaModulo&) = delete;

    const VelnoConsultasInscricao* tabela() const { return &m_tabela; }

private:
    static int consultaIE(void* contexto, void* janela, const char* uf, const char* inscricao, VelnoGuardaTexto guarda,
                          void* pagina, void* situacao, void* erro);
    static int consultaMarchant(void* contexto, void* janela, const VelnoPedidoConsulta* pedido, int* consultou,
                                int* habilitados, VelnoGuardaTexto guarda, void* erro);

    Conexao m_conexao;
    VelnoConsultasInscricao m_tabela;
};

} // namespace registration
