// The writer base: configuration, field list, load state, the catalogue lookups, and the
// host-application target.

#include "writers/ImporterDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"
#include "odbc/ODBCUnCatalogue.h"

namespace ferrolin {

namespace {

bool IsPlainIdentifier(const QString &Part)
{
    if (Part.isEmpty() || Part.at(0).isDigit())
        return false;
    for (const QChar C : Part) {
        const bool Ascii = C.unicode() < 128;
        if (!(Ascii && (C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('$') ||
                        C == QLatin1Char('#') || C == QLatin1Char('@'))) &&
            !(!Ascii && C.isLetterOrNumber()))
            return false;
    }
    return true;
}

// Part is one complete identifier between Start and End, End doubled wherever it occurs inside.
bool IsQuotedIdentifier(const QString &Part, const QString &Start, const QString &End)
{
    if (Part.size() < Start.size() + End.size() + 1 || !Part.startsWith(Start) || !Part.endsWith(End))
        return false;
    QString Inner = Part.mid(Start.size(), Part.size() - Start.size() - End.size());
    return QuoteIdentifier(Inner.replace(End + End, End), Start, End) == Part;
}

// The value class of a column. Type names the class table does not know (PostgreSQL's INT2, INT8,
// FLOAT8, ...) would be checked as text against their digit count; the SQL type that the
// catalogue reports for them says what they hold.
TZelFieldType ValueClass(const QString &DataType, qint16 SqlType)
{
    const TZelFieldType Class = TypeNameClass(DataType);
    if (Class != zftString)
        return Class;
    switch (SqlType) {
    case 4:  // SQL_INTEGER
    case -5: // SQL_BIGINT
        return zftInteger;
    case 5: // SQL_SMALLINT
        return zftSmallInt;
    case -6: // SQL_TINYINT
    case -7: // SQL_BIT
        return zftTinyInt;
    case 2: // SQL_NUMERIC
    case 3: // SQL_DECIMAL
    case 6: // SQL_FLOAT
    case 7: // SQL_REAL
    case 8: // SQL_DOUBLE
        return zftFloat;
    default:
        return Class;
    }
}

} // namespace

QString TrimControls(const QString &Text)
{
    qsizetype First = 0;
    qsizetype Last = Text.size();
    while (First < Last && Text.at(First).unicode() <= 32)
        ++First;
    while (Last > First && Text.at(Last - 1).unicode() <= 32)
        --Last;
    return Text.mid(First, Last - First);
}

TImporterDM::TImporterDM() = default;

TImporterDM::~TImporterDM() = default;

void TImporterDM::SetConnection(const TWriterConnection &Value)
{
    FConnection = Value;
    FSQ = IdentifierStartQuote(Value);
    FEQ = IdentifierEndQuote(Value);
    FP = Value.ConnectionType == dtBDE ? Value.TargetTable + QLatin1Char('.') : QString();
}

void TImporterDM::SetApplicationTargetFields(const QString &Value)
{
    FApplicationTargetFields = Value;
}

void TImporterDM::UseDriverIdentifierQuote(const QString &Quote)
{
    if (FSQ != QLatin1String("\"") || Quote.isEmpty() || Quote == FSQ || !FFieldsList)
        return;
    FSQ = FEQ = Quote;
    for (TZELFieldDef &F : *FFieldsList)
        F.InsertPID = F.UpdatePID = F.DeletePID = F.CountPID = -1;
    int N = 0;
    CreateStatements(*FFieldsList, N, true);
}

QString TImporterDM::QuotedName(const QString &Name) const
{
    return QuoteIdentifier(Name, FSQ, FEQ);
}

QString TImporterDM::QuotedTarget() const
{
    // Split at dots outside quotes; plain and properly quoted parts stay as written, anything else
    // is quoted so that the name cannot carry SQL of its own.
    QStringList Parts;
    QString Part;
    QChar Open;
    for (qsizetype I = 0; I < FConnection.TargetTable.size(); ++I) {
        const QChar C = FConnection.TargetTable.at(I);
        if (Open.isNull()) {
            if (C == QLatin1Char('.')) {
                Parts << Part;
                Part.clear();
                continue;
            }
            if (C == QLatin1Char('"') || C == QLatin1Char('[') || C == QLatin1Char('`'))
                Open = C == QLatin1Char('[') ? QLatin1Char(']') : C;
        } else if (C == Open) {
            const bool Doubled =
                I + 1 < FConnection.TargetTable.size() && FConnection.TargetTable.at(I + 1) == Open;
            if (Doubled) {
                Part += C;
                ++I;
            } else {
                Open = QChar();
            }
        }
        Part += C;
    }
    Parts << Part;
    for (QString &P : Parts) {
        if (IsPlainIdentifier(P) || IsQuotedIdentifier(P, FSQ, FEQ) ||
            IsQuotedIdentifier(P, QStringLiteral("\""), QStringLiteral("\"")))
            continue;
        P = QuotedName(P);
    }
    return Parts.join(QLatin1Char('.'));
}

void TImporterDM::GetPKForTable(const QString &TableName, QStringList &PK)
{
    QString Error;
    QStringList Keys;
    // Keys that cannot be read leave every field's PK clear.
    if (FConnection.ConnectionType == dtODBC) {
        OdbcPrimaryKeys(FConnection.ServerName, FConnection.UserName, FConnection.Password, TableName, Keys,
                        Error);
    } else if (FConnection.ConnectionType != dtApplication && FConnection.ConnectionType != dtAccess &&
               FConnection.ConnectionType != dtOleDb) {
        OdbcPrimaryKeys(WriterOdbcConnectionString(FConnection), QString(), QString(), TableName, Keys,
                        Error);
    }
    PK << Keys;
}

TZELFieldDefs TImporterDM::GetFieldsForTable(const QString &TableName)
{
    const bool Procedure = FConnection.TableType == ttStoredProcedure;
    QStringList Keys;
    if (!Procedure && FConnection.ConnectionType != dtApplication)
        GetPKForTable(TableName, Keys);

    TODBCFieldDescs Descs;
    if (FConnection.ConnectionType == dtApplication) {
        const StringArray Names =
            SplitQuotedString(FApplicationTargetFields, QStringLiteral("\t"), QStringLiteral("\""));
        for (qsizetype I = 0; I < Names.size(); ++I) {
            TODBCFieldDesc D;
            D.FieldNo = qint32(I + 1);
            D.FieldName = Names[I];
            D.DataType = QStringLiteral("STRING");
            Descs.push_back(D);
        }
    } else {
        const bool Odbc = FConnection.ConnectionType == dtODBC;
        const QString Source = Odbc ? FConnection.ServerName : WriterOdbcConnectionString(FConnection);
        const QString User = Odbc ? FConnection.UserName : QString();
        const QString Password = Odbc ? FConnection.Password : QString();
        QString Error;
        const bool Described =
            Procedure ? OdbcProcedureParams(Source, QString(), User, Password, TableName, Descs, Error)
                      : OdbcTableColumns(Source, QString(), User, Password, TableName, Descs, Error);
        if (!Described)
            throw EZelError(QStringLiteral("Cannot get list of fields for table ") + TableName +
                            QStringLiteral(" Error: ") + Error);
    }

    TZELFieldDefs Result(Descs.size());
    for (size_t I = 0; I < Descs.size(); ++I) {
        const TODBCFieldDesc &D = Descs[I];
        TZELFieldDef &F = Result[I];
        F.FieldNo = qint32(I + 1);
        F.FieldName = D.FieldName;
        F.DataType = D.DataType.toUpper();
        F.Length = F.DataType == QLatin1String("UNIQUEIDENTIFIER") ? 36 : D.Length;
        F.IsBlob = IsBlobTypeName(F.DataType) ||
                   (F.Length == 0 &&
                    (F.DataType == QLatin1String("VARCHAR") || F.DataType == QLatin1String("NVARCHAR") ||
                     F.DataType == QLatin1String("VARBINARY")));
        F.Scale = D.Scale;
        F.Mandatory = D.Mandatory;
        F.DBDefault = D.Default;
        F.Remark = D.Remark;
        F.PK = Keys.contains(F.FieldName, Qt::CaseInsensitive);
        F.ValFieldType = ValueClass(F.DataType, D.ParamType);
    }
    return Result;
}

bool TImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    return ValidateFieldValue(F);
}

