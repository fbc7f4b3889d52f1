#pragma once

// A target writer for engine tests: it describes a fixed target, accepts or refuses values by simple
// rules, and records every call the engine makes, so a test sees exactly what would have reached a
// database.

#include "foundation/ZelException.h"
#include "writers/WriterBase.h"

#include <QSet>
#include <QStringList>

namespace ferrolin::test {

class TRecordingWriter : public TWriterBase
{
public:
    // Target columns, in order; each is STRING unless named "name:TYPE".
    QStringList Columns;
    // Keys of the target rows that exist already (the first Key field's value).
    QSet<QString> ExistingKeys;
    // StartLoad fails with this text when it is not empty.
    QString StartError;
    // Row operations fail for a row whose first value equals this text.
    QString FailWriteOn;
    // What the engine did, one entry per call: "StartLoad", "Insert a|b", "Finish aborted=0"...
    QStringList Calls;
    // Values come through a routine from a view of their text, as the native writers take them,
    // each decided as AssignFieldValue decides it; else through AssignFieldValue.
    bool ValueRoutines = false;

    TZELFieldDefs GetFieldsForTable(const QString &) override
    {
        Calls << QStringLiteral("GetFieldsForTable");
        TZELFieldDefs fields;
        for (const QString &column : Columns) {
            TZELFieldDef f;
            f.FieldNo = qint32(fields.size() + 1);
            f.FieldName = column.section(QLatin1Char(':'), 0, 0);
            f.DataType = column.contains(QLatin1Char(':')) ? column.section(QLatin1Char(':'), 1) : "STRING";
            fields.push_back(f);
        }
        return fields;
    }

    // "bad" is refused with a message, "quiet" without one (as if the writer had logged it), "throw"
    // raises.
    bool AssignFieldValue(TZELFieldDef &F) override
    {
        if (F.StrValue == QLatin1String("throw"))
            throw EZelError(QStringLiteral("conversion failed"));
        if (F.StrValue == QLatin1String("bad")) {
            F.ErrorMessage = QStringLiteral("bad value");
            return false;
        }
        return F.StrValue != QLatin1String("quiet");
    }

    bool UsesAnsiValues() const override { return !ValueRoutines; }
    TValueRoutine ValueRoutine(const TZELFieldDef &) override
    {
        if (!ValueRoutines)
            return nullptr;
        return [](TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null) {
            F.StrValue = Text.toString();
            F.ValueIsNull = Null;
            F.ErrorMessage.clear();
            return Writer.AssignFieldValue(F);
        };
    }

    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override
    {
        Calls << QStringLiteral("StartLoad");
        if (!TWriterBase::StartLoad(Settings, Error))
            return false;
        if (StartError.isEmpty())
            return true;
        Error = StartError;
        return false;
    }

    // The settings of the load StartLoad began.
    const TWriterLoadSettings &Settings() const { return Load(); }

    bool CheckUpdateKey() override { return ExistingKeys.contains(KeyValue()); }

    bool LoadData() override { return Record(QStringLiteral("Insert")); }
    bool UpdateData() override { return Record(QStringLiteral("Update")); }
    bool DeleteData() override { return Record(QStringLiteral("Delete")); }

    // It stands for a target that runs the script after every load that was not aborted.
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override
    {
        Calls << QStringLiteral("Finish aborted=%1").arg(ExecutionAborted ? 1 : 0);
        return LoadOutcome(true, QString(), !ExecutionAborted);
    }

    bool StartSqlScript(QString &) override
    {
        Calls << QStringLiteral("StartSqlScript");
        return true;
    }

    // A statement that mentions "fail" fails.
    bool ExecSql(const QString &Sql, int, QString &ErrorMessage) override
    {
        Calls << QStringLiteral("Sql ") + Sql.trimmed();
        if (Sql.contains(QLatin1String("fail")))
            ErrorMessage = QStringLiteral("syntax error");
        return ErrorMessage.isEmpty();
    }

    bool EndSqlScript(QString &) override
    {
        Calls << QStringLiteral("EndSqlScript");
        return true;
    }

    // The current row as the writer sees it: null values as "<null>".
    QString Row() const
    {
        QStringList values;
        for (const TZELFieldDef &f : *FFieldsList)
            values << (f.ValueIsNull ? QStringLiteral("<null>") : f.StrValue);
        return values.join(QLatin1Char('|'));
    }

private:
    QString KeyValue() const
    {
        for (const TZELFieldDef &f : *FFieldsList)
            if (f.Key)
                return f.StrValue;
        return QString();
    }

    bool Record(const QString &Operation)
    {
        Calls << Operation + QLatin1Char(' ') + Row();
        return FFieldsList->empty() || FFieldsList->front().StrValue != FailWriteOn || FailWriteOn.isEmpty();
    }
};

} // namespace ferrolin::test
