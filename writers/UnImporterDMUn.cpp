#include "writers/UnImporterDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/dbaccess/DbUniConnection.h"
#include "writers/WriterKind.h"

namespace ferrolin {

TUnImporterDM::TUnImporterDM() = default;

TUnImporterDM::~TUnImporterDM()
{
    FreeLoad();
}

// --- Connection --------------------------------------------------------------------------------

TDbKind TUnImporterDM::Kind() const
{
    switch (FConnection.ConnectionType) {
    case dtMySql:
        return TDbKind::MySql;
    case dtPostgreSQL:
        return TDbKind::PostgreSQL;
    case dtInterbase:
        return TDbKind::Firebird;
    default:
        return TDbKind::SQLite;
    }
}

TDbConnection &TUnImporterDM::Db()
{
    if (!FDb) {
        // The writer configuration reaches the connection through the settings the reader side
        // uses, so a target connects exactly as a source of the same kind does.
        TUniConnection U;
        SetupUniConnection(WriterToReaderConnection(FConnection), U);
        FDb = OpenUniConnection(U);
    }
    return *FDb;
}

void TUnImporterDM::Disconnect()
{
    FDb.reset();
}

void TUnImporterDM::FreeLoad()
{
    // Statements and the loader belong to the connection: they go first. Rows the loader still
    // holds were never sent.
    FUnsentRows = FLoader ? int(FLoader->PendingRows()) : 0;
    FLoader.reset();
    FInsert.reset();
    FUpdate.reset();
    FDelete.reset();
    FCount.reset();
    FProcedure.reset();
}

// --- Catalogue ---------------------------------------------------------------------------------

TZELFieldDef TUnImporterDM::CatalogueField(int FieldNo, const QString &Name, const QString &DataType)
{
    TZELFieldDef F;
    F.FieldNo = FieldNo;
    F.FieldName = Name;
    F.DataType = DataType.toUpper();
    F.ValFieldType = TypeNameClass(F.DataType);
    F.IsBlob = IsBlobTypeName(F.DataType);
    return F;
}

TZELFieldDefs TUnImporterDM::GetFieldsForTable(const QString &TableName)
{
    Disconnect();
    if (FConnection.TableType == ttStoredProcedure)
        return GetFieldsForProcedure(TableName);
    TZELFieldDefs Fields;
    try {
        const QStringList Keys = TableKeyColumns(TableName);
        Fields = TableFields(TableName, Keys);
    } catch (const EZelError &E) {
        Disconnect();
        throw EZelError(QStringLiteral("Cannot get list of fields for table ") + TableName +
                        QStringLiteral(" Error: ") + E.message());
    }
    Disconnect();
    return Fields;
}

QStringList TUnImporterDM::TableKeyColumns(const QString &)
{
    // SQLite looks the configured target up, whatever name the caller passes.
    const QStringList Parts = SplitQualifiedName(FConnection.TargetTable);
    const bool Schema = Parts.size() > 1;
    std::unique_ptr<TDbQuery> Q = Db().Query(
        Schema ? QStringLiteral("select name from pragma_table_info(?, ?) where pk > 0 order by pk")
               : QStringLiteral("select name from pragma_table_info(?) where pk > 0 order by pk"),
        Schema ? QStringList{Parts.last(), Parts.value(Parts.size() - 2)} : QStringList{Parts.last()});
    QStringList Keys;
    while (Q->Next())
        Keys << Q->Text(0);
    return Keys;
}

TZELFieldDefs TUnImporterDM::TableFields(const QString &, const QStringList &Keys)
{
    const QStringList Parts = SplitQualifiedName(FConnection.TargetTable);
    const bool Schema = Parts.size() > 1;
    std::unique_ptr<TDbQuery> Q = Db().Query(
        Schema ? QStringLiteral(
                     "select name, type, \"notnull\", dflt_value from pragma_table_info(?, ?) order by cid")
               : QStringLiteral(
                     "select name, type, \"notnull\", dflt_value from pragma_table_info(?) order by cid"),
        Schema ? QStringList{Parts.last(), Parts.value(Parts.size() - 2)} : QStringList{Parts.last()});
    TZELFieldDefs Fields;
    while (Q->Next()) {
        // A declared type "VARCHAR(40)" or "NUMERIC(10,2)": the name, then length or precision and
        // scale.
        QString Type = Q->Text(1).trimmed();
        QStringList Sizes;
        const qsizetype Open = Type.indexOf(QLatin1Char('('));
        if (Open > 0) {
            Sizes = Type.mid(Open + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
            Type = Type.left(Open).trimmed();
        }
        TZELFieldDef F = CatalogueField(int(Fields.size()) + 1, StripBrackets(Q->Text(0)), Type);
        F.Length = Sizes.value(0).trimmed().toInt();
        if (Sizes.size() > 1) {
            F.Precision = F.Length;
            F.Scale = Sizes.value(1).trimmed().toInt();
        }
        F.DBDefault = Q->Text(3);
        F.Mandatory = Q->Text(2) != QLatin1String("0");
        F.PK = Keys.contains(F.FieldName, Qt::CaseInsensitive);
        Fields.push_back(F);
    }
    return Fields;
}

TZELFieldDefs TUnImporterDM::GetFieldsForProcedure(const QString &TableName)
{
    TZELFieldDefs Fields = ProcedureFields(TableName);
    for (TZELFieldDef &F : Fields) {
        F.DBDefault.clear();
        F.Remark.clear();
    }
    return Fields;
}

TZELFieldDefs TUnImporterDM::ParameterFields(TDbQuery &Q)
{
    TZELFieldDefs Fields;
    while (Q.Next()) {
        TZELFieldDef F = CatalogueField(int(Fields.size()) + 1, Q.Text(0), Q.Text(1));
        F.Length = F.Size = Q.Text(2).toInt();
        F.Precision = Q.Text(3).toInt();
        if (F.Precision != 0) {
            F.Scale = Q.Text(4).toInt();
            F.Size = F.Length = F.Precision;
        }
        Fields.push_back(F);
    }
    return Fields;
}

QString TUnImporterDM::Markers(int Count)
{
    QStringList List;
    for (int I = 0; I < Count; ++I)
        List << QStringLiteral("?");
    return List.join(QStringLiteral(", "));
}

TZELFieldDefs TUnImporterDM::ProcedureFields(const QString &)
{
    throw EZelError(QStringLiteral("SQLite has no stored procedures"));
}

QString TUnImporterDM::ProcedureCall(int)
{
    throw EZelError(QStringLiteral("SQLite has no stored procedures"));
}

// --- Field list and load routines --------------------------------------------------------------

void TUnImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TImporterDM::SetFieldsList(FieldsList, TableName);
    FreeLoad();
    Db();
    for (TZELFieldDef &F : FieldsList)
        F.InsertPID = F.UpdatePID = F.CountPID = F.DeletePID = -1;
    const bool Procedure = FConnection.TableType == ttStoredProcedure;
    const TTransformationType T = FConnection.TransformationType;
    if (Procedure) {
        // Field i of the list is parameter i of the procedure.
        for (size_t I = 0; I < FieldsList.size(); ++I)
            FieldsList[I].InsertPID = int(I);
    } else {
        if (T == ttADDONLY || T == ttADDUPDATE)
            CountSQL = CreateCountStatement(FieldsList, false);
        if (T == ttADDUPDATE || T == ttUPDATE)
            UpdateSQL = CreateUpdateStatement(FieldsList, false);
        if (T == ttDELETE)
            DeleteSQL = CreateDeleteStatement(FieldsList, false);
    }
    FUseL = T == ttADD && !HasSqlFunctionFields() && !HasMappedBlobs() && !FConnection.UseUserDefinedSQL &&
            FConnection.ConnectionType != dtSqlServerCE && !Procedure;
    if (FUseL) {
        BindLoaderColumns(FieldsList);
    } else if (!Procedure && (T == ttADD || T == ttADDONLY || T == ttADDUPDATE)) {
        int N = 0;
        InsertSQL = CreateInsertStatement(FieldsList, N, false);
    }
    ChooseRoutines(FieldsList);
}

void TUnImporterDM::BindLoaderColumns(TZELFieldDefs &FieldsList)
{
    // Every column that a field fills, whether mapped, calculated or filled by a script, is
    // loaded; the others are left out of the load.
    const std::vector<TDbColumn> Columns = Db().TableColumns(QuotedTarget());
    FLoaderColumns.clear();
    for (const TDbColumn &Column : Columns) {
        const bool Filled = std::any_of(FieldsList.begin(), FieldsList.end(), [&](const TZELFieldDef &F) {
            return F.FieldName == Column.Name && F.MappingType != fmtNotMapped &&
                   F.MappingType != fmtSqlFunction;
        });
        if (Filled)
            FLoaderColumns.push_back(Column);
    }
    for (TZELFieldDef &F : FieldsList) {
        if (F.MappingType == fmtNotMapped || F.MappingType == fmtSqlFunction)
            continue;
        for (size_t C = 0; C < FLoaderColumns.size(); ++C) {
            if (FLoaderColumns[C].Name == F.FieldName)
                F.InsertPID = int(C);
        }
    }
}

void TUnImporterDM::ChooseRoutines(TZELFieldDefs &FieldsList)
{
    const bool Procedure = FConnection.TableType == ttStoredProcedure;
    if (FUseL) {
        FLoadData = [this] { return LoadLoaderRow(); };
        FAssignFieldValue = [this](TZELFieldDef &F) {
            if (!Prepare(F))
                return false;
            if (F.InsertPID >= 0 && FLoader) {
                if (F.VarValue.isNull())
                    FLoader->SetNull(F.InsertPID);
                else
                    FLoader->SetText(F.InsertPID, LoaderText(F));
            }
            return true;
        };
    } else if (Procedure) {
        FLoadData = [this] { return LoadProcedureRow(); };
        FAssignFieldValue = [this](TZELFieldDef &F) {
            return Prepare(F) && BindTo(F, FProcedure.get(), F.InsertPID);
        };
    } else {
        FLoadData = [this] { return LoadInsertRow(); };
        switch (FConnection.TransformationType) {
        case ttADD:
            FAssignFieldValue = [this](TZELFieldDef &F) {
                return Prepare(F) && BindTo(F, FInsert.get(), F.InsertPID);
            };
            break;
        case ttADDONLY:
            FAssignFieldValue = [this](TZELFieldDef &F) {
                return Prepare(F) && BindTo(F, FInsert.get(), F.InsertPID) &&
                       BindTo(F, FCount.get(), F.CountPID);
            };
            break;
        case ttADDUPDATE:
            FAssignFieldValue = [this](TZELFieldDef &F) {
                return Prepare(F) && BindTo(F, FInsert.get(), F.InsertPID) &&
                       BindTo(F, FCount.get(), F.CountPID) && BindTo(F, FUpdate.get(), F.UpdatePID);
            };
            break;
        case ttUPDATE:
            FAssignFieldValue = [this](TZELFieldDef &F) {
                return Prepare(F) && BindTo(F, FUpdate.get(), F.UpdatePID);
            };
            break;
        case ttDELETE:
            FAssignFieldValue = [this](TZELFieldDef &F) {
                return Prepare(F) && BindTo(F, FDelete.get(), F.DeletePID);
            };
            break;
        }
    }
    for (TZELFieldDef &F : FieldsList) {
        TValidateField &Routine = FAssigmentFunctions[size_t(F.ArrayID)];
        switch (F.ValFieldType) {
        case zftString:
        case zftWideString:
            Routine = [this](TZELFieldDef &Field) { return PrepareTextValue(Field); };
            break;
        case zftDate:
        case zftSmallDateTime:
        case zftTimeStamp:
            Routine = [this](TZELFieldDef &Field) { return AssignTimeStampValue(Field); };
            break;
        case zftTime:
            Routine = [this](TZELFieldDef &Field) { return AssignTimeValue(Field); };
            break;
        default:
            Routine = [this](TZELFieldDef &Field) { return PrepareValue(Field); };
            break;
        }
    }
}

bool TUnImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    return FAssignFieldValue ? FAssignFieldValue(F) : ValidateFieldValue(F);
}

