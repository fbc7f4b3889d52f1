// The generated insert, count, update and delete statements and the stored-procedure call. Users see
// these texts as the starting point of their own SQL, so their exact form (blanks included) matters.

#include "writers/StatementBuilder.h"

#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "writers/WriterLoad.h"

#include <QRegularExpression>

namespace ferrolin {

namespace {

// A named marker carries the field's own number, so field 7 gives ":F7" wherever it stands in the
// statement; "?" carries nothing and depends on the stored positions.
QString Marker(const TZELFieldDef &F, bool ODBC)
{
    return ODBC ? QStringLiteral("?") : QStringLiteral(":F") + QString::number(F.FieldNo);
}

// Replaces the final comma of a non-empty list by a blank.
void DropLastComma(QString &List)
{
    // Overwriting instead of cutting keeps the length: "a,b," becomes "a,b ", and that blank is
    // part of the text users see.
    if (!List.isEmpty())
        List[List.size() - 1] = QLatin1Char(' ');
}

// The conditions joined by " AND "; "1=1" when there is none.
QString WhereConditions(const QStringList &Conditions)
{
    if (Conditions.isEmpty())
        return QStringLiteral("1=1");
    return Conditions.join(QStringLiteral(" AND ")) + QLatin1Char(' ');
}

// Part is one complete identifier between Start and End, written as QuoteIdentifier writes it.
bool IsQuotedIdentifier(const TNamePart &Part, const QString &Start, const QString &End)
{
    // Writing the scanned name out again and comparing shows that the quotes enclose the whole
    // part and that inner quotes are doubled. A part that fails this is quoted as a whole by the
    // caller.
    return !Part.Name.isEmpty() && QuoteIdentifier(Part.Name, Start, End) == Part.Written;
}

} // namespace

// The result points into Text and is valid only as long as Text's characters are. A text of blanks
// alone gives an empty view, since the first loop runs to the end and the second has nothing left.
QStringView TrimmedControls(QStringView Text)
{
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text.at(first).unicode() <= 32)
        ++first;
    while (last > first && Text.at(last - 1).unicode() <= 32)
        --last;
    return Text.sliced(first, last - first);
}

QString TrimControls(const QString &Text)
{
    const QStringView trimmed = TrimmedControls(Text);
    return trimmed.size() == Text.size() ? Text : trimmed.toString();
}

TStatementBuilder::TStatementBuilder(const TWriterConnection &Connection)
    : FConnection(Connection)
{
    UseConnectionQuotes();
}

void TStatementBuilder::UseConnectionQuotes()
{
    FSQ = IdentifierStartQuote(FConnection);
    FEQ = IdentifierEndQuote(FConnection);
    // Only a BDE connection gets a prefix, the target table and a dot before column names; for the
    // others it is empty. It is a copy, so a changed target needs another call of this method.
    FP = FConnection.ConnectionType == dtBDE ? FConnection.TargetTable + QLatin1Char('.') : QString();
}

bool TStatementBuilder::UseDriverIdentifierQuote(const QString &Quote, TZELFieldDefs &Fields)
{
    // Quotes other than the double-quote default came from the connection's kind and are kept,
    // whatever the driver reports.
    if (FSQ != QLatin1String("\"") || Quote.isEmpty() || Quote == FSQ)
        return false;
    FSQ = FEQ = Quote;
    // CreateStatements numbers only the parameters of the statements it builds, so positions from
    // earlier statements are cleared first. The new insert count in n is dropped: other quotes do
    // not change the number of parameters.
    for (TZELFieldDef &f : Fields)
        f.InsertPID = f.UpdatePID = f.DeletePID = f.CountPID = -1;
    int n = 0;
    CreateStatements(Fields, n, true);
    return true;
}

QString TStatementBuilder::QuotedName(const QString &Name) const
{
    return QuoteIdentifier(Name, FSQ, FEQ);
}

