/*
 * Tests db::Query's handling of named parameters on a Connection that is never opened.
 * Parameterized cases check which colon-prefixed names become numbered placeholders and which
 * colons in quotes, casts and comments stay as written. Other tests cover case-insensitive names,
 * refusal of unknown names, the bound and unbound state, and how encodeParam turns each QVariant
 * type into text, a null flag and a type oid.
 */
#include "db/Query.h"

#include <QPoint>
#include <gtest/gtest.h>

using db::Query;

namespace {

// names lists each distinct parameter once, in order of first appearance, spelled as first
// written; its position matches the number of its placeholder.
struct ParseCase {
    const char* sql;
    const char* prepared;
    QStringList names;
};

class QueryParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(QueryParse, RewritesNamedParametersOnly)
{
    db::Connection c; // never opened: parsing needs no server
    Query q(c, QString::fromUtf8(GetParam().sql));
    EXPECT_EQ(q.preparedText(), QByteArray(GetParam().prepared));
    EXPECT_EQ(q.paramNames(), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QueryParse,
    ::testing::Values(
        ParseCase{"select * from t where a = :A and b = :b", "select * from t where a = $1 and b = $2", {"A", "b"}},
        // the same name in another case is the same parameter
        ParseCase{"where x = :Cod or y = :COD", "where x = $1 or y = $1", {"Cod"}},
        // quoted texts, quoted names, casts and comments keep their colons
        ParseCase{"select ':nao', \"a:b\", x::int from t -- :c\nwhere z = :z /* :d */",
                  "select ':nao', \"a:b\", x::int from t -- :c\nwhere z = $1 /* :d */", {"z"}},
        ParseCase{"select 'it''s :x' , :y", "select 'it''s :x' , $1", {"y"}},
        ParseCase{"do $$ begin v := 1; end $$", "do $$ begin v := 1; end $$", {}},
        ParseCase{"SELECT col FROM t WHERE k = :1\nAND (x = 2)", "SELECT col FROM t WHERE k = $1\nAND (x = 2)", {"1"}},
        ParseCase{"CAST(:x AS integer)", "CAST($1 AS integer)", {"x"}}));

TEST(QueryParams, UnknownNameIsRefusedAndNamesAreCaseInsensitive)
{
    db::Connection c;
    Query q(c, QStringLiteral("select :Empresa"));
    // Set with upper case and read back with lower case: both reach the parameter written as
    // :Empresa.
    q.setParam(QStringLiteral("EMPRESA"), 3);
    EXPECT_EQ(q.param(QStringLiteral("empresa")).toInt(), 3);
    // An unknown name throws instead of being silently ignored.
    EXPECT_THROW(q.setParam(QStringLiteral("outro"), 1), db::DbError);
}

TEST(QueryParams, AParameterNeverBoundStopsTheStatementAndIsNamed)
{
    db::Connection c; // never opened: the check comes before the server is asked
    Query q(c, QStringLiteral("select :Empresa, :Cliente"));
    q.setParam(QStringLiteral("empresa"), 3);
    EXPECT_TRUE(q.isBound(QStringLiteral("EMPRESA")));
    EXPECT_FALSE(q.isBound(QStringLiteral("cliente")));
    try {
        q.requireBound();
        ADD_FAILURE() << "accepted with :Cliente unbound";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Parâmetro 'Cliente' sem valor."));
    }
    // Clearing binds every parameter to null; unbinding or a new text starts over.
    q.clearParams();
    EXPECT_NO_THROW(q.requireBound());
    // unbindParams returns every parameter to unbound, unlike clearParams, which binds them to
    // null.
    q.unbindParams();
    EXPECT_FALSE(q.isBound(QStringLiteral("empresa")));
    q.setParam(QStringLiteral("empresa"), 3);
    // A new text starts with nothing bound, even for a name that had a value under the old text.
    q.setSql(QStringLiteral("select :Empresa"));
    EXPECT_FALSE(q.isBound(QStringLiteral("empresa")));
}

TEST(QueryParams, EncodesEachTypeInTheServersTextForm)
{
    // oid is the type hint passed with the value; 0, which libpq treats as "let the server infer",
    // is expected for every type but bool.
    struct Case { QVariant v; QByteArray text; bool null; unsigned oid; };
    const QList<Case> cases{
        {QVariant(), {}, true, 0},
        {QVariant(42), "42", false, 0},
        {QVariant(qlonglong(-7)), "-7", false, 0},
        {QVariant(1.5), "1.5", false, 0},
        {QVariant::fromValue(db::Decimal(12345, 2)), "123.45", false, 0},
        {QVariant(QStringLiteral("São Paulo")), QByteArray("S\xc3\xa3o Paulo"), false, 0},
        {QVariant(QDate(2026, 12, 16)), "2026-12-16", false, 0},
        {QVariant(QDateTime(QDate(2026, 12, 16), QTime(8, 5, 3))), "2026-12-16 08:05:03.000", false, 0},
        {QVariant(true), "t", false, 16},
    };
    for (const Case& k : cases) {
        QByteArray text;
        bool isNull = false;
        // The outputs start at values no case expects, so each case proves encodeParam writes all
        // three every time.
        unsigned oid = 99;
        db::encodeParam(k.v, text, isNull, oid);
        EXPECT_EQ(text, k.text) << k.v.typeName();
        EXPECT_EQ(isNull, k.null) << k.v.typeName();
        EXPECT_EQ(oid, k.oid) << k.v.typeName();
    }
    QByteArray t;
    bool n;
    unsigned o;
    // A type with no text form, such as QPoint, throws DbError instead of being sent.
    EXPECT_THROW(db::encodeParam(QVariant(QPoint(1, 1)), t, n, o), db::DbError);
}

} // namespace