bool TUnImporterDM::Prepare(TZELFieldDef &F)
{
    const TValidateField &Routine = FAssigmentFunctions[size_t(F.ArrayID)];
    return Routine ? Routine(F) : ValidateFieldValue(F);
}

// --- Values ------------------------------------------------------------------------------------

bool TUnImporterDM::PrepareTextValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    F.VarValue = F.ValueIsNull ? QVariant() : QVariant(F.StrValue);
    return true;
}

bool TUnImporterDM::PrepareValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    // The validator leaves a number it read in VarValue (a 64-bit integer, a double, or the text of
    // an exact decimal); any other value travels as its text.
    if (F.StrValue.isEmpty())
        F.VarValue = QVariant();
    else if (F.VarValue.isNull())
        F.VarValue = F.StrValue;
    return true;
}

QString TUnImporterDM::DateText(const TSQLTimeStamp &Value)
{
    return QStringLiteral("%1-%2-%3")
        .arg(Value.Year, 4, 10, QLatin1Char('0'))
        .arg(Value.Month, 2, 10, QLatin1Char('0'))
        .arg(Value.Day, 2, 10, QLatin1Char('0'));
}

QString TUnImporterDM::TimeText(const TSQLTimeStamp &Value)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(Value.Hour, 2, 10, QLatin1Char('0'))
        .arg(Value.Minute, 2, 10, QLatin1Char('0'))
        .arg(Value.Second, 2, 10, QLatin1Char('0'))
        .arg(Value.Fraction % 1000, 3, 10, QLatin1Char('0'));
}

