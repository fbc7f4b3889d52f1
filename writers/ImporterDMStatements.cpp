// The generated insert, count, update and delete statements and the stored-procedure call. Users see
// these texts as the starting point of their own SQL, so their exact form (blanks included) matters.

#include "writers/ImporterDMUn.h"

namespace ferrolin {

namespace {

QString Marker(const TZELFieldDef &F, bool ODBC)
{
    return ODBC ? QStringLiteral("?") : QStringLiteral(":F") + QString::number(F.FieldNo);
}

// Replaces the final comma of a non-empty list by a blank.
void DropLastComma(QString &List)
{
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

} // namespace

QString TImporterDM::CreateStatements(TZELFieldDefs &FieldsList, int &N, bool ODBC)
{
    const TTransformationType Type = FConnection.TransformationType;
    if (Type == ttADD || Type == ttADDONLY || Type == ttADDUPDATE)
        InsertSQL = CreateInsertStatement(FieldsList, N, ODBC);
    if (Type == ttADDONLY || Type == ttADDUPDATE)
        CountSQL = CreateCountStatement(FieldsList, ODBC);
    if (Type == ttADDUPDATE || Type == ttUPDATE)
        UpdateSQL = CreateUpdateStatement(FieldsList, ODBC);
    if (Type == ttDELETE)
        DeleteSQL = CreateDeleteStatement(FieldsList, ODBC);
    return QString();
}

QString TImporterDM::CreateInsertStatement(TZELFieldDefs &FieldsList, int &N, bool ODBC)
{
    if (FConnection.TableType == ttStoredProcedure)
        return CreateODBCProcedureCall(FieldsList, N);
    N = 0;
    QString Columns;
    QString Values;
    for (TZELFieldDef &F : FieldsList) {
        if (F.MappingType == fmtNotMapped) {
            F.InsertPID = -1;
            continue;
        }
        Columns += FP + QuotedName(F.FieldName) + QLatin1Char(',');
        if (F.MappingType == fmtSqlFunction) {
            Values += F.Expression + QLatin1Char(',');
        } else {
            ++N;
            Values += Marker(F, ODBC) + QLatin1Char(',');
            F.InsertPID = N - 1;
        }
    }
    DropLastComma(Columns);
    DropLastComma(Values);
    const QString Text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlInsert
                             : QStringLiteral("insert into ") + QuotedTarget() + QStringLiteral(" (") +
                                   Columns + QStringLiteral(") ") + QStringLiteral("values (") + Values +
                                   QStringLiteral(" )");
    return TrimControls(Text);
}

QString TImporterDM::CreateODBCProcedureCall(TZELFieldDefs &FieldsList, int &N)
{
    N = 0;
    QString Arguments;
    for (TZELFieldDef &F : FieldsList) {
        if (F.MappingType == fmtNotMapped) {
            F.InsertPID = -1;
        } else if (F.MappingType == fmtSqlFunction) {
            Arguments += F.Expression + QLatin1Char(',');
        } else {
            ++N;
            Arguments += QStringLiteral("?,");
            F.InsertPID = N - 1;
        }
    }
    DropLastComma(Arguments);
    if (FConnection.UseUserDefinedSQL)
        return FConnection.SqlInsert;
    return QStringLiteral("{CALL ") + QuotedTarget() + QLatin1Char('(') + Arguments + QStringLiteral(" )}");
}

// One SET item or key condition: the SQL function text, or a parameter whose position is stored in
// the field's position member for the statement.
QString TImporterDM::StatementItem(TZELFieldDef &F, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                                   bool BlankBeforeMarker)
{
    if (F.MappingType == fmtSqlFunction)
        return QuotedName(F.FieldName) + QLatin1Char('=') + F.Expression;
    F.*PID = ++Position;
    if (ODBC)
        return (BlankBeforeMarker ? QStringLiteral(" ") : QString()) + QuotedName(F.FieldName) +
               QStringLiteral("=?");
    return QLatin1Char(' ') + FP + QuotedName(F.FieldName) + QLatin1Char('=') + Marker(F, false);
}

QStringList TImporterDM::KeyConditions(TZELFieldDefs &FieldsList, bool ODBC, qint32 TZELFieldDef::*PID,
                                       int &Position, bool BlankBeforeMarker)
{
    QStringList Conditions;
    for (TZELFieldDef &F : FieldsList) {
        if (F.MappingType != fmtNotMapped && F.Key)
            Conditions << StatementItem(F, ODBC, PID, Position, BlankBeforeMarker);
    }
    return Conditions;
}

QString TImporterDM::CreateCountStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    int Position = -1;
    const QStringList Conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::CountPID, Position, false);
    const QString Text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlCount
                             : QStringLiteral("select count(*) as rec_count from ") + QuotedTarget() +
                                   QStringLiteral(" where ") + WhereConditions(Conditions);
    return TrimControls(Text);
}

QString TImporterDM::CreateDeleteStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    int Position = -1;
    const QStringList Conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::DeletePID, Position, true);
    const QString Text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlDelete
                             : QStringLiteral("delete from ") + QuotedTarget() + QStringLiteral(" where ") +
                                   WhereConditions(Conditions);
    return TrimControls(Text);
}

QString TImporterDM::CreateUpdateStatement(TZELFieldDefs &FieldsList, bool ODBC)
{
    int Position = -1;
    QString SetPart = QStringLiteral(" update ") + QuotedTarget() + QStringLiteral(" SET ");
    for (TZELFieldDef &F : FieldsList) {
        if (F.MappingType != fmtNotMapped && !F.Key)
            SetPart += StatementItem(F, ODBC, &TZELFieldDef::UpdatePID, Position, false) + QLatin1Char(',');
    }
    const QStringList Conditions = KeyConditions(FieldsList, ODBC, &TZELFieldDef::UpdatePID, Position, false);
    DropLastComma(SetPart);
    const QString Text = FConnection.UseUserDefinedSQL
                             ? FConnection.SqlUpdate
                             : SetPart + QStringLiteral(" Where ") + WhereConditions(Conditions);
    return TrimControls(Text);
}

} // namespace ferrolin
