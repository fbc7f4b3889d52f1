#include "writers/MySQLImporterDMUn.h"

#include "foundation/ZelToolsDates.h"
#include "writers/WriterKind.h"

namespace ferrolin {

bool TMySQLImporterDM::AssignTimeStampValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    // Every date kind as "YYYY-MM-DD HH:NN:SS.ZZZ": the server takes the part its column holds.
    F.VarValue = IsEmptyTimeStamp(F.TimeStampValue) ? QVariant() : QVariant(DateTimeText(F.TimeStampValue));
    return true;
}

QStringList TMySQLImporterDM::TableKeyColumns(const QString &)
{
    // MariaDB looks the configured target up in the configured database.
    std::unique_ptr<TDbQuery> Q =
        Db().Query(QStringLiteral("select column_name from information_schema.statistics "
                                  "where table_schema = ? and table_name = ? and index_name = 'PRIMARY' "
                                  "order by seq_in_index"),
                   {FConnection.Database, SplitQualifiedName(FConnection.TargetTable).last()});
    QStringList Keys;
    while (Q->Next())
        Keys << Q->Text(0);
    return Keys;
}

TZELFieldDefs TMySQLImporterDM::TableFields(const QString &, const QStringList &Keys)
{
    std::unique_ptr<TDbQuery> Q = Db().Query(
        QStringLiteral("select column_name, data_type, character_maximum_length, numeric_precision, "
                       "numeric_scale, is_nullable, column_default from information_schema.columns "
                       "where table_schema = ? and table_name = ? order by ordinal_position"),
        {FConnection.Database, SplitQualifiedName(FConnection.TargetTable).last()});
    TZELFieldDefs Fields;
    while (Q->Next()) {
        TZELFieldDef F = CatalogueField(int(Fields.size()) + 1, Q->Text(0), Q->Text(1));
        F.Length = Q->Text(2).toInt();
        F.Precision = Q->Text(3).toInt();
        F.Scale = Q->Text(4).toInt();
        F.Mandatory = Q->Text(5) == QLatin1String("NO");
        F.DBDefault = Q->Text(6);
        F.PK = Keys.contains(F.FieldName, Qt::CaseInsensitive);
        Fields.push_back(F);
    }
    return Fields;
}

TZELFieldDefs TMySQLImporterDM::ProcedureFields(const QString &TableName)
{
    std::unique_ptr<TDbQuery> Q = Db().Query(
        QStringLiteral("select parameter_name, data_type, character_maximum_length, numeric_precision, "
                       "numeric_scale from information_schema.parameters "
                       "where specific_schema = ? and specific_name = ? and routine_type = 'PROCEDURE' "
                       "and parameter_mode in ('IN', 'INOUT') order by ordinal_position"),
        {FConnection.Database, SplitQualifiedName(TableName).last()});
    return ParameterFields(*Q);
}

QString TMySQLImporterDM::ProcedureCall(int Count)
{
    return QStringLiteral("CALL ") + QuotedTarget() + QLatin1Char('(') + Markers(Count) + QLatin1Char(')');
}

const TWriterKind &MySQLWriterKind()
{
    static const TWriterKind Kind{dtMySql, &MakeWriter<TMySQLImporterDM>};
    return Kind;
}

} // namespace ferrolin
