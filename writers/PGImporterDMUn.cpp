#include "writers/PGImporterDMUn.h"

#include "foundation/ZelException.h"
#include "writers/WriterKind.h"

namespace ferrolin {

QStringList TPGImporterDM::SchemaAndTable(const QString &TableName)
{
    // Quoted parts lose their quotes, and a quote doubled inside one stays part of the name.
    QStringList Parts = SplitQualifiedName(TableName);
    // A name without a schema names no table: the first part is always the schema.
    while (Parts.size() < 2)
        Parts << QString();
    return Parts.mid(0, 2);
}

QStringList TPGImporterDM::TableKeyColumns(const QString &TableName)
{
    const QStringList Parts = SchemaAndTable(TableName);
    QStringList Keys;
    try {
        std::unique_ptr<TDbQuery> Q = Db().Query(
            QStringLiteral("select ccu.column_name from information_schema.constraint_column_usage ccu "
                           "join information_schema.table_constraints tc "
                           "on tc.constraint_catalog = ccu.constraint_catalog "
                           "and tc.constraint_schema = ccu.constraint_schema "
                           "and tc.constraint_name = ccu.constraint_name "
                           "and tc.table_catalog = ccu.table_catalog and tc.table_schema = ccu.table_schema "
                           "and tc.table_name = ccu.table_name "
                           "where tc.table_schema = ? and tc.table_name = ? and tc.table_catalog = ?"),
            {Parts[0], Parts[1], FConnection.Database});
        while (Q->Next())
            Keys << Q->Text(0);
    } catch (const EZelError &) {
        // Keys that cannot be read leave every field's key flag clear.
        Keys.clear();
    }
    return Keys;
}

TZELFieldDefs TPGImporterDM::TableFields(const QString &TableName, const QStringList &Keys)
{
    const QStringList Parts = SchemaAndTable(TableName);
    std::unique_ptr<TDbQuery> Q =
        Db().Query(QStringLiteral("select column_name, column_default, is_nullable, data_type, "
                                  "character_maximum_length, character_octet_length, numeric_precision, "
                                  "numeric_precision_radix, numeric_scale from information_schema.columns "
                                  "where table_schema = ? and table_name = ? and table_catalog = ? "
                                  "order by ordinal_position"),
                   {Parts[0], Parts[1], FConnection.Database});
    TZELFieldDefs Fields;
    while (Q->Next()) {
        TZELFieldDef F = CatalogueField(int(Fields.size()) + 1, Q->Text(0), Q->Text(3));
        const bool Number = F.ValFieldType == zftInteger || F.ValFieldType == zftFloat ||
                            F.ValFieldType == zftSmallInt || F.ValFieldType == zftTinyInt;
        F.Length = Number ? Q->Text(6).toInt() : Q->Text(4).toInt();
        if (F.Length == 0)
            F.Length = Q->Text(5).toInt();
        F.Precision = Q->Text(6).toInt();
        F.Scale = Q->Text(8).toInt();
        F.Mandatory = Q->Text(2) == QLatin1String("NO");
        F.PK = Keys.contains(F.FieldName, Qt::CaseInsensitive);
        F.DBDefault = Q->Text(1);
        Fields.push_back(F);
    }
    return Fields;
}

TZELFieldDefs TPGImporterDM::ProcedureFields(const QString &TableName)
{
    const QStringList Parts = SchemaAndTable(TableName);
    // A procedure named without a schema is looked for in the search path's first schema.
    const QString Schema = Parts[1].isEmpty() ? QString() : Parts[0];
    const QString Name = Parts[1].isEmpty() ? Parts[0] : Parts[1];
    std::unique_ptr<TDbQuery> Q = Db().Query(
        QStringLiteral(
            "select p.parameter_name, p.data_type, p.character_maximum_length, p.numeric_precision, "
            "p.numeric_scale from information_schema.parameters p "
            "join information_schema.routines r on r.specific_schema = p.specific_schema "
            "and r.specific_name = p.specific_name "
            "where r.routine_name = ? and r.routine_schema = coalesce(nullif(?, ''), current_schema()) "
            "and p.parameter_mode in ('IN', 'INOUT') order by p.ordinal_position"),
        {Name, Schema});
    return ParameterFields(*Q);
}

QString TPGImporterDM::ProcedureCall(int Count)
{
    // A procedure is called; a function is selected from.
    const QStringList Parts = SplitQualifiedName(FConnection.TargetTable);
    std::unique_ptr<TDbQuery> Q = Db().Query(
        QStringLiteral(
            "select p.prokind from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
            "where p.proname = ? and n.nspname = coalesce(nullif(?, ''), current_schema()) limit 1"),
        {Parts.last(), Parts.size() > 1 ? Parts.value(Parts.size() - 2) : QString()});
    const bool Procedure = Q->Next() && Q->Text(0) == QLatin1String("p");
    return (Procedure ? QStringLiteral("CALL ") : QStringLiteral("SELECT * FROM ")) + QuotedTarget() +
           QLatin1Char('(') + Markers(Count) + QLatin1Char(')');
}

const TWriterKind &PGWriterKind()
{
    static const TWriterKind Kind{dtPostgreSQL, &MakeWriter<TPGImporterDM>};
    return Kind;
}

} // namespace ferrolin