bool TImporterDM::ValidateFieldValue(TZELFieldDef &F)
{
    return FValidationFunctions.at(F.ArrayID)(F);
}

bool TImporterDM::StartLoad(QString &Error)
{
    Errors = 0;
    FKeyCount = 0;
    if (FConnection.TransformationType != ttADD) {
        if (FFieldsList) {
            for (const TZELFieldDef &F : *FFieldsList)
                FKeyCount += F.Key ? 1 : 0;
        }
        if (FKeyCount == 0) {
            Error = QStringLiteral("No Update Key Field Was specified");
            return false;
        }
    }
    ExecutionAborted = false;
    return true;
}

bool TImporterDM::CheckData(TZELFieldDefs &Data)
{
    bool Result = true;
    for (TZELFieldDef &F : Data)
        Result = AssignFieldValue(F) && Result;
    return Result;
}

// The host application takes rows only; for the other operations the base has no statement.
bool TImporterDM::CheckUpdateKey()
{
    KeyCheckFailed();
    return StatementFailed("Count", NotPrepared());
}

bool TImporterDM::UpdateData()
{
    return !TakeKeyCheckFailure() && StatementFailed("Update", NotPrepared());
}

bool TImporterDM::DeleteData()
{
    return StatementFailed("Delete", NotPrepared());
}

