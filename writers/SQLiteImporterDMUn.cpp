#include "writers/SQLiteImporterDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "writers/WriterKind.h"

namespace ferrolin {

std::unique_ptr<TDbQuery> TSQLiteImporterDM::TableInfo(const QString &Columns, const QString &Rest)
{
    // SQLite looks the configured target up, whatever name the caller passes.
    const QStringList parts = SplitQualifiedName(FConnection.TargetTable);
    const bool schema = parts.size() > 1;
    // Table and schema are bound as values, table first: for "main.orders" the call receives
    // orders, then main. With three parts only the last two are used.
    return Db().Query(QStringLiteral("select ") + Columns +
                          (schema ? QStringLiteral(" from pragma_table_info(?, ?) ")
                                  : QStringLiteral(" from pragma_table_info(?) ")) +
                          Rest,
                      schema ? QStringList{parts.last(), parts.value(parts.size() - 2)}
                             : QStringList{parts.last()});
}

QStringList TSQLiteImporterDM::TableKeyColumns(const QString &)
{
    // pk is 0 for a column outside the key, otherwise its position in the key counted from 1, so
    // the sort gives the key's own column order.
    std::unique_ptr<TDbQuery> q =
        TableInfo(QStringLiteral("name"), QStringLiteral("where pk > 0 order by pk"));
    QStringList keys;
    while (q->Next())
        keys << q->Text(0);
    return keys;
}

TZELFieldDefs TSQLiteImporterDM::TableFields(const QString &, const QStringList &Keys)
{
    // notnull is a keyword in SQLite, hence the quotes around the column name.
    std::unique_ptr<TDbQuery> q =
        TableInfo(QStringLiteral("name, type, \"notnull\", dflt_value"), QStringLiteral("order by cid"));
    TZELFieldDefs fields;
    while (q->Next()) {
        // A declared type "VARCHAR(40)" or "NUMERIC(10,2)": the name, then length or precision and
        // scale.
        QString type = q->Text(1).trimmed();
        QStringList sizes;
        const qsizetype open = type.indexOf(QLatin1Char('('));
        if (open > 0) {
            sizes = type.mid(open + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
            type = type.left(open).trimmed();
        }
        TZELFieldDef f = CatalogueField(int(fields.size()) + 1, StripBrackets(q->Text(0)), type);
        // "NUMERIC(10,2)" gives Length 10, Precision 10 and Scale 2; "VARCHAR(40)" gives only
        // Length 40. Without parentheses the list is empty and Length becomes 0.
        f.Length = sizes.value(0).trimmed().toInt();
        if (sizes.size() > 1) {
            f.Precision = f.Length;
            f.Scale = sizes.value(1).trimmed().toInt();
        }
        f.DBDefault = q->Text(3);
        f.Mandatory = q->Text(2) != QLatin1String("0");
        f.PK = Keys.contains(f.FieldName, Qt::CaseInsensitive);
        fields.push_back(f);
    }
    return fields;
}

QString TSQLiteImporterDM::ProcedureCall(int)
{
    throw EZelError(QStringLiteral("SQLite has no stored procedures"));
}

TZELFieldDefs TSQLiteImporterDM::ProcedureFields(const QString &)
{
    throw EZelError(QStringLiteral("SQLite has no stored procedures"));
}

const TWriterKind &SQLiteWriterKind()
{
    static const TWriterKind kind{dtSqLite, &MakeWriter<TSQLiteImporterDM>, QStringLiteral("SQLITE")};
    return kind;
}

} // namespace ferrolin
