#pragma once
#include "sales/StatementDef.h"

#include <QList>

// Statements of the work-list window. Each is named after its dataset stem,
// keeps its :NAME parameters and carries the display formats of its columns;
// the window only binds and opens them.
namespace worklist {

using sales::FieldFormat;
using sales::StatementDef;

// The ERP's list function plus the window's own computed columns (the
// attendance hour, the day a row falls on, LEGENDA) and the day counters.
// :MEUS_CLIENTES (1 or 0), :P_TIPO_VISUALIZACAO, :P_DATA_INICIO_SEMANA (date).
StatementDef qTelemarketing();
// Companies the user may work for, with the way each names its customers
// (TIPO_NOME_CLIENTE: 'R' = Razão Social, else Nome Fantasia).
StatementDef qEmpresa();
StatementDef qParametroCRM();   // :p_codigo_empresa -- the company's call-centre parameters
StatementDef qValidaUsuario();  // :CODIGO_EMPRESA -- credit control and the user's permission to request
StatementDef qCardHoje();       // :CODIGO_EMPRESA -- orders the user typed today (TOTAL_VENDAS_DIA)

// Every statement above, in the order listed.
QList<StatementDef> workListStatements();

} // namespace worklist
