#pragma once
// The payment core's link operations as the windows hand them to the sales
// core (each on a new client), for tests against the fake checkout service.

#include "sales/CancelamentoPedido.h"

#include "CieloCheckout.h"

inline sales::OperacoesLink operacoesCheckoutTeste()
{
    sales::OperacoesLink o;
    o.consulta = [](const QString& p, QString& orderNumber) {
        payment::TCieloCheckout c;
        QString r;
        const QString res = c.ConsultarPagamentoIDLink(p, r);
        if (res == QLatin1String("OK"))
            orderNumber = payment::TCieloCheckout::getCamposJsonString(r, QStringLiteral("orderNumber"));
        return res;
    };
    o.cancelaTransacao = [](const QString& p) {
        payment::TCieloCheckout c;
        QString r;
        return c.CancelarTransacao(p, r);
    };
    o.exclui = [](const QString& p) {
        payment::TCieloCheckout c;
        QString r;
        return c.ExcluirLinkPagamento(p, r);
    };
    return o;
}
