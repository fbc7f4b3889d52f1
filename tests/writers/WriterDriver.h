#pragma once

// Drives a writer through one load as the import engine does, with the values of each row given as
// text: SetFieldsList, StartLoad, per row AssignFieldValue for every field that gets a value and the
// row operation of the transformation type, FinishLoad. A row that a batching writer still holds
// counts once its verdict is in: rejected when the writer names it (onRowRejected) or never sent it.

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "writers/ImporterDMUn.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace ferrolin::test {

// One source value: text, or null when Null is set.
struct TValue
{
    QString Text;
    bool Null = false;
};

inline const TValue NullValue{QString(), true};

// The messages of the log lines of one status ("Error", "Warning", "Information").
inline QStringList LogTextsOf(const std::vector<TLogMessage> &Log, const char *Status)
{
    QStringList texts;
    for (const TLogMessage &m : Log) {
        if (m.Status == QLatin1String(Status))
            texts << m.MessageText;
    }
    return texts;
}

struct TLoadOutcome
{
    bool Started = false;
    QString StartError;
    bool Finished = false;
    QString FinishError;
    // Source row numbers (from 1) of the rows that were not written.
    QList<int> Rejected;
    int Written = 0;
    // The rows each update or delete reported as changed, "-1" where the writer cannot tell.
    QStringList Affected;
    // The statements the writer ran after the last row.
    QStringList SqlAfter;
    std::vector<TLogMessage> Log;

    QStringList LogTexts(const char *Status) const { return LogTextsOf(Log, Status); }
};

// "YYYY-MM-DD HH:NN:SS.ZZZ" as the engine's date parser leaves it in TimeStampValue.
inline TSQLTimeStamp StampOf(const QString &Text)
{
    TSQLTimeStamp t;
    if (Text.size() < 10)
        return t;
    t.Year = quint16(Text.mid(0, 4).toUInt());
    t.Month = quint16(Text.mid(5, 2).toUInt());
    t.Day = quint16(Text.mid(8, 2).toUInt());
    if (Text.size() >= 19) {
        t.Hour = quint16(Text.mid(11, 2).toUInt());
        t.Minute = quint16(Text.mid(14, 2).toUInt());
        t.Second = quint16(Text.mid(17, 2).toUInt());
    }
    t.Fraction = Text.size() > 20 ? Text.mid(20).toUInt() : 0;
    return t;
}

// FinishLoad of a load that was not aborted, as a success flag with its Error.
inline bool FinishLoad(TImporterDM &W, QString &Error, bool Aborted = false)
{
    const TWriterLoadOutcome outcome = W.FinishLoad(Aborted);
    Error = outcome.Error;
    return outcome.Finished;
}

// Rows give one value per field of Fields, in order; fields not mapped get none. AbortAfter stops
// reading before that row (0-based) as a cancel does. Settings go to StartLoad.
inline TLoadOutcome DriveLoad(TImporterDM &W, TZELFieldDefs &Fields, const QString &TableName,
                              const std::vector<std::vector<TValue>> &Rows, int AbortAfter = -1,
                              const TWriterLoadSettings &Settings = {})
{
    TLoadOutcome result;
    QSet<int> rejected;
    W.onWriteToLog = [&](const TLogMessage &M) { result.Log.push_back(M); };
    W.onRowRejected = [&](int RecordNo, const QString &) { rejected.insert(RecordNo); };
    W.SetFieldsList(Fields, TableName);
    try {
        result.Started = W.StartLoad(Settings, result.StartError);
    } catch (const EZelError &e) {
        result.StartError = e.message();
    }
    QList<int> accepted;
    bool aborted = false;
    for (size_t r = 0; result.Started && r < Rows.size(); ++r) {
        if (int(r) == AbortAfter) {
            aborted = true;
            break;
        }
        const int recordNo = int(r + 1);
        W.SetSourceRecordNo(recordNo);
        bool ok = true;
        for (size_t i = 0; i < Fields.size() && ok; ++i) {
            TZELFieldDef &f = Fields[i];
            if (f.MappingType == fmtNotMapped || f.MappingType == fmtSqlFunction)
                continue;
            const TValue &v = i < Rows[r].size() ? Rows[r][i] : NullValue;
            f.StrValue = v.Text;
            f.ValueIsNull = v.Null;
            f.AnsiStrValue = StringToAnsi(v.Text);
            f.TimeStampValue = StampOf(v.Text);
            f.ErrorMessage.clear();
            try {
                ok = W.AssignFieldValue(f);
            } catch (const EZelError &e) {
                ok = false;
                f.ErrorMessage = e.message();
            }
            if (!ok && !f.ErrorMessage.isEmpty())
                result.Log.push_back(
                    {QStringLiteral("Error"), {}, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}, f.ErrorMessage});
        }
        bool done = false;
        if (ok) {
            switch (W.Transformation()) {
            case ttADD:
                done = W.LoadData();
                break;
            case ttADDONLY:
                done = W.CheckUpdateKey() || W.LoadData();
                break;
            case ttADDUPDATE:
                done = W.CheckUpdateKey() ? W.UpdateData() : W.LoadData();
                break;
            case ttUPDATE:
                done = W.UpdateData();
                result.Affected << QString::number(W.RowsAffected());
                break;
            case ttDELETE:
                done = W.DeleteData();
                result.Affected << QString::number(W.RowsAffected());
                break;
            }
        }
        if (done)
            accepted << recordNo;
        else
            rejected.insert(recordNo);
    }
    aborted = aborted || (AbortAfter >= 0 && AbortAfter < int(Rows.size()));
    const TWriterLoadOutcome outcome = W.FinishLoad(aborted);
    result.Finished = outcome.Finished;
    result.FinishError = outcome.Error;
    result.SqlAfter = outcome.SqlAfter;
    // Rows the writer still holds were never written.
    for (int i = 0; i < W.PendingRows() && i < accepted.size(); ++i)
        rejected.insert(accepted[accepted.size() - 1 - i]);
    for (int r = 1; r <= int(Rows.size()); ++r) {
        if (rejected.contains(r))
            result.Rejected << r;
        else if (accepted.contains(r))
            ++result.Written;
    }
    return result;
}

} // namespace ferrolin::test
