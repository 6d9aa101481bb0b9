#pragma once
#include "sales/DMChain.h"
#include "db/ProviderFlags.h"
#include "sales/SessionPrompts.h"
#include "sales/StatementDef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

namespace sales {

// The window that owns an instance; forwarded dataset events reach only
// the owner they are meant for.
enum class DMOwner { Nenhum, Atendimento, PerfilCliente };

// Handlers the owning window installs for the dataset events the module
// forwards. Each runs after the module's own part of the event. A "before"
// handler cancels the operation by throwing.
struct DMEventosJanela {
    using Handler = std::function<void(db::ClientDataSet&)>;
    // profile window
    Handler CDS_FinanceiroAfterOpen, CDS_FinanceiroRedeAfterOpen, CDS_ClienteAfterOpen;
    // call window
    Handler CDS_ConsultaPrecosAfterOpen;
    Handler CDS_PedidoAfterInsert, CDS_PedidoBeforePost;
    Handler Q_TempItemPedidoBeforeOpen;
    Handler CDS_TempItemPedidoAfterOpen, CDS_TempItemPedidoBeforePost, CDS_TempItemPedidoAfterPost,
        CDS_TempItemPedidoAfterScroll;
    // The query of the temporary items is read whole by its provider and
    // never moves a cursor of its own: its "after scroll" runs when the
    // client dataset's row changes, right after CDS_TempItemPedidoAfterScroll.
    Handler Q_TempItemPedidoAfterScroll;
    Handler CDS_ItemPedidoEdicaoBeforePost, CDS_ItemPedidoEdicaoBeforeDelete;
    Handler CDS_ItemDistribuicaoRedeBeforePost;
};

// Scratch keys of VELNO.CLAUSULA_IN that belong to one instance: the
// customer whose credit is shown, the customer or its chain's stores (credit
// summary and graphs), the days of the graph period.
struct ChavesRascunho {
    int cliente = 0;
    int clientesRede = 0;
    int diasGrafico = 0;
};

// The call session's data module: every dataset one call (or one customer
// profile) reads and writes, the order being taken with its items, and the
// module's routines. Each window creates its own instance; DMTelemarketing()
// is the most recently created instance that is still alive.
//
// Scratch data belongs to its owner. Only the call window's instance
// (DMOwner::Atendimento) empties the session's temporary order items, when it
// is created and when it is freed; an instance of the profile window or of a
// work list leaves them alone. Each live instance fills and reads its own
// scratch keys (chavesRascunho), never the fixed keys other windows use, so
// the profile window opened during a call does not replace the call's lists.
class TDMTelemarketing {
public:
    // `prompts` answers for a person (warnings, questions, refused changes);
    // both it and `conn` outlive the instance.
    TDMTelemarketing(db::Connection& conn, SessionPrompts& prompts, DMOwner owner = DMOwner::Nenhum);
    ~TDMTelemarketing();
    TDMTelemarketing(const TDMTelemarketing&) = delete;
    TDMTelemarketing& operator=(const TDMTelemarketing&) = delete;

    DMOwner owner() const { return m_owner; }
    const ChavesRascunho& chavesRascunho() const { return m_chaves; }
    db::Connection& connection() const { return m_conn; }
    SessionPrompts& prompts() const { return m_prompts; }

    // "Insert" for a new order, "Edit" for an existing one.
    QString Query_State;
    // The current order's items: CDS_TempItemPedido (new order) or
    // CDS_ItemPedidoEdicao (edited order); unset until the call window chooses.
    db::ClientDataSet* CDS_Item = nullptr;
    DMChain* DTS_Item = nullptr;
    // Points CDS_Item / DTS_Item at the temporary items (new order) or at the
    // items of the order being edited.
    void usarItensPedidoNovo(bool novo);

    DMEventosJanela eventosJanela;

    // ---- datasets
    // Adds a statement (a catalogue's) as a chain; a name already present
    // gets the new statement.
    DMChain& adicionar(const StatementDef& def);
    void adicionar(const QList<StatementDef>& defs);
    // The chain of a name: "Q_Cliente", "CDS_Cliente" or "Cliente" (letter
    // case ignored). Throws DbError for a name the module does not have.
    DMChain& chain(QStringView name) const;
    bool temChain(QStringView name) const;
    db::ClientDataSet& cds(QStringView name) const;

