#pragma once

// The generated insert, count, update and delete statements and the stored-procedure call of one
// target, and the target's names quoted as they write them. Users see these texts as the starting
// point of their own SQL, so their exact form (blanks included) matters.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

class TStatementBuilder
{
public:
    // The builder reads Connection (target, table type, transformation, user-defined SQL) with
    // every statement it builds: Connection outlives it, and may change between two statements.
    explicit TStatementBuilder(const TWriterConnection &Connection);

    TStatementBuilder(const TStatementBuilder &) = delete;
    TStatementBuilder &operator=(const TStatementBuilder &) = delete;

    // The identifier quotes and the name prefix of the connection, as it stands now.
    void UseConnectionQuotes();
    // The quote a connected driver reports for identifiers, where the configuration could only
    // guess (the double-quote default): the statements of Fields are built again with it, in "?"
    // form. False when nothing changed.
    bool UseDriverIdentifierQuote(const QString &Quote, TZELFieldDefs &Fields);

    // The statements the transformation type needs, into the texts below. ODBC chooses "?" markers
    // bound by position; otherwise ":F" + FieldNo. N is the number of insert parameters.
    QString CreateStatements(TZELFieldDefs &FieldsList, int &N, bool ODBC);
    QString CreateInsertStatement(TZELFieldDefs &FieldsList, int &N, bool ODBC);
    QString CreateODBCProcedureCall(TZELFieldDefs &FieldsList, int &N);
    QString CreateCountStatement(TZELFieldDefs &FieldsList, bool ODBC);
    QString CreateDeleteStatement(TZELFieldDefs &FieldsList, bool ODBC);
    QString CreateUpdateStatement(TZELFieldDefs &FieldsList, bool ODBC);

    // Column name as the statements write it: the target's identifier quotes, embedded quote
    // characters doubled, so that no field name can change what a statement does.
    QString QuotedName(const QString &Name) const;
    // The target table or procedure: dot-separated parts that are plain identifiers or already
    // properly quoted stay as written; any other part is quoted.
    QString QuotedTarget() const;
    // Any table name by the same rule.
    QString QuotedTableName(const QString &Name) const;

    // The texts CreateStatements built; the editor shows them as the starting point of
    // user-defined SQL.
    QString InsertSQL;
    QString CountSQL;
    QString UpdateSQL;
    QString DeleteSQL;

private:
    QString StatementItem(TZELFieldDef &F, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                          bool BlankBeforeMarker);
    QStringList KeyConditions(TZELFieldDefs &FieldsList, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                              bool BlankBeforeMarker);

    const TWriterConnection &FConnection;
    QString FP;
    QString FSQ;
    QString FEQ;
};

// Text without leading and trailing blanks and control characters (codes up to 32); a non-breaking
// space stays.
QString TrimControls(const QString &Text);
// The same part of Text, without a copy.
QStringView TrimmedControls(QStringView Text);

} // namespace ferrolin
