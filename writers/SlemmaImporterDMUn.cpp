/*
 * Collects the rows of a load in a temporary CSV file and uploads it in one request at the end.
 * StartLoad creates the file and writes the header line; for each row AssignFieldValue brings the
 * field texts into the file's form, and LoadData joins them into a line. FinishLoad closes the
 * file, uploads it unless the run was cancelled or writing failed, and deletes it. The field list
 * sets the column order of header and rows alike, so it must not change between them.
 */
#include "writers/SlemmaImporterDMUn.h"

#include "connectors/SlemmaRestDMUn.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsStrings.h"
#include "writers/WriterKind.h"

namespace ferrolin {

QString CsvValue(const QString &Value)
{
    if (!Value.contains(QLatin1Char(',')) && !Value.contains(QLatin1Char('"')) &&
        !Value.contains(QLatin1Char('\r')) && !Value.contains(QLatin1Char('\n')))
        return Value;
    QString quoted = Value;
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TSlemmaImporterDM::~TSlemmaImporterDM()
{
    // Covers a load that was started but never reached FinishLoad, so no row data stays on disk.
    RemoveFile();
}

void TSlemmaImporterDM::ApplyConnection()
{
    TSlemmaRestDM &slemma = SlemmaDM();
    slemma.App_ID = FConnection.Service.Client_id;
    slemma.Client_Secret = FConnection.Service.Client_Secret;
    slemma.Permanent_Token = FConnection.Service.Security_Token;
}

TZELFieldDefs TSlemmaImporterDM::GetFieldsForTable(const QString &TableName)
{
    // The credentials must be in the Slemma module before it makes a request; FinishLoad does the
    // same before its upload.
    ApplyConnection();
    TSlemmaRestDM &slemma = SlemmaDM();
    slemma.GetSchemaInfo(TableName);
    TZELFieldDefs fields = slemma.Fields;
    for (TZELFieldDef &f : fields) {
        f.ValFieldType = TypeNameClass(f.DataType);
        if (f.ValFieldType == zftTimeStamp)
            f.Format = QStringLiteral("YYYY-MM-DD HH:NN:SS.FFF");
    }
    return fields;
}

void TSlemmaImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TWriterBase::SetFieldsList(FieldsList, TableName);
    for (TZELFieldDef &f : FieldsList) {
        // Set after the base class has filled the list, so that its value does not stand.
        f.Mandatory = false;
        f.ValFieldType = TypeNameClass(f.DataType);
    }
}

void TSlemmaImporterDM::WriteLine(const QStringList &Values)
{
    const QByteArray line = Values.join(QLatin1Char(',')).toUtf8() + "\r\n";
    // The size is compared in UTF-8 bytes, not characters; a short write ends in an exception
    // rather than a truncated line.
    if (FTargetFile->write(line) != line.size())
        throw EZelError(QStringLiteral("The upload file could not be written: ") +
                        FTargetFile->errorString());
}

void TSlemmaImporterDM::RemoveFile()
{
    // The file object goes first, which closes the file before it is removed. Clearing the name
    // afterwards makes a repeated call do nothing.
    FTargetFile.reset();
    if (!FFileName.isEmpty())
        QFile::remove(FFileName);
    FFileName.clear();
}

bool TSlemmaImporterDM::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    if (!TWriterBase::StartLoad(Settings, Error))
        return false;
    // Every upload but an appending one replaces the whole data of the object.
    if (Transformation() != ttADD) {
        Error =
            QStringLiteral("A Slemma target only adds rows: choose the transformation type Add (any other "
                           "type would replace all data of the Slemma object)");
        return false;
    }
    FConnection.TextLayout.FileEncoding = ftUTF8;
    FConnection.TextLayout.Quote = QStringLiteral("\"");
    FConnection.TextLayout.Delimiter = QStringLiteral(",");
    // A file left by an earlier load of this writer is deleted before its name is overwritten.
    RemoveFile();
    // Made with mode 0600: the rows may be confidential.
    FFileName = GetTempFileWithExt(QStringLiteral(".csv"));
    FTargetFile = std::make_unique<QFile>(FFileName);
    if (!FTargetFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Error = QStringLiteral("The upload file could not be created: ") + FTargetFile->errorString();
        RemoveFile();
        return false;
    }
    QStringList names;
    if (FFieldsList)
        for (const TZELFieldDef &f : *FFieldsList)
            names.append(CsvValue(f.FieldName));
    WriteLine(names);
    return true;
}

bool TSlemmaImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    if (F.StrValue.isEmpty())
        return true;
    if (F.ValFieldType == zftFloat) {
        ValidateFloat(F);
        // Checked again because the validation may have emptied the value. With a decimal comma,
        // "3,5" becomes "3.5"; left as it was, the comma would also make CsvValue quote the
        // number.
        if (!F.StrValue.isEmpty()) {
            QString text = AnsiToString(F.AnsiStrValue);
            text.replace(RegionalSettings().DecimalSeparator, QLatin1Char('.'));
            F.StrValue = text;
        }
    } else if (F.ValFieldType == zftTimeStamp) {
        // An empty timestamp becomes an empty CSV value instead of a formatted date.
        if (IsEmptyTimeStamp(F.TimeStampValue)) {
            F.StrValue.clear();
        } else {
            F.AnsiStrValue = TimeStampToStr(F.TimeStampValue);
            F.StrValue = QString::fromLatin1(F.AnsiStrValue);
        }
    }
    return true;
}

bool TSlemmaImporterDM::LoadData()
{
    if (!FTargetFile || !FFieldsList)
        return false;
    QStringList values;
    // Every field of the list gives a value, even an empty one, so each line has as many columns
    // as the header.
    for (const TZELFieldDef &f : *FFieldsList)
        values.append(CsvValue(f.StrValue));
    WriteLine(values);
    return true;
}

bool TSlemmaImporterDM::UpdateData()
{
    return LoadData();
}

// The upload runs no script after the rows.
TWriterLoadOutcome TSlemmaImporterDM::FinishLoad(bool ExecutionAborted)
{
    QString error;
    if (!FTargetFile) {
        RemoveFile();
        return LoadOutcome(true, error, false);
    }
    // Writes are buffered, so a full disk may show only here; the result is kept because it
    // decides below whether the file is uploaded.
    const bool written = FTargetFile->flush();
    FTargetFile->close();
    bool result = true;
    if (ExecutionAborted) {
        // A cancelled run sends nothing, as a database target rolls back.
        error = QStringLiteral("Transformation was rolled back");
        result = false;
    } else if (!written) {
        ++FErrors;
        error = QStringLiteral("The upload file could not be written: ") + FTargetFile->errorString();
        result = false;
    } else {
        try {
            ApplyConnection();
            SlemmaDM().LoadData(FConnection.TargetTable, FFileName, true);
        } catch (const EZelError &failure) {
            // An upload failure is counted and returned in the outcome, not thrown on, so the file
            // is still removed below.
            ++FErrors;
            error = failure.message();
            result = false;
        }
    }
    RemoveFile();
    return LoadOutcome(result, error, false);
}

const TWriterKind &SlemmaWriterKind()
{
    static const TWriterKind kind{dtSlemma, &MakeWriter<TSlemmaImporterDM>, QStringLiteral("SLEMMA")};
    return kind;
}

} // namespace ferrolin
