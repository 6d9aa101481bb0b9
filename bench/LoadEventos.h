#pragma once
// What a simulated agent tells the load controller: one JSON object a line on
// its standard output, prefixed "@ev " so that anything else the process
// prints (warnings of the module) is never taken for an event.
//   {"t":"item","ms":..}            an item add the flow confirmed, its time
//   {"t":"fin","ms":..,"cartao":..,"ok":..} a completion run to its end:
//                                   its time, card or not, completed or not
//   {"t":"shown","txt":..}          a message the agent saw
//   {"t":"outcome","k":..,"txt":..} what ended or interrupted a step
//                                   (lock_timeout, conn_lost, card_failed,
//                                   refused, validation, deadlock, error)
//   {"t":"pedido","pedido":..,"atendimento":..} an order begun (so an agent
//                                   that dies still names its order)
//   {"t":"order",...}               the order as the agent left it: its state
//                                   and the items it saw confirmed
//   {"t":"mismatch","n":..,"txt":..} what the agent found changed behind its
//                                   back after an interruption
//   {"t":"call"}                    a call ended (any outcome)
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace load {

inline constexpr const char* kPrefixo = "@ev ";

inline void emite(const QJsonObject& o)
{
    const QByteArray linha = kPrefixo + QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(linha.constData(), 1, std::size_t(linha.size()), stdout);
    std::fflush(stdout);
}

// The event of a line, or an empty object when the line is no event.
inline QJsonObject evento(const QByteArray& linha)
{
    if (!linha.startsWith(kPrefixo))
        return {};
    return QJsonDocument::fromJson(linha.mid(int(qstrlen(kPrefixo)))).object();
}

} // namespace load
