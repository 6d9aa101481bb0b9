// The call's product list panel (offscreen) over 5,000 products held in
// memory, as the agent narrows it:
//   productlist_filter_ms  one filter-box change: the boxes' reaction, the
//                          filtering and the grid repainted (median over
//                          every box, ticked and unticked; goal 30 or less)
//   productlist_search_ms  one keystroke of a description search typed
//                          letter by letter, with the grid repainted
//                          (median; goal 20 or less)
// Needs no database: the rows are built in memory with the list's columns.
#include "bench/BenchSupport.h"
#include "attendance/PainelListaProdutos.h"
#include "sales/tests/ListaProdutosEmMemoria.h"

#include "framework/BandedGrid.h"
#include "framework/DebounceTimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;
using sales::lista::teste::Produto;

constexpr int kProdutos = 5000;

// Names a food distributor sells: kind, variety, brand, pack.
QString descricao(int i)
{
    static const char* const tipos[] = {"QUEIJO", "PRESUNTO", "SALAME", "MORTADELA", "LINGUICA", "PEITO DE PERU",
                                        "FILE DE TILAPIA", "PICANHA", "ALCATRA", "COXA DE FRANGO", "REFRIGERANTE",
                                        "AGUA MINERAL", "PAO DE QUEIJO", "IOGURTE", "MANTEIGA", "REQUEIJAO"};
    static const char* const variedades[] = {"MUSSARELA", "PRATO", "DEFUMADO", "COZIDO", "ITALIANO", "TOSCANA",
                                             "CONGELADO", "RESFRIADO", "COLA", "NATURAL", "INTEGRAL", "COM SAL"};
    static const char* const marcas[] = {"SADIA", "PERDIGAO", "SEARA", "AURORA", "FRIMESA", "TIROLEZ", "ITAMBE"};
    static const char* const embalagens[] = {"KG", "500G", "1KG", "2L", "200G", "CX 12UN", "PCT 1KG"};
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(tipos[i % 16]), QLatin1String(variedades[(i / 16) % 12]), QLatin1String(marcas[(i / 7) % 7]),
             QLatin1String(embalagens[(i / 3) % 7]));
}

void preenche(db::ClientDataSet& lista)
{
    sales::lista::teste::criaLista(lista);
    lista.disableControls();
    for (int i = 1; i <= kProdutos; ++i) {
        Produto p;
        p.sequencial = 100000 + i;
        p.codigo = i;
        p.descricao = descricao(i);
        p.preco = "12.3400";
        if (i % 20 == 0)
            p.promocional = "10.9900";
        if (i % 7 == 0)
            p.estoquePeso = "0";
        if (i % 100 == 0)
            p.quantidade = "4.000";
        if (i % 10 == 0)
            p.ultimaPeso = "12.500";
        if (i % 50 == 0)
            p.corteQtde = "2";
        p.faixas = {10, 20, 30, 0, 0, 0};
        p.variacao = true;
        sales::lista::teste::adiciona(lista, p);
    }
    lista.mergeChangeLog();
    lista.enableControls();
    lista.first();
}

} // namespace

int main(int argc, char** argv)
{
    const auto config = bench::prepareWindowProcess();
    QApplication app(argc, argv);

    db::ClientDataSet lista(QStringLiteral("CDS_ConsultaPrecos"));
    preenche(lista);
    QSet<qint64> comprados;
    for (int i = 1; i <= kProdutos; i += 3)
        comprados.insert(100000 + i);

    QWidget janela;
    janela.resize(1366, 600);
    auto* painel = new attendance::PainelListaProdutos(&janela);
    painel->resize(janela.size());
    painel->setLista(&lista);
    painel->setLeitorComprados([&] { return comprados; });
    painel->setBandaCortesVisivel(true);
    painel->listaAberta();
    janela.show();
    QApplication::processEvents();

    // Every box ticked and unticked in turn: each change reacts, filters
    // (the timer is flushed instead of waited for) and repaints.
    std::vector<double> filtro;
    const QList<QCheckBox*> caixas = painel->caixasFiltro();
    for (int rodada = 0; rodada < 5; ++rodada) {
        for (int i = 1; i < caixas.size(); ++i) {
            for (bool marca : {true, false}) {
                const auto t0 = Clock::now();
                caixas[i]->setChecked(marca);
                fw::DebounceTimer::flushAll();
                painel->grdConsultaPrecos->repaint();
                filtro.push_back(ms(t0, Clock::now()));
            }
        }
        // TODOS off (three boxes at once) and on again.
        for (bool marca : {false, true}) {
            const auto t0 = Clock::now();
            caixas[0]->setChecked(marca);
            fw::DebounceTimer::flushAll();
            painel->grdConsultaPrecos->repaint();
            filtro.push_back(ms(t0, Clock::now()));
        }
    }

    // A description typed letter by letter, over the whole list.
    std::vector<double> busca;
    for (const char* texto : {"queijo mussarela", "file de tilapia", "seara", "pao de queijo congelado"}) {
        painel->edtPesquisa->clear();
        for (const char* c = texto; *c; ++c) {
            const auto t0 = Clock::now();
            QTest::keyClick(painel->edtPesquisa, *c);
            painel->grdConsultaPrecos->repaint();
            busca.push_back(ms(t0, Clock::now()));
        }
    }

    std::printf("productlist_rows: %d products\n", lista.storage().rowCount());
    std::printf("productlist_filter_ms: %.2f ms\n", median(filtro));
    std::printf("productlist_search_ms: %.2f ms\n", median(busca));
    return 0;
}
