#pragma once
// Price scenarios for the tests of the price sources and the item price
// rules, arranged either as the fixture source's answer or as rows of the
// stand-in that its price function turns into the same answer.
//
// Every scenario prices product 1 ("1001", net weight 1,300 kg) for customer
// 1005 (no agreement of its own in the fixed data), agent 1, company 1,
// condition 1 of a fresh 'UN' table with no bands and no condition rules.
#include "db/Decimal.h"
#include "db/GlobalLibrary.h"
#include "sales/PriceContext.h"
#include "testsupport/TestDatabase.h"

#include <QDate>
#include <QString>
#include <memory>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
namespace db {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
} // namespace db
namespace sales {
inline void PrintTo(const PrecosItem& p, std::ostream* os)
{
    *os << "{liberada " << p.vendaLiberada << ", tabela " << p.precoTabela.toString().toStdString() << ", minimo "
        << p.precoMinimo.toString().toStdString() << ", minimoTabela " << p.precoMinimoTabela.toString().toStdString()
        << ", maximo " << p.precoMaximo.toString().toStdString() << ", liberado "
        << p.precoLiberado.toString().toStdString() << ", acordo " << p.precoAcordo.toString().toStdString()
        << ", promocao " << p.precoPromocao.toString().toStdString() << ", fifo "
        << p.precoFifo.toString().toStdString() << ", peso " << p.pesoMinimoNegociado.toString().toStdString()
        << ", base " << p.tabelaPrecoBase << "/"
        << (p.sequencialProdutoBase ? std::to_string(*p.sequencialProdutoBase) : std::string("null")) << "/"
        << p.numeroTabelaBase << "/" << p.precoBase.toString().toStdString() << "}";
}
} // namespace sales

namespace cenario {

inline db::Decimal D(const char* text) { return db::Decimal::fromUtf8(text); }

constexpr qint64 kProduto = 1;
constexpr qint64 kCliente = 1005;
constexpr qint64 kRepresentante = 1;
constexpr qint64 kEmpresa = 1;
constexpr qint64 kCondicao = 1;

// What the stand-in holds about the product; a price of 0 is "no row" or
// "null".
struct FatosPreco {
    bool naTabela = true;                       // the table prices the product
    db::Decimal preco = D("50.0000");           // ITEM_PRECO.PRECO
    db::Decimal minimo;                         // ITEM_PRECO.PRECO_MINIMO
    db::Decimal maximo;                         // ITEM_PRECO.PRECO_MAXIMO
    db::Decimal pesoMinimo;                     // ITEM_PRECO.PESO_MINIMO_NEGOCIADO
    db::Decimal liberado;                       // a released price for the customer, in force
    db::Decimal pesoLiberado;                   // its committed weight
    db::Decimal promocao;                       // a promotion in force
    db::Decimal fifo;                           // the product's price in a FIFO campaign of the table
    db::Decimal acordoPercentual;               // an agreement of the customer (0 = none)
    bool acordoAcresce = false;                 // the agreement adds to the price
    enum class Base { Nenhuma, ComProduto, SemProduto } base = Base::Nenhuma;
    db::Decimal precoBase = D("50.0000");       // the base table's price of the product
};

// The ids a scenario was arranged under.
struct Arranjo {
    qint64 tabela = 0;
    qint64 numeroTabelaBase = 0;
    qint64 campanha = 0; // 0 when the scenario has no FIFO price
};

// The stand-in's rules, for the rows a scenario writes: what the price
// function answers when asked with (or without) the scenario's campaign.
inline sales::PrecosItem respostaEsperada(const FatosPreco& f, const Arranjo& a, bool comCampanha)
{
    sales::PrecosItem p;
    p.tabelaPrecoBase = f.base == FatosPreco::Base::Nenhuma ? 0 : a.numeroTabelaBase;
    p.numeroTabelaBase = p.tabelaPrecoBase;
    p.sequencialProdutoBase = f.base == FatosPreco::Base::SemProduto ? std::nullopt : std::optional<qint64>(
                                                                           f.base == FatosPreco::Base::Nenhuma ? 0 : kProduto);
    p.precoBase = f.base == FatosPreco::Base::ComProduto ? f.precoBase : db::Decimal();
    p.precoLiberado = f.liberado;
    p.precoPromocao = f.promocao;
    const bool fifo = comCampanha && !f.fifo.isZero();
    p.precoFifo = fifo ? f.fifo : db::Decimal();
    if (!f.naTabela) {
        p.pesoMinimoNegociado = !f.liberado.isZero() ? f.pesoLiberado : db::Decimal();
        return p;
    }
    p.vendaLiberada = 1;
    p.precoTabela = f.preco;
    p.precoMinimo = f.minimo;
    p.precoMinimoTabela = f.minimo;
    p.precoMaximo = f.maximo;
    p.pesoMinimoNegociado = !f.liberado.isZero() && !f.pesoLiberado.isZero() ? f.pesoLiberado : f.pesoMinimo;
    if (!f.acordoPercentual.isZero()) {
        const db::Decimal base = fifo ? f.fifo : f.preco;
        const db::Decimal fator = f.acordoAcresce ? db::Decimal::fromInt(100) + f.acordoPercentual
                                                  : db::Decimal::fromInt(100) - f.acordoPercentual;
        p.precoAcordo = db::Decimal::divide(base * fator, db::Decimal::fromInt(100), 4);
    }
    return p;
}

// The fixture source, answering what the stand-in would.
class BackendFixo {
public:
    static constexpr bool kBanco = false;
    void prepara() {}
    sales::FontePrecos& fonte() { return m_fonte; }
    sales::FontePrecosFixa& fixa() { return m_fonte; }
    QDate hoje() const { return QDate(2026, 3, 10); }

