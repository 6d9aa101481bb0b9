#pragma once
#include "testsupport/ModuleDatabaseTest.h"

// A copied test database with the rows an occurrence writes counted behind
// the module's back.
class OcorrenciaFixture : public testsupport::ModuleDatabaseTest {
protected:
    int conta(const QString& tabela, const QString& condicao = QStringLiteral("true"))
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(tabela, condicao)).toInt();
    }
    int historicos() { return conta(QStringLiteral("velno_crm.historico_ocorrencia")); }
    int atendimentos() { return conta(QStringLiteral("velno_crm.atendimento_callcenter")); }
    int agendas() { return conta(QStringLiteral("velno_crm.agenda_callcenter")); }
};