QString TStatementBuilder::QuotedTarget() const
{
    // A procedure's group number (";1" after its name) stays outside the quotes.
    QString target = FConnection.TargetTable;
    QString group;
    static const QRegularExpression groupNumber(QStringLiteral(";\\d+$"));
    const QRegularExpressionMatch match = groupNumber.match(target);
    // For a procedure "calc;1" the group ";1" is cut off, the name is quoted by the usual rule and
    // the group is put back. For a table the same ending counts as part of the name.
    if (FConnection.TableType == ttStoredProcedure && match.hasMatch()) {
        group = match.captured();
        target.chop(group.size());
    }
    return QuotedTableName(target) + group;
}

QString TStatementBuilder::QuotedTableName(const QString &Name) const
{
    // Plain and properly quoted parts stay as written; anything else is quoted whole, so that the
    // name cannot carry SQL of its own.
    QStringList parts;
    for (const TNamePart &part : ScanQualifiedName(Name, QStringLiteral("."))) {
        // An empty part is the default of its place (a SQL Server "db..name").
        if (part.Written.isEmpty() || IsPlainIdentifier(part.Written) || IsQuotedIdentifier(part, FSQ, FEQ) ||
            IsQuotedIdentifier(part, QStringLiteral("\""), QStringLiteral("\"")))
            parts << part.Written;
        else
            parts << QuotedName(part.Written);
    }
    return parts.join(QLatin1Char('.'));
}

// Fills only the texts the transformation type needs; the other texts keep their content, and N is
// untouched when no insert is built. ttADDUPDATE needs three: the insert, the count and the
// update. The returned string is always empty, so results are read from the members.
QString TStatementBuilder::CreateStatements(TZELFieldDefs &FieldsList, int &N, bool ODBC)
{
    const TTransformationType type = LoadTransformation(FConnection);
    if (type == ttADD || type == ttADDONLY || type == ttADDUPDATE)
        InsertSQL = CreateInsertStatement(FieldsList, N, ODBC);
    if (type == ttADDONLY || type == ttADDUPDATE)
        CountSQL = CreateCountStatement(FieldsList, ODBC);
    if (type == ttADDUPDATE || type == ttUPDATE)
        UpdateSQL = CreateUpdateStatement(FieldsList, ODBC);
    if (type == ttDELETE)
        DeleteSQL = CreateDeleteStatement(FieldsList, ODBC);
    return QString();
}

// Columns and values are built side by side so that they stay in step. With A and D mapped, B not
// mapped and C filled by now(), the columns are A, C, D and the values ?, now(), ?; A gets
// InsertPID 0, D gets 1, and N is 2. A function takes a column but no parameter position.
QString TStatementBuilder::CreateInsertStatement(TZELFieldDefs &FieldsList, int &N, bool ODBC)
{
    if (FConnection.TableType == ttStoredProcedure)
        return CreateODBCProcedureCall(FieldsList, N);
    N = 0;
    QString columns;
    QString values;
    for (TZELFieldDef &f : FieldsList) {
        if (f.MappingType == fmtNotMapped) {
            f.InsertPID = -1;
            continue;
        }
        columns += FP + QuotedName(f.FieldName) + QLatin1Char(',');
        if (f.MappingType == fmtSqlFunction) {
            values += f.Expression + QLatin1Char(',');
        } else {
            ++N;
            values += Marker(f, ODBC) + QLatin1Char(',');
            f.InsertPID = N - 1;
        }
    }
    DropLastComma(columns);
    DropLastComma(values);
    // User-defined SQL replaces only the text. N and the positions still come from the field list,
    // so the parameters of that SQL have to follow the same order.
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlInsert
                             : QStringLiteral("insert into ") + QuotedTarget() + QStringLiteral(" (") +
                                   columns + QStringLiteral(") ") + QStringLiteral("values (") + values +
                                   QStringLiteral(" )");
    return TrimControls(text);
}

