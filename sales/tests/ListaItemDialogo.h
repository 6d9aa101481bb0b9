#pragma once
// The call's price list as the item dialog and the item rules read it: the
// product, its code and description, the unit the item is sold in, quantity,
// prices, the observation and (unless left out) the campaign column. Made
// again from nothing, without rows.
#include "db/ClientDataSet.h"

namespace listaitem {

enum class Campanha { Com, Sem };

inline void criaLista(db::ClientDataSet& lista, Campanha campanha = Campanha::Com)
{
    using db::FieldDef;
    using db::FieldType;
    lista.close();
    lista.clearFields();
    QList<FieldDef> campos{FieldDef{.name = QStringLiteral("SEQUENCIAL_PRODUTO"), .type = FieldType::Int32},
                           FieldDef{.name = QStringLiteral("CODIGO_PRODUTO"), .type = FieldType::Int32},
                           FieldDef{.name = QStringLiteral("DESCRICAO"), .type = FieldType::Text},
                           FieldDef{.name = QStringLiteral("UNIDADE_MEDIDA_PEDIDO"), .type = FieldType::Text},
                           FieldDef{.name = QStringLiteral("QUANTIDADE"), .type = FieldType::Decimal, .scale = 3},
                           FieldDef{.name = QStringLiteral("VALOR_UNITARIO"), .type = FieldType::Decimal, .scale = 4},
                           FieldDef{.name = QStringLiteral("VALOR_TOTAL"), .type = FieldType::Decimal, .scale = 2},
                           FieldDef{.name = QStringLiteral("OBSERVACAO_ITEM"), .type = FieldType::Text}};
    if (campanha == Campanha::Com)
        campos << FieldDef{.name = QStringLiteral("ID_CAMPANHA_FIFO"), .type = FieldType::Int32};
    lista.createDataSet(campos);
}

} // namespace listaitem
