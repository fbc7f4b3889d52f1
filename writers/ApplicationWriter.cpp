// The host-application target: the host's field names, its copy of each value, one line a row.

#include "writers/ApplicationWriter.h"

#include "foundation/ZelToolsStrings.h"
#include "writers/WriterKind.h"

namespace ferrolin {

// The table name is ignored: the fields come from the host's own list. They are numbered from 1 in
// the order of the names, all typed STRING, and no key names are passed on. AssignFieldValue
// relies on this numbering to find a field's slot.
TZELFieldDefs TApplicationWriter::GetFieldsForTable(const QString &)
{
    const StringArray names =
        SplitQuotedString(FApplicationTargetFields, QStringLiteral("\t"), QStringLiteral("\""));
    TODBCFieldDescs descs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        TODBCFieldDesc d;
        d.FieldNo = qint32(i + 1);
        d.FieldName = names[i];
        d.DataType = QStringLiteral("STRING");
        descs.push_back(d);
    }
    return FieldsFromDescs(descs, QStringList());
}

void TApplicationWriter::GetPKForTable(const QString &, QStringList &) {}

void TApplicationWriter::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TWriterBase::SetFieldsList(FieldsList, TableName);
    // Set after the base call, so the row sender stands whatever that call leaves in FLoadData.
    FLoadData = [this] { return SendApplicationRow(); };
}

bool TApplicationWriter::AssignFieldValue(TZELFieldDef &F)
{
    // Field numbers start at 1 and the list at 0, so field 3 goes to element 2. A number outside
    // the list copies nothing, and the result is still true.
    if (FFieldsList && F.FieldNo >= 1 && F.FieldNo <= qsizetype(FFieldsList->size())) {
        TZELFieldDef &target = (*FFieldsList)[F.FieldNo - 1];
        // F may be the list's own element, which then needs no copy.
        if (&target != &F)
            target = F;
    }
    return true;
}

QString TApplicationWriter::NoDatabaseText() const
{
    return QStringLiteral("The host application target has no database to run SQL on");
}

bool TApplicationWriter::SendApplicationRow()
{
    // Without a receiver nothing is written, so the row must not count as inserted.
    if (!onWriteData) {
        GLM.Status = QStringLiteral("Error");
        GLM.MessageText = QStringLiteral("Record/Line:") + QString::number(SourceRecordNo) +
                          QStringLiteral(" Insert failed: no host application receives the rows");
        WriteLogMessage(GLM);
        return false;
    }
    QString line;
    if (FFieldsList) {
        // The TAB goes before each value but the first, so an empty value keeps its place: "a", ""
        // and "c" give a, two TABs, c.
        for (size_t i = 0; i < FFieldsList->size(); ++i) {
            if (i > 0)
                line += QLatin1Char('\t');
            line += (*FFieldsList)[i].StrValue;
        }
    }
    onWriteData(line);
    return true;
}

const TWriterKind &ApplicationWriterKind()
{
    static const TWriterKind kind{dtApplication, &MakeWriter<TApplicationWriter>,
                                  QStringLiteral("APPLICATION")};
    return kind;
}

} // namespace ferrolin