// Arguments are passed by position, so the list order must be the procedure's parameter order; an
// unmapped field leaves no gap. The markers are "?" even when the caller asked for named ones.
QString TStatementBuilder::CreateODBCProcedureCall(TZELFieldDefs &FieldsList, int &N)
{
    N = 0;
    QString arguments;
    for (TZELFieldDef &f : FieldsList) {
        if (f.MappingType == fmtNotMapped) {
            f.InsertPID = -1;
        } else if (f.MappingType == fmtSqlFunction) {
            arguments += f.Expression + QLatin1Char(',');
        } else {
            ++N;
            arguments += QStringLiteral("?,");
            f.InsertPID = N - 1;
        }
    }
    DropLastComma(arguments);
    if (FConnection.UseUserDefinedSQL)
        return FConnection.SqlInsert;
    return QStringLiteral("{CALL ") + QuotedTarget() + QLatin1Char('(') + arguments + QStringLiteral(" )}");
}

// One SET item or key condition: the SQL function text, or a parameter whose position is stored in
// the field's position member for the statement.
QString TStatementBuilder::StatementItem(TZELFieldDef &F, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                                         bool BlankBeforeMarker)
{
    if (F.MappingType == fmtSqlFunction)
        return QuotedName(F.FieldName) + QLatin1Char('=') + F.Expression;
    // Position starts at -1 in the callers and is raised before use, so the first parameter gets
    // 0.
    F.*PID = ++Position;
    if (ODBC)
        return (BlankBeforeMarker ? QStringLiteral(" ") : QString()) + QuotedName(F.FieldName) +
               QStringLiteral("=?");
    return QLatin1Char(' ') + FP + QuotedName(F.FieldName) + QLatin1Char('=') + Marker(F, false);
}

// Position is shared with the caller, so the numbering continues from the items already built.
// Function-mapped key fields give a condition without taking a position.
QStringList TStatementBuilder::KeyConditions(TZELFieldDefs &FieldsList, bool ODBC, qint32 TZELFieldDef::*PID,
                                             int &Position, bool BlankBeforeMarker)
{
    QStringList conditions;
    for (TZELFieldDef &f : FieldsList) {
        if (f.MappingType != fmtNotMapped && f.Key)
            conditions << StatementItem(f, ODBC, PID, Position, BlankBeforeMarker);
    }
    return conditions;
}

QString TStatementBuilder::CreateCountStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    // Conditions are built even when user-defined SQL is used, because building them stores
    // CountPID in the key fields.
    int position = -1;
    const QStringList conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::CountPID, position, false);
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlCount
                             : QStringLiteral("select count(*) as rec_count from ") + QuotedTarget() +
                                   QStringLiteral(" where ") + WhereConditions(conditions);
    return TrimControls(text);
}

QString TStatementBuilder::CreateDeleteStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    int position = -1;
    const QStringList conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::DeletePID, position, true);
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlDelete
                             : QStringLiteral("delete from ") + QuotedTarget() + QStringLiteral(" where ") +
                                   WhereConditions(conditions);
    return TrimControls(text);
}

QString TStatementBuilder::CreateUpdateStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    int position = -1;
    QString setPart = QStringLiteral(" update ") + QuotedTarget() + QStringLiteral(" SET ");
    for (TZELFieldDef &f : FieldsList) {
        if (f.MappingType != fmtNotMapped && !f.Key)
            setPart += StatementItem(f, ODBC, &TZELFieldDef::UpdatePID, position, false) + QLatin1Char(',');
    }
    // Runs after the SET items because "?" parameters are numbered in text order: with two fields
    // to set and one key, the fields get UpdatePID 0 and 1 and the key gets 2.
    const QStringList conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::UpdatePID, position, false);
    DropLastComma(setPart);
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlUpdate
                             : setPart + QStringLiteral(" Where ") + WhereConditions(conditions);
    return TrimControls(text);
}

} // namespace ferrolin
