#pragma once
#include "db/DbError.h"
#include "db/SharedRoutines.h"

#include <QString>
#include <QVariant>

// Whether the customer and the agent of a call or an order are active in
// the entity register: the work list asks before a call starts; the order
// header asks before it is written. One check, one pair of messages.
namespace sales::entidades {

enum class Entidades { Ativas, ClienteInativo, AgenteInativo };

inline QString mensagemClienteInativo()
{
    return QStringLiteral("Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
}

inline QString mensagemAgenteInativo()
{
    return QStringLiteral("Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
}

// The entity id of a customer or agent; a missing one is an error naming it
// (a register without its entity is a fault to fix, not an inactive one).
inline double entidadeDe(db::Connection& c, const QString& tabela, const QString& chave, double codigo, const QString& quem)
{
    const QVariant v = db::BuscaValor(c, tabela, QStringLiteral("id_entidade"), chave, QString(), codigo);
    bool ok = false;
    const double id = v.isNull() ? 0 : v.toString().toDouble(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("%1 %2 sem entidade no cadastro.").arg(quem).arg(codigo, 0, 'f', 0));
    return id;
}

// The customer's (code not 0) and then the agent's (code not 0) entity: the
// first inactive one, or Ativas. A customer or agent without an entity id
// throws db::DbError naming it.
inline Entidades checaEntidades(db::Connection& c, double codigoCliente, double codigoAgente)
{
    if (codigoCliente != 0 &&
        db::EntidadeAtiva(c, entidadeDe(c, QStringLiteral("VELNO_FIN.Cliente"), QStringLiteral("codigo_cliente"), codigoCliente,
                                        QStringLiteral("Cliente"))) == 0)
        return Entidades::ClienteInativo;
    if (codigoAgente != 0 &&
        db::EntidadeAtiva(c, entidadeDe(c, QStringLiteral("VELNO_FIN.representante"), QStringLiteral("codigo_representante"),
                                        codigoAgente, QStringLiteral("Agente"))) == 0)
        return Entidades::AgenteInativo;
    return Entidades::Ativas;
}

} // namespace sales::entidades