QString TUnImporterDM::DateTimeText(const TSQLTimeStamp &Value)
{
    return DateText(Value) + QLatin1Char(' ') + TimeText(Value);
}

bool TUnImporterDM::AssignTimeStampValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    if (IsEmptyTimeStamp(F.TimeStampValue))
        F.VarValue = QVariant();
    else
        // Only a plain DATE column drops the time: "DATETIME" is of the date class too.
        F.VarValue =
            F.DataType == QLatin1String("DATE") ? DateText(F.TimeStampValue) : DateTimeText(F.TimeStampValue);
    return true;
}

bool TUnImporterDM::AssignTimeValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    F.VarValue = IsEmptyTimeStamp(F.TimeStampValue) ? QVariant() : QVariant(TimeText(F.TimeStampValue));
    return true;
}

QString TUnImporterDM::LoaderText(const TZELFieldDef &F)
{
    switch (F.VarValue.typeId()) {
    case QMetaType::Double: {
        // The validator's text of the number, with "." as the decimal separator.
        const QChar Separator = RegionalSettings().DecimalSeparator;
        if (Separator == QLatin1Char('.'))
            return F.StrValue;
        QString Text = F.StrValue;
        return Text.replace(Separator, QLatin1Char('.'));
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(F.VarValue.toLongLong());
    default:
        return F.VarValue.toString();
    }
}

void TUnImporterDM::SetParamValue(TZELFieldDef &F, TDbStatement &Statement, int Index)
{
    if (F.VarValue.isNull()) {
        Statement.BindNull(Index);
        return;
    }
    switch (F.VarValue.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        // Integers keep their 64 bits.
        Statement.BindInt64(Index, F.VarValue.toLongLong());
        return;
    case QMetaType::Double:
        Statement.BindDouble(Index, F.VarValue.toDouble());
        return;
    default:
        // Text, dates and times as text, exact decimals as their digits.
        Statement.BindText(Index, F.VarValue.toString());
        return;
    }
}

bool TUnImporterDM::BindTo(TZELFieldDef &F, TDbStatement *Statement, int Index)
{
    if (Index >= 0 && Statement && Index < Statement->ParamCount())
        SetParamValue(F, *Statement, Index);
    return true;
}

// --- Rows --------------------------------------------------------------------------------------

bool TUnImporterDM::LoadLoaderRow()
{
    ++FCurrentRecord;
    if (!FLoader)
        return StatementFailed("Insert", NotPrepared());
    FCurrentRowFailed = false;
    try {
        FLoader->EndRow(SourceRecordNo);
    } catch (const EZelError &E) {
        Failed = true;
        ++Errors;
        LogLine(QStringLiteral("Error"), E.message());
        return false;
    }
    return !FCurrentRowFailed;
}

void TUnImporterDM::LoaderRowFailed(qint64 Tag, const QString &Message)
{
    Failed = true;
    ++Errors;
    LogLine(QStringLiteral("Error"),
            QStringLiteral("Record/Line:%1 Record Rejected: ").arg(Tag) + Message.trimmed());
    if (Tag == SourceRecordNo)
        FCurrentRowFailed = true;
    else if (onRowRejected)
        onRowRejected(int(Tag), Message.trimmed());
}

int TUnImporterDM::PendingRows() const
{
    return FLoader ? int(FLoader->PendingRows()) : FUnsentRows;
}

bool TUnImporterDM::LoadInsertRow()
{
    ++FCurrentRecord;
    if (TakeKeyCheckFailure())
        return false;
    if (!FInsert)
        return StatementFailed("Insert", NotPrepared());
    return RunStatement(*FInsert);
}

bool TUnImporterDM::LoadProcedureRow()
{
    ++FCurrentRecord;
    if (!FProcedure)
        return StatementFailed("Procedure", NotPrepared());
    return RunStatement(*FProcedure);
}

bool TUnImporterDM::CheckUpdateKey()
{
    if (!FCount) {
        KeyCheckFailed();
        return StatementFailed("Count", NotPrepared());
    }
    try {
        BeginGroupedRow();
        std::unique_ptr<TDbQuery> Q = FCount->Open();
        const bool Found = Q->Next() && !Q->IsNull(0) && Q->Text(0).toLongLong() != 0;
        return Found;
    } catch (const EZelError &E) {
        KeyCheckFailed();
        ReportStatementError(*FCount, E.message());
        return false;
    }
}

bool TUnImporterDM::UpdateData()
{
    if (TakeKeyCheckFailure())
        return false;
    if (!FUpdate)
        return StatementFailed("Update", NotPrepared());
    return RunStatement(*FUpdate);
}

bool TUnImporterDM::DeleteData()
{
    if (!FDelete)
        return StatementFailed("Delete", NotPrepared());
    return RunStatement(*FDelete);
}

bool TUnImporterDM::RunStatement(TDbStatement &Statement)
{
    try {
        BeginGroupedRow();
        Statement.Execute();
    } catch (const EZelError &E) {
        return ReportStatementError(Statement, E.message());
    }
    if (FGroupStatements && ++FGroupCount >= StatementGroupRows) {
        try {
            CommitGroup();
        } catch (const EZelError &E) {
            return ReportStatementError(Statement, E.message());
        }
    }
    return true;
}

bool TUnImporterDM::ReportStatementError(TDbStatement &Statement, const QString &Message)
{
    Failed = true;
    ++Errors;
    LogLine(QStringLiteral("Error"), Message.trimmed());
    LogLine(QStringLiteral("Information"), Statement.Sql());
    for (int I = 0; I < Statement.ParamCount(); ++I)
        LogLine(QStringLiteral("Information"),
                Statement.ParamName(I) + QLatin1Char('=') + Statement.ParamText(I));
    // What the group wrote before the failed row is kept.
    if (FGroupStatements) {
        try {
            CommitGroup();
        } catch (const EZelError &E) {
            LogLine(QStringLiteral("Error"), E.message());
        }
    }
    return false;
}

void TUnImporterDM::LogLine(const QString &Status, const QString &Text)
{
    GLM.Status = Status;
    GLM.MessageText = Text;
    WriteLogMessage(GLM);
}

void TUnImporterDM::BeginGroupedRow()
{
    if (FGroupStatements && FDb && !FDb->InTransaction()) {
        FDb->StartTransaction();
        FGroupCount = 0;
    }
}

void TUnImporterDM::CommitGroup()
{
    FGroupCount = 0;
    if (FDb && FDb->InTransaction())
        FDb->Commit();
}

// --- Load --------------------------------------------------------------------------------------

bool TUnImporterDM::StartLoad(QString &Error)
{
    if (!TImporterDM::StartLoad(Error))
        return false;
    FCurrentRecord = 1;
    Failed = false;
    try {
        FreeLoad();
        Disconnect();
        Db();
        ExecuteScript(SqlBefore);
        TDbConnection &D = Db();
        FGroupStatements = !FUseL && (Kind() == TDbKind::SQLite || Kind() == TDbKind::Firebird);
        FGroupCount = 0;
        if (FUseL) {
            TDbLoaderOptions Options;
            Options.BatchRows = LoaderBatchRows;
            Options.TextMode = FConnection.TextMode;
            QStringList Names;
            for (const TDbColumn &Column : FLoaderColumns)
                Names << Column.Name;
            FLoader = D.CreateLoader(QuotedTarget(), Names, Options);
            FLoader->OnRowFailed = [this](qint64 Tag, const QString &Message) {
                LoaderRowFailed(Tag, Message);
            };
        } else if (FConnection.TableType == ttStoredProcedure) {
            FProcedure = D.Prepare(ProcedureCall(int(FFieldsList ? FFieldsList->size() : 0)));
        } else {
            const TTransformationType T = FConnection.TransformationType;
            if (T == ttADD || T == ttADDONLY || T == ttADDUPDATE)
                FInsert = D.Prepare(InsertSQL);
            if (T == ttADDONLY || T == ttADDUPDATE)
                FCount = D.Prepare(CountSQL);
            if (T == ttADDUPDATE || T == ttUPDATE)
                FUpdate = D.Prepare(UpdateSQL);
            if (T == ttDELETE)
                FDelete = D.Prepare(DeleteSQL);
        }
    } catch (const EZelError &E) {
        ++Errors;
        Error = E.message().trimmed();
        return false;
    }
    return true;
}

bool TUnImporterDM::FinishLoad(QString &Error)
{
    bool Result = TImporterDM::FinishLoad(Error);
    try {
        if (FLoader)
            FLoader->Finish();
        CommitGroup();
        if (ExecutionAborted) {
            // An aborted load keeps what it wrote, runs no SQL after, and is not a success.
            Error = QStringLiteral("Execution has failed");
            Result = false;
        } else if (FDb) {
            ExecuteScript(SqlAfter);
        }
        FreeLoad();
        Disconnect();
    } catch (const EZelError &E) {
        ++Errors;
        FreeLoad();
        Disconnect();
        Error = E.message().trimmed();
        LogLine(QStringLiteral("Error"), QStringLiteral("Execution has failed"));
        Result = false;
    }
    return Result;
}

void TUnImporterDM::ExecuteScript(QStringList &Sql)
{
    const QString Text = ReplaceScriptVariables(Sql.join(QStringLiteral("\r\n")));
    Sql = Text.split(QStringLiteral("\r\n"));
    if (Text.trimmed().isEmpty())
        return;
    const QString Separator = FConnection.SQL_SEPARATOR.trimmed().toUpper();
    QStringList Chunk;
    const auto Run = [&] {
        const QString Statement = Chunk.join(QStringLiteral("\r\n"));
        Chunk.clear();
        if (!Statement.trimmed().isEmpty())
            Db().ExecDirect(Statement);
    };
    for (QString Line : Text.split(QLatin1Char('\n'))) {
        if (Line.endsWith(QLatin1Char('\r')))
            Line.chop(1);
        if (!Separator.isEmpty() && Line.trimmed().toUpper() == Separator)
            Run();
        else
            Chunk << Line;
    }
    Run();
}

// --- SQL outside a load ------------------------------------------------------------------------

bool TUnImporterDM::StartSqlScript(QString &Error)
{
    try {
        Db();
    } catch (const EZelError &E) {
        ++Errors;
        Error = E.message().trimmed();
        return false;
    }
    return true;
}

bool TUnImporterDM::ExecSql(const QString &Sql, QString &ErrorMessage)
{
    try {
        TDbConnection &D = Db();
        D.SetCommandTimeout(ScriptTimeOut);
        D.ExecDirect(Sql);
    } catch (const EZelError &E) {
        ++Errors;
        ErrorMessage = E.message().trimmed();
        return false;
    }
    return true;
}

bool TUnImporterDM::EndSqlScript(QString &)
{
    FreeLoad();
    Disconnect();
    return true;
}

const TWriterKind &SQLiteWriterKind()
{
    static const TWriterKind Kind{dtSqLite, &MakeWriter<TUnImporterDM>};
    return Kind;
}

} // namespace ferrolin
