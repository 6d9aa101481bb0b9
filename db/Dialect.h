#pragma once
#include <QString>

namespace db {

// Every statement text that differs between the ERP's own database and the
// PostgreSQL stand-in lives here, so another dialect can be added without
// touching windows. Texts use named parameters; values are always bound.
struct Dialect {
    // Session set-up, in order, after every connect.
    static QString checkRolePassword() { return QStringLiteral("SELECT velno.verifica_senha_papel(:senha)"); }
    static QString setRole() { return QStringLiteral("SET ROLE velno_user"); }
    static QString setNlsParameters() { return QStringLiteral("CALL velno.set_nls_parameters()"); }
    static QString setEmpresa() { return QStringLiteral("CALL pkg_velno.set_empresa(:empresa)"); }

    static QString getEmpresa() { return QStringLiteral("SELECT pkg_velno.get_empresa() AS \"EMPRESA\""); }
    static QString usuarioBanco() { return QStringLiteral("SELECT SESSION_USER AS \"USER\""); }
    static QString serverClock() { return QStringLiteral("SELECT velno.sysdate() AS \"Data\""); }
    // The sequence's name is bound and resolved by the server, never pasted.
    static QString nextSequenceValue()
    {
        return QStringLiteral("SELECT nextval(CAST(:sequencia AS regclass)) AS \"SEQUENCIAL\"");
    }
    static QString deleteClausulaIn() { return QStringLiteral("DELETE FROM VELNO.CLAUSULA_IN WHERE CHAVE = :Chave"); }
    static QString insertClausulaIn(const char* column)
    {
        return QStringLiteral("INSERT INTO VELNO.CLAUSULA_IN ( CHAVE , %1 ) VALUES ( :CHAVE , :DADOS )")
            .arg(QLatin1String(column));
    }
    static QString entidadeAtiva()
    {
        return QStringLiteral("select ativa from velno_ven.entidade where id_entidade = :id_entidade");
    }
    // Name of the "current user" expression inside the module's SQL.
    static QString currentUser() { return QStringLiteral("SESSION_USER"); }
    static QString sysdate() { return QStringLiteral("velno.sysdate()"); }
    // The server clock's day, at midnight.
    static QString today() { return QStringLiteral("date_trunc('day', velno.sysdate())"); }
    // The session's company, as set at session set-up.
    static QString currentCompany() { return QStringLiteral("pkg_velno.get_empresa()"); }
};

} // namespace db
