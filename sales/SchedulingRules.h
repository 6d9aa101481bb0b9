#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

// The rules of a call-centre schedule that every window proposing a return
// call shares (the scheduling dialog and the occurrence dialog): the checks
// of its date and the texts of the customer's phones. Header-only, so any
// layer above the data layer uses them without linking the sales core.
namespace sales {

// Why a schedule cannot be saved (the first failing check).
enum class FalhaAgendamento { Nenhuma, TipoOcorrencia, DataAgenda, DataPassada, SemHorario };

// The checks before a schedule is saved. `agora` is the server's clock; it
// is only looked at for a new record or a changed date. A date at exactly
// midnight is reported as missing its time before it is compared with the
// clock, so "today 00:00" asks for the time.
inline FalhaAgendamento checaAgendamento(const QVariant& idTipoOcorrencia, const QDateTime& dataAgenda, bool novo,
                                         bool dataAlterada, const QDateTime& agora)
{
    if (idTipoOcorrencia.isNull() || idTipoOcorrencia.toString().trimmed().isEmpty())
        return FalhaAgendamento::TipoOcorrencia;
    if (!dataAgenda.isValid())
        return FalhaAgendamento::DataAgenda;
    if (dataAgenda.time() == QTime(0, 0))
        return FalhaAgendamento::SemHorario;
    if ((novo || dataAlterada) && agora > dataAgenda)
        return FalhaAgendamento::DataPassada;
    return FalhaAgendamento::Nenhuma;
}

// The message of a failed check ("" for Nenhuma).
inline QString mensagemAgendamento(FalhaAgendamento f)
{
    switch (f) {
    case FalhaAgendamento::TipoOcorrencia:
        return QStringLiteral("Tipo Ocorrência não informado!");
    case FalhaAgendamento::DataAgenda:
        return QStringLiteral("Data do Agendamento não informada!");
    case FalhaAgendamento::DataPassada:
        return QStringLiteral("Data do Agendamento tem que ser maior que a data e hora atual!");
    case FalhaAgendamento::SemHorario:
        return QStringLiteral("É necessário informar o Horário do Agendamento!");
    case FalhaAgendamento::Nenhuma:
        break;
    }
    return {};
}

// Text of a phone of VELNO_VEN.TELEFONE_ENTIDADE: "(" DDD, or DDI when DDD
// is empty, ")" number.
inline QString textoTelefone(const QString& ddd, const QString& ddi, const QString& numero)
{
    const QString prefixo = ddd.trimmed().isEmpty() ? ddi.trimmed() : ddd.trimmed();
    return QStringLiteral("(") + prefixo + QStringLiteral(")") + numero.trimmed();
}

// The name of a phone's type code ("CE" -> "Celular"); "" for another code.
inline QString tipoTelefone(const QString& codigo)
{
    static const QHash<QString, QString> nomes{
        {QStringLiteral("PR"), QStringLiteral("Principal")}, {QStringLiteral("CO"), QStringLiteral("Comercial")},
        {QStringLiteral("RS"), QStringLiteral("Residencial")}, {QStringLiteral("CE"), QStringLiteral("Celular")},
        {QStringLiteral("OU"), QStringLiteral("Outros")},     {QStringLiteral("RC"), QStringLiteral("Recado")},
        {QStringLiteral("FX"), QStringLiteral("Fax")}};
    return nomes.value(codigo.trimmed().toUpper());
}

} // namespace sales