    Arranjo arranja(const FatosPreco& f, int n, bool comCampanha)
    {
        Arranjo a{9100 + n, f.base == FatosPreco::Base::Nenhuma ? 0 : 9600 + n, f.fifo.isZero() ? 0 : 9100 + n};
        m_fonte.defineTabela(a.tabela, QStringLiteral("UN"));
        if (f.naTabela || !f.liberado.isZero() || !f.promocao.isZero())
            m_fonte.define(a.tabela, kProduto, respostaEsperada(f, a, comCampanha));
        return a;
    }
    void tipoTabela(qint64 tabela, const QString& tipo) { m_fonte.defineTabela(tabela, tipo); }
    void condicaoConfigurada(std::optional<qint64> c) { m_fonte.defineCondicaoConfigurada(c); }

private:
    sales::FontePrecosFixa m_fonte;
};

// The database-backed source on a test database; the rows are written
// through the cluster's superuser, as the ERP's people would enter them.
class BackendBanco {
public:
    static constexpr bool kBanco = true;
    ~BackendBanco()
    {
        if (m_lib)
            db::TGlobal_Library::setInstance(nullptr);
    }
    void prepara()
    {
        m_tdb = std::make_unique<testsupport::TestDatabase>();
        m_lib = std::make_unique<db::TGlobal_Library>();
        db::TGlobal_Library::setInstance(m_lib.get());
        m_lib->DBXConnection().setParams(m_tdb->params());
        m_lib->DBXConnection().open();
        m_fonte = std::make_unique<sales::FontePrecosBanco>(m_lib->DBXConnection());
        m_hoje = QDate::fromString(m_tdb->adminScalar(QStringLiteral("SELECT CAST(velno.sysdate() AS date)")),
                                   Qt::ISODate);
    }
    sales::FontePrecos& fonte() { return *m_fonte; }
    QDate hoje() const { return m_hoje; }
    testsupport::TestDatabase& tdb() { return *m_tdb; }

