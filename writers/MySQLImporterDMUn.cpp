/*
 * Answers what the load needs to know about a MariaDB or MySQL target and supplies the SQL that
 * differs there. Key columns and table fields come from information_schema, both through
 * SchemaAndTable, so they describe the same table; the key names handed to TableFields mark its
 * key fields. Procedure parameters are read in the same way and become fields too. For
 * add-or-update it returns an update and an insert that depend on each other and must run in that
 * order on one connection.
 */
#include "writers/MySQLImporterDMUn.h"

#include "writers/WriterKind.h"

namespace ferrolin {

QStringList TMySQLImporterDM::SchemaAndTable() const
{
    // A name without its database is in the configured one, as a statement on the connection reads it.
    const QStringList parts = SplitQualifiedName(FConnection.TargetTable);
    // The last two parts count: shop.orders gives shop and orders, while orders alone gives the
    // configured database and orders. The order matches the two markers of the catalogue queries.
    return {parts.size() > 1 ? parts.value(parts.size() - 2) : FConnection.Logon.Database, parts.last()};
}

QStringList TMySQLImporterDM::TableKeyColumns(const QString &)
{
    // MariaDB looks the configured target up.
    std::unique_ptr<TDbQuery> q =
        Db().Query(QStringLiteral("select column_name from information_schema.statistics "
                                  "where table_schema = ? and table_name = ? and index_name = 'PRIMARY' "
                                  "order by seq_in_index"),
                   SchemaAndTable());
    QStringList keys;
    while (q->Next())
        keys << q->Text(0);
    return keys;
}

TZELFieldDefs TMySQLImporterDM::TableFields(const QString &, const QStringList &Keys)
{
    std::unique_ptr<TDbQuery> q = Db().Query(
        QStringLiteral("select column_name, data_type, character_maximum_length, numeric_precision, "
                       "numeric_scale, is_nullable, column_default from information_schema.columns "
                       "where table_schema = ? and table_name = ? order by ordinal_position"),
        SchemaAndTable());
    TZELFieldDefs fields;
    while (q->Next()) {
        // Positions start at 1, so the first column is numbered while the list is still empty.
        TZELFieldDef f = CatalogueField(int(fields.size()) + 1, q->Text(0), q->Text(1));
        // toInt gives 0 for text that is no number or does not fit an int.
        f.Length = q->Text(2).toInt();
        f.Precision = q->Text(3).toInt();
        f.Scale = q->Text(4).toInt();
        f.Mandatory = q->Text(5) == QLatin1String("NO");
        f.DBDefault = q->Text(6);
        f.PK = Keys.contains(f.FieldName, Qt::CaseInsensitive);
        fields.push_back(f);
    }
    return fields;
}

TZELFieldDefs TMySQLImporterDM::ProcedureFields(const QString &TableName)
{
    std::unique_ptr<TDbQuery> q = Db().Query(
        QStringLiteral("select parameter_name, data_type, character_maximum_length, numeric_precision, "
                       "numeric_scale from information_schema.parameters "
                       "where specific_schema = ? and specific_name = ? and routine_type = 'PROCEDURE' "
                       "and parameter_mode in ('IN', 'INOUT') order by ordinal_position"),
        {FConnection.Logon.Database, SplitQualifiedName(TableName).last()});
    return ParameterFields(*q);
}

QStringList TMySQLImporterDM::AddOrUpdateStatements()
{
    // The insert runs when the update found no row (the connection counts the rows found).
    QString columns;
    QString values;
    InsertLists(columns, values);
    // row_count() speaks of the statement just before it, so nothing may run between the two. With
    // one row found it is 1, the select yields nothing and no row is inserted.
    return {FStatements.UpdateSQL, QStringLiteral("insert into ") + FStatements.QuotedTarget() +
                                       QStringLiteral(" (") + columns + QStringLiteral(") select ") + values +
                                       QStringLiteral(" from dual where row_count() = 0")};
}

QString TMySQLImporterDM::ProcedureCall(int Count)
{
    return QStringLiteral("CALL ") + FStatements.QuotedTarget() + QLatin1Char('(') + Markers(Count) +
           QLatin1Char(')');
}

const TWriterKind &MySQLWriterKind()
{
    static const TWriterKind kind{dtMySql, &MakeWriter<TMySQLImporterDM>, QStringLiteral("MYSQL")};
    return kind;
}

} // namespace ferrolin
