/*
 * Decides whether the mapping table is fit for a run or a preview. CheckMappings walks the rows
 * once, collecting one message line per broken rule and counting the rows and the mapped key
 * fields, then judges the update key from those counts. NeedsDateFormat tells it which fields want
 * a format, and NamesSourceField whether a mapped name exists. The model is only read, and the
 * outcome goes back as a flag with the text to show.
 */
#include "editor/ImpEdMappingCheck.h"

#include "editor/ImpEdModel.h"

namespace ferrolin {

namespace {

// The comparison is exact, case included; the caller trims the name first.
bool NamesSourceField(const TImpEdModel &Editor, const QString &Name)
{
    for (const TFieldMap &field : Editor.FSourceFields)
        if (field.FieldName == Name)
            return true;
    return false;
}

} // namespace

// "datetime2" and "timestamp" match by what they contain, while "D" must be the whole type, so
// that "DECIMAL" takes no format.
bool NeedsDateFormat(const QString &DataType)
{
    const QString type = DataType.toUpper();
    return type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")) ||
           type == QLatin1String("D");
}

TMappingCheck CheckMappings(const TImpEdModel &Editor, bool Full)
{
    TMappingCheck result;
    if (!Editor.FieldsListOpen)
        return result;
    const TWriterConnection &w = Editor.FWConnection;
    const QString crlf = QStringLiteral("\r\n");
    bool mapped = false;
    qsizetype mappedKeys = 0;
    qsizetype walked = 0;
    QString errors;
    for (const TMappingRow &row : Editor.FieldsList) {
        // A mapping kept for a field the target does not have is not run.
        if (row.Missing)
            continue;
        // Counts the rows the target really has, mapped or not, for the comparison with mappedKeys
        // after the loop.
        ++walked;
        const QString type = row.MappingType.toUpper();
        const bool notMapped = type == QLatin1String("NOT MAPPED");
        const bool sqlFunction = type == QLatin1String("SQL FUNCTION");
        if (!notMapped) {
            mapped = true;
            if (row.Key)
                ++mappedKeys;
            // One mapped row is all that quick mode wants to know. The counts and errors are
            // incomplete from here on, which does no harm because quick mode ignores them at the
            // end.
            if (!Full)
                break;
        }
        const QString &field = row.Field;
        if (sqlFunction && w.ConnectionType == dtSqlServer)
            errors += QStringLiteral(
                          "Using of Sql Functions is not implemented for Ms Sql Server. Target field: ") +
                      field + crlf;
        if (sqlFunction && w.ConnectionType == dtOracle && w.USEDpl)
            errors +=
                QStringLiteral("Sql Functions works only for the conventional path loading. Target field: ") +
                field + crlf;
        if (type == QLatin1String("MAPPED TO")) {
            if (row.MappedTo.trimmed().isEmpty())
                errors += QStringLiteral("Target field: ") + field +
                          QStringLiteral(" must be mapped to a source field") + crlf;
            if (!NamesSourceField(Editor, row.MappedTo.trimmed()))
                errors +=
                    QStringLiteral("Source field: ") + row.MappedTo + QStringLiteral(" not found") + crlf;
        }
        if (type == QLatin1String("CALCULATED") && row.Expression.trimmed().isEmpty())
            errors += QStringLiteral("Target field: ") + field +
                      QStringLiteral(" must have calculation assigned") + crlf;
        // A format of blanks alone counts as none.
        if (!notMapped && row.DateFormat.trimmed().isEmpty() && NeedsDateFormat(row.DataType))
            errors += QStringLiteral("Target field: ") + field +
                      QStringLiteral(" must have format assigned") + crlf;
        if (!notMapped && !row.DateFormat.isEmpty() && !NeedsDateFormat(row.DataType))
            errors += QStringLiteral("Target field: ") + field +
                      QStringLiteral(" must not have format assigned") + crlf;
        // An update key matters to each transformation type but ttADD, so the key rules leave that
        // one out.
        if (notMapped && row.Key && w.TransformationType != ttADD)
            errors += QStringLiteral("Target field: ") + field +
                      QStringLiteral(" which is a part of Update Key must be mapped to a source field") +
                      crlf;
        if (sqlFunction && row.Key && w.TransformationType != ttADD)
            errors += QStringLiteral("Target field: ") + field +
                      QStringLiteral(" which is a part of Update Key can not be mapped to a SQL FUNCTION") +
                      crlf;
    }
    const TTransformationType t = w.TransformationType;
    // With three fields, all mapped and all in the key, walked and mappedKeys are both 3 and no
    // field is left to update. One field outside the key makes it 3 against 2, which passes.
    if ((t == ttADDONLY || t == ttADDUPDATE || t == ttUPDATE) && walked == mappedKeys)
        errors += QStringLiteral("Can't use all fields for Update/Add New ") + crlf;
    if (t != ttADD && w.ConnectionType != dtSlemma && mappedKeys == 0)
        errors += QStringLiteral("Please specify update key ") + crlf;

    // This message takes the place of all collected errors, in both modes, since they mean little
    // while nothing is mapped.
    if (!mapped) {
        result.Message = QStringLiteral("You have not mapped anything.\r\n"
                                        "Please map fields of target table to the source file/table.\r\n"
                                        "You may use drag and drop or auto map feature.");
        return result;
    }
    if (errors.isEmpty() || !Full) {
        result.Passed = true;
        return result;
    }
    result.Message = errors;
    return result;
}

} // namespace ferrolin
