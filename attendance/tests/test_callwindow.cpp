// The call window opened on the fixed test data: what it reads, shows and
// refuses, in Insert and Edit mode.
#include "test_callwindow_fixture.h"

using sales::atendimento::textoSemPedidosFaturados;

TEST_F(CallWindowTest, OpensANewOrderForAPlainCustomer)
{
    TF_TelemarketingAtendimento& f = abre(1001);
    EXPECT_EQ(TF_TelemarketingAtendimento::current(), &f);
    EXPECT_EQ(sales::DMTelemarketing(), &f.dm());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Atendimento"));
    EXPECT_EQ(f.pgcAtendimento->currentIndex(), 1);
    EXPECT_EQ(f.pnlPerfil->pnlDescricaoLimite->title(), QStringLiteral("Limite Crédito - Cliente"));
    EXPECT_EQ(f.pnlPerfil->dbLimiteCredito->text(), QStringLiteral("50.000,00"));
}