    db::ClientDataSet& CDS_Pedido() const;
    db::ClientDataSet& CDS_TempItemPedido() const;
    db::ClientDataSet& CDS_ItemPedidoEdicao() const;
    db::ClientDataSet& CDS_Categoria() const;
    db::ClientDataSet& cds_tabelapreco() const;

    // ---- routines
    // The order category to propose (0 when none, after a warning). The
    // filter mode comes from Q_ParametrosVendas when it is open for the
    // company, else from the sales parameters' table.
    // Throws DbError for a filter mode outside 0..3.
    double buscaCategoriasPedido(double codigoEmpresa, double codigoRepresentante, double codigoCliente);
    // The charge type to propose: the customer's, else that of its last
    // invoiced order (one statement), else the company's default from the
    // open Q_ParametrosVendas.
    double buscaEspecieCobrancaPadrao(double codigoEmpresa, double codigoCliente, double codigoCategoria,
                                      double sequencialCondicaoPagamento);
    // Installs the price-table list and returns its statement: the
    // statement keeps its :NAME parameters and the values are bound. Throws
    // DbError for a value that is not a finite number.
    QString ConsultaTabelaPreco(double ACodigoCliente, double ACodigoRepresentante, double ATabelaPrecoDescentralizada,
                                double ACodigoEmpresa, double ASequencialTabelaPreco);
    void apagaTempItemPedido();

    // ---- after a lost database session (see db::Connection)
    // The call window's instance listens to its connection's reconnections:
    // the new session starts without the temporary items, so they are
    // rebuilt at once from the order's stored items (a new order whose
    // header is written), then `aoReconectar` runs, for the window to re-read
    // what it shows once the interrupted action has ended.
    std::function<void()> aoReconectar;
    // One statement: the temporary items of the current new order from its
    // stored items (values as the edited order's item list computes them);
    // nothing for an edited order or one not written yet.
    void restauraItensTemporarios();
    // The current order's items read again from the database into CDS_Item.
    void releItensPedido();

    // Fills this instance's credit lists (Q_ClausulaInCredito, one
    // statement): the customer under its customer key; under its chain key
    // the chain's stores when `cnpjMatriz` is not blank (pass it empty when
    // the chain is to be ignored), else the customer alone.
    void preencheClientesCredito(double codigoCliente, const QString& cnpj, const QString& cnpjMatriz);
    // One date per day of the graph period under this instance's graph key.
    void preencheDiasGrafico();

    static void SetFlagKey(db::ClientDataSet& DataSet, const QStringList& Keys);
    static void SetFlagField(db::ClientDataSet& DataSet, const QStringList& Field, db::ProviderFlags Flags);

    // Sets the display formats of a client dataset (its statement's), as
    // each time it opens.
    static void aplicaFormatos(db::ClientDataSet& ds, const QList<FieldFormat>& formatos);

    // Message shown when no category is found for a filter mode.
    static QString mensagemCategoriaNaoLocalizada(int modo);
    // Decimal text of a program number for a message; throws for a value
    // that is not a finite number.
    static QString textoNumero(double valor);

private:
    void montaEventos(DMChain& c);
    // What the module binds at every open of its statements: its mode and
    // its scratch keys.
    QVariantMap parametrosDoModulo() const;
    void apagaRascunho();
    void forward(DMOwner destino, const DMEventosJanela::Handler& h, db::ClientDataSet& ds) const;
    static void novoItem(db::ClientDataSet& ds);

    DMOwner m_owner;
    int m_slot;              // this instance's block of scratch keys
    ChavesRascunho m_chaves;
    bool m_rascunhoUsado = false;
    int m_ouvinteReconexao = 0;
    db::Connection& m_conn;
    SessionPrompts& m_prompts;
    std::map<QString, std::unique_ptr<DMChain>> m_chains; // by upper-case stem
};

// The most recently created instance that is still alive (nullptr when none).
// Freeing an instance makes the previous live one current again, so the
// reference never points at a freed instance.
TDMTelemarketing* DMTelemarketing();

} // namespace sales