    Arranjo arranja(const FatosPreco& f, int n, bool /*comCampanha: the function decides*/)
    {
        Arranjo a{9100 + n, f.base == FatosPreco::Base::Nenhuma ? 0 : 9600 + n, f.fifo.isZero() ? 0 : 9100 + n};
        auto exec = [&](const QString& sql) { m_tdb->adminExec(sql); };
        const QString vigencia = QStringLiteral("velno.sysdate() - INTERVAL '1 day', velno.sysdate() + INTERVAL '1 day'");
        // Agreements are the customer's, whatever the table: one scenario's at a time.
        exec(QStringLiteral("DELETE FROM velno_ven.condicao_desconto WHERE codigo_cliente = %1").arg(kCliente));
        if (f.base != FatosPreco::Base::Nenhuma) {
            exec(QStringLiteral("INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa,"
                                " numero_tabela, descricao, tipo_preco) VALUES (%1, 1, %1, 'BASE DE TESTE', 'UN')")
                     .arg(a.numeroTabelaBase));
            if (f.base == FatosPreco::Base::ComProduto)
                exec(QStringLiteral("INSERT INTO velno_ven.item_preco (sequencial_tabela_preco, sequencial_produto,"
                                    " preco) VALUES (%1, %2, %3)")
                         .arg(a.numeroTabelaBase)
                         .arg(kProduto)
                         .arg(f.precoBase.toString()));
        }
        exec(QStringLiteral("INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa, numero_tabela,"
                            " descricao, tipo_preco, sequencial_tabela_preco_base)"
                            " VALUES (%1, 1, %1, 'TABELA DE TESTE', 'UN', %2)")
                 .arg(a.tabela)
                 .arg(a.numeroTabelaBase ? QString::number(a.numeroTabelaBase) : QStringLiteral("NULL")));
        if (f.naTabela)
            exec(QStringLiteral("INSERT INTO velno_ven.item_preco (sequencial_tabela_preco, sequencial_produto, preco,"
                                " preco_minimo, preco_maximo, peso_minimo_negociado) VALUES (%1, %2, %3, %4, %5, %6)")
                     .arg(a.tabela)
                     .arg(kProduto)
                     .arg(f.preco.toString(), nulo(f.minimo), nulo(f.maximo), nulo(f.pesoMinimo)));
        if (!f.liberado.isZero())
            exec(QStringLiteral("INSERT INTO velno_ven.preco_liberado (codigo_cliente, sequencial_produto,"
                                " sequencial_tabela_preco, preco, peso_minimo_negociado, data_inicial, data_final)"
                                " VALUES (%1, %2, %3, %4, %5, %6)")
                     .arg(kCliente)
                     .arg(kProduto)
                     .arg(a.tabela)
                     .arg(f.liberado.toString(), nulo(f.pesoLiberado), vigencia));
        if (!f.promocao.isZero())
            exec(QStringLiteral("INSERT INTO velno_ven.promocao (sequencial_tabela_preco, sequencial_produto,"
                                " preco_promocional, data_inicial, data_final) VALUES (%1, %2, %3, %4)")
                     .arg(a.tabela)
                     .arg(kProduto)
                     .arg(f.promocao.toString(), vigencia));
        if (a.campanha) {
            exec(QStringLiteral("INSERT INTO velno_ven.campanha_fifo (id_campanha_fifo, codigo_empresa, descricao,"
                                " data_vigencia_inicial, data_vigencia_final) VALUES (%1, 1, 'CAMPANHA DE TESTE', %2)")
                     .arg(a.campanha)
                     .arg(vigencia));
            exec(QStringLiteral("INSERT INTO velno_ven.campanha_fifo_representante VALUES (%1, %2)")
                     .arg(a.campanha)
                     .arg(kRepresentante));
            exec(QStringLiteral("INSERT INTO velno_ven.campanha_fifo_tabela_preco VALUES (%1, %2)")
                     .arg(a.campanha)
                     .arg(a.tabela));
            exec(QStringLiteral("INSERT INTO velno_ven.campanha_fifo_produto VALUES (%1, %2, %3)")
                     .arg(a.campanha)
                     .arg(kProduto)
                     .arg(f.fifo.toString()));
        }
        if (!f.acordoPercentual.isZero())
            exec(QStringLiteral("INSERT INTO velno_ven.condicao_desconto (codigo_cliente, desconto_financeiro,"
                                " desconto_financeiro_acrescido, desconto_acrescido_fifo) VALUES (%1, %2, %3, %3)")
                     .arg(kCliente)
                     .arg(f.acordoPercentual.toString())
                     .arg(f.acordoAcresce ? 1 : 0));
        return a;
    }
    void tipoTabela(qint64 tabela, const QString& tipo)
    {
        m_tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa,"
                                        " numero_tabela, descricao, tipo_preco) VALUES (%1, 1, %1, 'TIPO', '%2')")
                             .arg(tabela)
                             .arg(tipo));
    }
    void condicaoConfigurada(std::optional<qint64> c)
    {
        m_tdb->adminExec(QStringLiteral("UPDATE velno.config_velno SET condicao_pagamento_vista = %1")
                             .arg(c ? QString::number(*c) : QStringLiteral("NULL")));
    }

private:
    static QString nulo(const db::Decimal& d) { return d.isZero() ? QStringLiteral("NULL") : d.toString(); }

    std::unique_ptr<testsupport::TestDatabase> m_tdb;
    std::unique_ptr<db::TGlobal_Library> m_lib;
    std::unique_ptr<sales::FontePrecosBanco> m_fonte;
    QDate m_hoje;
};

// The context of a scenario's item: the fixed terms, the scenario's table,
// `campanha` as the item's campaign.
inline sales::PriceContext contexto(const Arranjo& a, const QDate& data, qint64 campanha = 0)
{
    sales::PriceContext c;
    c.seqTabelaPreco = a.tabela;
    c.seqProduto = kProduto;
    c.codigoEmpresa = kEmpresa;
    c.codigoCliente = kCliente;
    c.seqCondicaoPagamento = kCondicao;
    c.data = data;
    c.sequencialLinha = 1;
    c.codigoRepresentante = kRepresentante;
    c.peso = D("2.000");
    c.idCampanhaFifo = campanha;
    return c;
}

// A typed test run once over each source: the fixture source and the
// stand-in's (skipped without a database).
template <typename Backend>
class SobreCadaFonte : public ::testing::Test {
protected:
    void SetUp() override
    {
        if constexpr (Backend::kBanco)
            VELNO_REQUIRE_DB();
        backend.prepara();
    }
    Backend backend;
};
using Fontes = ::testing::Types<BackendFixo, BackendBanco>;

} // namespace cenario