QString TImporterDM::NotPrepared()
{
    return QStringLiteral(" the statement is not prepared");
}

bool TImporterDM::StatementFailed(const char *Name, const QString &Diagnostics)
{
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = QLatin1String(Name) + QStringLiteral(" failed: ") + Diagnostics;
    WriteLogMessage(GLM);
    Failed = true;
    ++Errors;
    return false;
}

QString TImporterDM::NoDatabaseText() const
{
    return FConnection.ConnectionType == dtApplication
               ? QStringLiteral("The host application target has no database to run SQL on")
               : QStringLiteral("This target has no database connection to run SQL on");
}

void TImporterDM::ExecuteScript(QStringList &Sql)
{
    if (!ReplaceScriptVariables(Sql.join(QStringLiteral("\r\n"))).trimmed().isEmpty())
        throw EZelError(NoDatabaseText());
}

bool TImporterDM::StartSqlScript(QString &Error)
{
    Error = NoDatabaseText();
    return false;
}

bool TImporterDM::ExecSql(const QString &, QString &ErrorMessage)
{
    ErrorMessage = NoDatabaseText();
    return false;
}

bool TImporterDM::EndSqlScript(QString &)
{
    return true;
}

bool TImporterDM::LoadData()
{
    return FLoadData && FLoadData();
}

bool TImporterDM::FinishLoad(QString &)
{
    return true;
}

void TImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &)
{
    if (FConnection.TableType == ttStoredProcedure)
        FConnection.TransformationType = ttADD;
    if (FConnection.ConnectionType == dtApplication)
        FLoadData = [this] { return SendApplicationRow(); };
    else
        FLoadData = [this] { return !TakeKeyCheckFailure() && StatementFailed("Insert", NotPrepared()); };
    FValidationFunctions.assign(FieldsList.size(), TValidateField());
    FAssigmentFunctions.assign(FieldsList.size(), TValidateField());
    for (size_t I = 0; I < FieldsList.size(); ++I) {
        TZELFieldDef &F = FieldsList[I];
        FValidationFunctions[I] = ChooseValidator(F);
        F.Format = F.Format.toUpper();
        F.ArrayID = int(I);
    }
    FFieldsList = &FieldsList;
}

void TImporterDM::WriteLogMessage(const TLogMessage &LogMessage)
{
    if (onWriteToLog)
        onWriteToLog(LogMessage);
}

QString TImporterDM::ReplaceScriptVariables(const QString &Value)
{
    return OnReplaceVariables ? OnReplaceVariables(Value) : ExpandPathMacros(Value);
}

bool TImporterDM::HasMappedBlobs() const
{
    if (FFieldsList) {
        for (const TZELFieldDef &F : *FFieldsList) {
            if (F.MappingType == fmtMappedTo && F.IsBlob)
                return true;
        }
    }
    return false;
}

bool TImporterDM::HasSqlFunctionFields() const
{
    if (FFieldsList) {
        for (const TZELFieldDef &F : *FFieldsList) {
            if (F.MappingType == fmtSqlFunction)
                return true;
        }
    }
    return false;
}

bool TImporterDM::IsMappedField(const QString &Name) const
{
    if (FFieldsList) {
        for (const TZELFieldDef &F : *FFieldsList) {
            if ((F.MappingType == fmtMappedTo || F.MappingType == fmtCalculation) && F.FieldName == Name)
                return true;
        }
    }
    return false;
}

bool TImporterDM::SendApplicationRow()
{
    // Without a receiver nothing is written, so the row must not count as inserted.
    if (!onWriteData) {
        GLM.Status = QStringLiteral("Error");
        GLM.MessageText = QStringLiteral("Record/Line:") + QString::number(SourceRecordNo) +
                          QStringLiteral(" Insert failed: no host application receives the rows");
        WriteLogMessage(GLM);
        return false;
    }
    QString Line;
    if (FFieldsList) {
        for (size_t I = 0; I < FFieldsList->size(); ++I) {
            if (I > 0)
                Line += QLatin1Char('\t');
            Line += (*FFieldsList)[I].StrValue;
        }
    }
    onWriteData(Line);
    return true;
}

} // namespace ferrolin
