#pragma once
#include <QString>

namespace sales {
class TDMTelemarketing;
}

// What the customer profile window decides without a window: the
// registration mask, the receivables' re-read, the settings of the sales
// parameters it follows. Its loading is sales::atendimento::abrePerfilCliente,
// the same the call window's "Perfil" tab runs.
namespace sales::perfil {

// A document number shown through an edit mask of the "99.999.999/9999-99;0;_"
// kind: every '9', '0', '#', 'L', 'A' or 'C' of the mask's first part takes the
// next character of `valor`, any other character of the mask is copied (a '\'
// copies the character after it). The stored value carries no literals (the
// ";0" part). A mask that is empty leaves the value as it is; a value longer
// than the mask's places is shown unformatted rather than cut.
QString aplicaMascara(const QString& mascara, const QString& valor);

// The mask the registration shows for an entity type: the CNPJ mask for
// "J", the CPF mask for "F", none otherwise.
QString mascaraDocumento(const QString& tipoEntidade, const QString& mascaraCnpj, const QString& mascaraCpf);

// The configuration's two masks (VELNO.CONFIG_VELNO, one row).
struct MascarasDocumento {
    QString cnpj;
    QString cpf;
};
MascarasDocumento leMascaras(TDMTelemarketing& dm);

// The receivables again, for the boxes "Liquidados" and "Em Aberto".
void reabreTitulos(TDMTelemarketing& dm, double codigoCliente, double codigoEmpresa, bool liquidados, bool abertos);

// Whether the sales parameters of the company cut orders automatically
// (Q_ParametroVenda's CORTE_AUTOMATICO_PEDIDO = 1): the "Cortes" band shows.
bool corteAutomatico(TDMTelemarketing& dm, double codigoEmpresa);

// "10 Últimas Compras" for 10 orders, "Últimas Compras" otherwise.
QString tituloUltimasCompras(int quantidade);
inline QString perguntaCancelarPedido() { return QStringLiteral("Deseja cancelar o pedido selecionado ?"); }

} // namespace sales::perfil
