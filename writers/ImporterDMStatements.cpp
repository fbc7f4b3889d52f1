// The generated insert, count, update and delete statements and the stored-procedure call. Users see
// these texts as the starting point of their own SQL, so their exact form (blanks included) matters.

#include "writers/ImporterDMUn.h"

namespace ferrolin {

namespace {

// The named form carries the field's own number, not its place in the statement: field 7 is :F7
// even when it is the first parameter. The "?" form has no name, so its values must be bound in
// the order of the markers.
QString Marker(const TZELFieldDef &F, bool ODBC)
{
    return ODBC ? QStringLiteral("?") : QStringLiteral(":F") + QString::number(F.FieldNo);
}

// Replaces the final comma of a non-empty list by a blank.
void DropLastComma(QString &List)
{
    // Overwriting keeps the length: "A,B," becomes "A,B ". That blank is part of the finished
    // text.
    if (!List.isEmpty())
        List[List.size() - 1] = QLatin1Char(' ');
}

// The conditions joined by " AND "; "1=1" when there is none.
QString WhereConditions(const QStringList &Conditions)
{
    // Keeps the text valid SQL after "where" when no mapped field is a key; the condition then
    // holds for every row.
    if (Conditions.isEmpty())
        return QStringLiteral("1=1");
    return Conditions.join(QStringLiteral(" AND ")) + QLatin1Char(' ');
}

} // namespace

// Builds just the statements the transformation type calls for; the other members keep the text
// they had. N is set only along with the insert, so ttUPDATE and ttDELETE leave it unchanged. The
// positions stored in the fields are changed too, which is why the list is not const. The returned
// string is always empty.
QString TImporterDM::CreateStatements(TZELFieldDefs &FieldsList, int &N, bool ODBC)
{
    const TTransformationType type = FConnection.TransformationType;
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

QString TImporterDM::CreateInsertStatement(TZELFieldDefs &FieldsList, int &N, bool ODBC)
{
    if (FConnection.TableType == ttStoredProcedure)
        return CreateODBCProcedureCall(FieldsList, N);
    N = 0;
    QString columns;
    QString values;
    for (TZELFieldDef &f : FieldsList) {
        // The field appears in neither list, and -1 marks that it has no insert parameter.
        if (f.MappingType == fmtNotMapped) {
            f.InsertPID = -1;
            continue;
        }
        columns += FP + QuotedName(f.FieldName) + QLatin1Char(',');
        // The expression becomes part of the statement's text and uses up no parameter. With A
        // mapped, B a function and C mapped, the values are A's marker, B's expression and C's
        // marker; N is 2, and InsertPID is 0 for A and 1 for C.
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
    // The user's own text replaces the generated one only here, after the loop, so N and the
    // InsertPID positions are set in both cases.
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlInsert
                             : QStringLiteral("insert into ") + QuotedTarget() + QStringLiteral(" (") +
                                   columns + QStringLiteral(") ") + QStringLiteral("values (") + values +
                                   QStringLiteral(" )");
    return TrimControls(text);
}

// Markers are "?" whatever form the caller asked for. Arguments follow the order of the field
// list, and an unmapped field leaves no gap: the next mapped field takes its place in the call.
// With no arguments the text still has its parentheses, "( )".
QString TImporterDM::CreateODBCProcedureCall(TZELFieldDefs &FieldsList, int &N)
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
QString TImporterDM::StatementItem(TZELFieldDef &F, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                                   bool BlankBeforeMarker)
{
    if (F.MappingType == fmtSqlFunction)
        return QuotedName(F.FieldName) + QLatin1Char('=') + F.Expression;
    // Callers start Position at -1, so the first parameter gets 0. A function item returns before
    // this and leaves the count alone.
    F.*PID = ++Position;
    // The blank is optional only in the "?" form; the named form always starts with one and also
    // puts FP before the name.
    if (ODBC)
        return (BlankBeforeMarker ? QStringLiteral(" ") : QString()) + QuotedName(F.FieldName) +
               QStringLiteral("=?");
    return QLatin1Char(' ') + FP + QuotedName(F.FieldName) + QLatin1Char('=') + Marker(F, false);
}

QStringList TImporterDM::KeyConditions(TZELFieldDefs &FieldsList, bool ODBC, qint32 TZELFieldDef::*PID,
                                       int &Position, bool BlankBeforeMarker)
{
    QStringList conditions;
    for (TZELFieldDef &f : FieldsList) {
        // A key field that is not mapped has no value to compare, so it adds no condition.
        if (f.MappingType != fmtNotMapped && f.Key)
            conditions << StatementItem(f, ODBC, PID, Position, BlankBeforeMarker);
    }
    return conditions;
}

QString TImporterDM::CreateCountStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    int position = -1;
    const QStringList conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::CountPID, position, false);
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlCount
                             : QStringLiteral("select count(*) as rec_count from ") + QuotedTarget() +
                                   QStringLiteral(" where ") + WhereConditions(conditions);
    return TrimControls(text);
}

QString TImporterDM::CreateDeleteStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    // Each statement counts its parameters from its own start and stores them in its own member,
    // so a key field can have different positions in the count, the update and the delete.
    int position = -1;
    const QStringList conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::DeletePID, position, true);
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlDelete
                             : QStringLiteral("delete from ") + QuotedTarget() + QStringLiteral(" where ") +
                                   WhereConditions(conditions);
    return TrimControls(text);
}

QString TImporterDM::CreateUpdateStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    // One counter runs through the SET items and then the key conditions, in the order their
    // markers stand in the text. With key A and the fields B and C, B gets 0, C gets 1 and A gets
    // 2. A field is either a SET item or a condition, so the single UpdatePID is enough. Building
    // the conditions first would shift the positions away from the "?" markers.
    int position = -1;
    QString setPart = QStringLiteral(" update ") + QuotedTarget() + QStringLiteral(" SET ");
    for (TZELFieldDef &f : FieldsList) {
        if (f.MappingType != fmtNotMapped && !f.Key)
            setPart += StatementItem(f, ODBC, &TZELFieldDef::UpdatePID, position, false) + QLatin1Char(',');
    }
    const QStringList conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::UpdatePID, position, false);
    DropLastComma(setPart);
    const QString text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlUpdate
                             : setPart + QStringLiteral(" Where ") + WhereConditions(conditions);
    return TrimControls(text);
}

} // namespace ferrolin
