#include "writers/PGImporterDMUn.h"

#include "foundation/ZelException.h"
#include "writers/WriterKind.h"

namespace ferrolin {

QStringList TPGImporterDM::SchemaAndTable(const QString &TableName)
{
    // Quoted parts lose their quotes, and a quote doubled inside one stays part of the name.
    QStringList parts = SplitQualifiedName(TableName);
    // A name without a schema names no table: the first part is always the schema.
    while (parts.size() < 2)
        parts << QString();
    return parts.mid(0, 2);
}

QStringList TPGImporterDM::ResolvedTable(const QString &TableName)
{
    // The rows go through statements that name the table as written, so the catalogue reads the
    // same table: to_regclass takes the name as a statement would.
    std::unique_ptr<TDbQuery> q =
        Db().Query(QStringLiteral("select n.nspname, c.relname from pg_class c join pg_namespace n on "
                                  "n.oid = c.relnamespace where c.oid = to_regclass(?)"),
                   {TableName});
    if (!q->Next())
        return {};
    return {q->Text(0), q->Text(1)};
}

QStringList TPGImporterDM::TableKeyColumns(const QString &TableName)
{
    const QStringList parts = ResolvedTable(TableName);
    if (parts.isEmpty())
        return {};
    QStringList keys;
    try {
        std::unique_ptr<TDbQuery> q = Db().Query(
            QStringLiteral("select ccu.column_name from information_schema.constraint_column_usage ccu "
                           "join information_schema.table_constraints tc "
                           "on tc.constraint_catalog = ccu.constraint_catalog "
                           "and tc.constraint_schema = ccu.constraint_schema "
                           "and tc.constraint_name = ccu.constraint_name "
                           "and tc.table_catalog = ccu.table_catalog and tc.table_schema = ccu.table_schema "
                           "and tc.table_name = ccu.table_name "
                           "where tc.table_schema = ? and tc.table_name = ? and "
                           "tc.table_catalog = current_database()"),
            {parts[0], parts[1]});
        while (q->Next())
            keys << q->Text(0);
    } catch (const EZelError &) {
        // Keys that cannot be read leave every field's key flag clear.
        keys.clear();
    }
    return keys;
}

TZELFieldDefs TPGImporterDM::TableFields(const QString &TableName, const QStringList &Keys)
{
    const QStringList parts = ResolvedTable(TableName);
    if (parts.isEmpty())
        return {};
    std::unique_ptr<TDbQuery> q =
        Db().Query(QStringLiteral("select column_name, column_default, is_nullable, data_type, "
                                  "character_maximum_length, character_octet_length, numeric_precision, "
                                  "numeric_precision_radix, numeric_scale from information_schema.columns "
                                  "where table_schema = ? and table_name = ? and table_catalog = "
                                  "current_database() order by ordinal_position"),
                   {parts[0], parts[1]});
    TZELFieldDefs fields;
    while (q->Next()) {
        TZELFieldDef f = CatalogueField(int(fields.size()) + 1, q->Text(0), q->Text(3));
        const bool number = f.ValFieldType == zftInteger || f.ValFieldType == zftFloat ||
                            f.ValFieldType == zftSmallInt || f.ValFieldType == zftTinyInt;
        f.Length = number ? q->Text(6).toInt() : q->Text(4).toInt();
        if (f.Length == 0)
            f.Length = q->Text(5).toInt();
        f.Precision = q->Text(6).toInt();
        f.Scale = q->Text(8).toInt();
        f.Mandatory = q->Text(2) == QLatin1String("NO");
        f.PK = Keys.contains(f.FieldName, Qt::CaseInsensitive);
        f.DBDefault = q->Text(1);
        fields.push_back(f);
    }
    return fields;
}

TZELFieldDefs TPGImporterDM::ProcedureFields(const QString &TableName)
{
    const QStringList parts = SchemaAndTable(TableName);
    // A procedure named without a schema is looked for in the search path's first schema.
    const QString schema = parts[1].isEmpty() ? QString() : parts[0];
    const QString name = parts[1].isEmpty() ? parts[0] : parts[1];
    std::unique_ptr<TDbQuery> q = Db().Query(
        QStringLiteral(
            "select p.parameter_name, p.data_type, p.character_maximum_length, p.numeric_precision, "
            "p.numeric_scale from information_schema.parameters p "
            "join information_schema.routines r on r.specific_schema = p.specific_schema "
            "and r.specific_name = p.specific_name "
            "where r.routine_name = ? and r.routine_schema = coalesce(nullif(?, ''), current_schema()) "
            "and p.parameter_mode in ('IN', 'INOUT') order by p.ordinal_position"),
        {name, schema});
    return ParameterFields(*q);
}

QStringList TPGImporterDM::AddOrUpdateStatements()
{
    // One statement decides: the update, then the insert when the update found no row. Every
    // parameter stands in the update first, which gives it its column's type.
    QString columns;
    QString values;
    InsertLists(columns, values);
    return {QStringLiteral("with u as (") + FStatements.UpdateSQL +
            QStringLiteral(" returning 1), i as (insert into ") + FStatements.QuotedTarget() +
            QStringLiteral(" (") + columns + QStringLiteral(") select ") + values +
            QStringLiteral(" where not exists (select 1 from u) returning 1) "
                           "select (select count(*) from u), (select count(*) from i)")};
}

QString TPGImporterDM::ProcedureCall(int Count)
{
    // A procedure is called; a function is selected from.
    const QStringList parts = SplitQualifiedName(FConnection.TargetTable);
    std::unique_ptr<TDbQuery> q = Db().Query(
        QStringLiteral(
            "select p.prokind from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
            "where p.proname = ? and n.nspname = coalesce(nullif(?, ''), current_schema()) limit 1"),
        {parts.last(), parts.size() > 1 ? parts.value(parts.size() - 2) : QString()});
    const bool procedure = q->Next() && q->Text(0) == QLatin1String("p");
    return (procedure ? QStringLiteral("CALL ") : QStringLiteral("SELECT * FROM ")) +
           FStatements.QuotedTarget() + QLatin1Char('(') + Markers(Count) + QLatin1Char(')');
}

const TWriterKind &PGWriterKind()
{
    static const TWriterKind kind{dtPostgreSQL, &MakeWriter<TPGImporterDM>, QStringLiteral("POSTGRESQL")};
    return kind;
}

} // namespace ferrolin
