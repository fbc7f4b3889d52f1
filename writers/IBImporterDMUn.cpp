/*
 * Describes Firebird tables and procedures by querying the rdb$ system tables, and supplies the
 * statement forms that Firebird needs. Table lookups first turn the written name into the stored
 * one with RelationName and bind it as a parameter. The field type codes they read become names
 * through FieldTypeName, and CatalogueField makes each field from its number, name and type name.
 * The column queries sort by the catalogue's position, because the field numbers are counted from
 * the order of the rows.
 */
#include "writers/IBImporterDMUn.h"

#include "foundation/ZelToolsIdentifiers.h"
#include "writers/WriterKind.h"

namespace ferrolin {

// The result depends on the code alone, not on sub type or scale: a column stored under code 8
// with a scale of -2 is still "INTEGER", and its scale reaches the field separately.
QString TIBImporterDM::FieldTypeName(int Code)
{
    switch (Code) {
    case 261:
        return QStringLiteral("BLOB");
    case 14:
        return QStringLiteral("CHAR");
    case 40:
        return QStringLiteral("CSTRING");
    case 11:
        return QStringLiteral("D_FLOAT");
    case 27:
        return QStringLiteral("DOUBLE");
    case 10:
        return QStringLiteral("FLOAT");
    case 16:
        return QStringLiteral("INT64");
    case 8:
        return QStringLiteral("INTEGER");
    case 9:
        return QStringLiteral("QUAD");
    case 7:
        return QStringLiteral("SMALLINT");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 37:
        return QStringLiteral("VARCHAR");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString TIBImporterDM::RelationName(const QString &TableName)
{
    // Only the last part counts, so a qualifier before the dot is dropped. Unquoted names are
    // stored in upper case: emp is looked up as EMP, while "Emp" in quotes stays Emp. A name
    // without parts gives an empty string, which matches no relation.
    const QList<TNamePart> parts = ScanQualifiedName(TableName.trimmed(), QStringLiteral("."));
    if (parts.isEmpty())
        return QString();
    const TNamePart &table = parts.last();
    return table.Written.startsWith(QLatin1Char('"')) ? table.Name : table.Name.toUpper();
}

// The join to the constraints leaves out unique indexes made on their own, and the unique flag
// leaves out the indexes of foreign keys. The names are trimmed because the system tables pad them
// with blanks. The query sets no order, and a column in two such indexes is listed twice, so use
// the list to test membership, as TableFields does.
QStringList TIBImporterDM::TableKeyColumns(const QString &TableName)
{
    // The columns of every unique index that backs a constraint of the relation, the primary key's
    // among them.
    std::unique_ptr<TDbQuery> q =
        Db().Query(QStringLiteral("select trim(s.rdb$field_name) from rdb$index_segments s "
                                  "join rdb$indices i on i.rdb$index_name = s.rdb$index_name "
                                  "join rdb$relation_constraints rc on rc.rdb$index_name = i.rdb$index_name "
                                  "where trim(i.rdb$relation_name) = ? and i.rdb$unique_flag = 1"),
                   {RelationName(TableName)});
    QStringList keys;
    while (q->Next())
        keys << q->Text(0);
    return keys;
}

TZELFieldDefs TIBImporterDM::TableFields(const QString &TableName, const QStringList &Keys)
{
    std::unique_ptr<TDbQuery> q = Db().Query(
        QStringLiteral("select trim(rf.rdb$field_name), rf.rdb$description, rf.rdb$default_source, "
                       "rf.rdb$null_flag, coalesce(f.rdb$character_length, f.rdb$field_length), "
                       "f.rdb$field_precision, f.rdb$field_scale, "
                       "f.rdb$field_type, f.rdb$field_sub_type from rdb$relation_fields rf "
                       "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                       "where rf.rdb$relation_name = ? order by rf.rdb$field_position"),
        {RelationName(TableName)});
    TZELFieldDefs fields;
    while (q->Next()) {
        // The number is counted from the rows already read, so it runs 1, 2, 3 without gaps even
        // where the catalogue's positions have some.
        TZELFieldDef f =
            CatalogueField(int(fields.size()) + 1, q->Text(0), FieldTypeName(q->Text(7).toInt()));
        // For these types the length is the count of digits from the precision column. Other types
        // take the length in characters, or the length in bytes where the catalogue has no
        // character length.
        const bool number = f.ValFieldType == zftInteger || f.ValFieldType == zftFloat ||
                            f.ValFieldType == zftSmallInt || f.ValFieldType == zftTinyInt;
        f.Length = number ? q->Text(5).toInt() : q->Text(4).toInt();
        f.Precision = q->Text(5).toInt();
        // Firebird stores the scale as zero or a negative power of ten: -2 for two decimals
        // becomes 2.
        f.Scale = qAbs(q->Text(6).toInt());
        f.Mandatory = !q->Text(3).isEmpty();
        // Compared without case, so a key list written in another case than the catalogue still
        // marks its columns.
        f.PK = Keys.contains(f.FieldName, Qt::CaseInsensitive);
        // The default's source without its leading "DEFAULT".
        f.DBDefault = q->Text(2).mid(7, 1000);
        f.Remark = q->Text(1);
        fields.push_back(f);
    }
    return fields;
}

TZELFieldDefs TIBImporterDM::ProcedureFields(const QString &TableName)
{
    // Parameter type 0 selects the input parameters; output parameters take no value from a row.
    // The order by parameter number matters, since the arguments of a call are matched by
    // position.
    std::unique_ptr<TDbQuery> q =
        Db().Query(QStringLiteral("select trim(p.rdb$parameter_name), f.rdb$field_type, f.rdb$field_length, "
                                  "f.rdb$field_precision, f.rdb$field_scale from rdb$procedure_parameters p "
                                  "join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
                                  "where p.rdb$procedure_name = ? and p.rdb$parameter_type = 0 "
                                  "order by p.rdb$parameter_number"),
                   {TableName});
    TZELFieldDefs fields;
    while (q->Next()) {
        TZELFieldDef f =
            CatalogueField(int(fields.size()) + 1, q->Text(0), FieldTypeName(q->Text(1).toInt()));
        f.Length = f.Size = q->Text(2).toInt();
        f.Precision = q->Text(3).toInt();
        f.Scale = qAbs(q->Text(4).toInt());
        fields.push_back(f);
    }
    return fields;
}

// The order is part of the contract: the update has to come first, with the insert as its
// fallback.
QStringList TIBImporterDM::AddOrUpdateStatements()
{
    // The connection's batch runs the insert only when the update found no row.
    return {FStatements.UpdateSQL, FStatements.InsertSQL};
}

QString TIBImporterDM::ProcedureCall(int Count)
{
    // Without arguments the parentheses are left out too, so the call ends with the procedure's
    // name.
    return QStringLiteral("EXECUTE PROCEDURE ") + FStatements.QuotedTarget() +
           (Count > 0 ? QLatin1Char('(') + Markers(Count) + QLatin1Char(')') : QString());
}

const TWriterKind &IBWriterKind()
{
    static const TWriterKind kind{dtInterbase, &MakeWriter<TIBImporterDM>, QStringLiteral("INTERBASE")};
    return kind;
}

} // namespace ferrolin
