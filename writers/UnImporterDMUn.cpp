/*
 * Writes the rows of a load to a database table or stored procedure over one connection that is
 * opened on demand. SetFieldsList generates the SQL and chooses the routines that prepare and bind
 * values, StartLoad then creates a bulk loader, a batch or single statements, and the load
 * routines send one row per call. FinishLoad sends what is still held, runs the SQL after and
 * disconnects. Verdicts on rows can come later than the call that took them, through the callbacks
 * of the loader, the batch or the statement group. Errors arrive as EZelError and end up in
 * FErrors, the log and FConnectionLost.
 */
#include "writers/UnImporterDMUn.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/dbaccess/DbUniConnection.h"

#include <utility>

namespace ferrolin {

// The group's callbacks look up onRowWritten and onRowRejected when they are called, not here, so
// those handlers may be set or replaced after construction. The lambdas capture this, so the
// object must stay at its address for as long as FGroup can call them.
TUnImporterDM::TUnImporterDM()
{
    FGroup.OnWritten = [this](int RecordNo, TRowWrite Write, qint64 Rows) {
        if (onRowWritten)
            onRowWritten(RecordNo, Write, Rows);
    };
    FGroup.OnRefused = [this](int RecordNo, const QString &Message) {
        LogLine(QStringLiteral("Error"),
                QStringLiteral("Record/Line:%1 Record Rejected: ").arg(RecordNo) + Message);
        if (onRowRejected)
            onRowRejected(RecordNo, Message);
    };
    FGroup.TargetLost = [this] {
        NoteConnectionState();
        return FConnectionLost;
    };
}

// Releases the loader and the statements explicitly, so that they go before the connection
// whatever the order in which the members are declared.
TUnImporterDM::~TUnImporterDM()
{
    FreeLoad();
}

// --- Connection --------------------------------------------------------------------------------

namespace {

// The writer configuration reaches the connection through the settings the reader side uses, so a
// target connects exactly as a source of the same kind does.
TUniConnection UniConnectionOf(const TWriterConnection &C)
{
    TUniConnection u;
    SetupUniConnection(WriterToReaderConnection(C), u);
    return u;
}

// What a connection is opened with: sessions opened with the same are alike.
QStringList ConnectionSettings(const TUniConnection &U)
{
    // The lists are compared element by element in StartLoad, so a change of one setting, or the
    // same specific options in another order, already counts as a different session.
    return QStringList{U.ProviderName, U.Server,   U.Username,
                       U.Password,     U.Database, QString::number(U.Port)} +
           U.SpecificOptions;
}

} // namespace

// Each call invalidates FFieldsSession, because the caller is about to use the session for
// something. Whoever wants the session kept for a coming load must therefore start the timer after
// the last call of Db().
TDbConnection &TUnImporterDM::Db()
{
    FFieldsSession.invalidate();
    if (!FDb) {
        const TUniConnection u = UniConnectionOf(FConnection);
        // The logon runs outside the lock, so CancelStatement does not wait for it; until the
        // connection is stored it finds none and does nothing. If the opening raises, FDb stays
        // empty and the next call tries again.
        std::unique_ptr<TDbConnection> db = OpenUniConnection(u);
        FDbSettings = ConnectionSettings(u);
        // A stop of the run ends the running again of refused rows.
        db->StopRequested = [this] { return StopRequest && StopRequest->load(std::memory_order_relaxed); };
        const std::lock_guard<std::mutex> lock(FDbLock);
        FDb = std::move(db);
    }
    return *FDb;
}

// The lock keeps the connection from being destroyed while CancelStatement is using it.
// Statements, batch and loader belong to the connection, so a load calls FreeLoad before this.
void TUnImporterDM::Disconnect()
{
    FFieldsSession.invalidate();
    const std::lock_guard<std::mutex> lock(FDbLock);
    FDb.reset();
}

// Meant to be callable while another thread is busy in a statement: FDbLock guards just the
// pointer, and the code that runs statements does not hold it, so the cancel gets through.
void TUnImporterDM::CancelStatement()
{
    const std::lock_guard<std::mutex> lock(FDbLock);
    if (FDb)
        FDb->Cancel();
}

// Keeps the number of unsent rows in FUnsentRows, since PendingRows can no longer ask the loader
// or the batch afterwards. A second call finds neither and sets the number to 0, which is also how
// StartLoad clears it for a new load.
void TUnImporterDM::FreeLoad()
{
    // Statements and the loader belong to the connection: they go first. Rows the loader still
    // holds were never sent.
    FUnsentRows = FLoader ? int(FLoader->PendingRows()) : FBatch ? int(FBatch->PendingRows()) : 0;
    FLoader.reset();
    if (FBatch)
        FBatch->Close();
    FBatch.reset();
    FInsert.reset();
    FUpdate.reset();
    FDelete.reset();
    FCount.reset();
    FProcedure.reset();
    FValuePlans.clear();
}

// --- Catalogue ---------------------------------------------------------------------------------

TZELFieldDef TUnImporterDM::CatalogueField(int FieldNo, const QString &Name, const QString &DataType) const
{
    TZELFieldDef f;
    f.FieldNo = FieldNo;
    f.FieldName = Name;
    f.DataType = DataType.toUpper();
    f.ValFieldType = TypeNameClass(f.DataType);
    // Where the dialect names a blob type, that one name decides; otherwise the general check of
    // type names does. The comparison is exact and DataType is in upper case by now, so BlobType
    // matches only if it is in upper case too.
    const char *blob = DbDialectOf(FConnection.ConnectionType).BlobType;
    f.IsBlob = blob ? f.DataType == QLatin1String(blob) : IsBlobTypeName(f.DataType);
    return f;
}

TZELFieldDefs TUnImporterDM::GetFieldsForTable(const QString &TableName)
{
    // FLoadFollows is good for one listing: it is cleared here even if the listing then fails.
    // When it was set, the session stays open and the timer starts after the catalogue queries,
    // because each Db() in them would have invalidated it.
    const bool keep = std::exchange(FLoadFollows, false);
    Disconnect();
    TZELFieldDefs fields;
    try {
        if (FConnection.TableType == ttStoredProcedure) {
            fields = GetFieldsForProcedure(TableName);
        } else {
            const QStringList keys = TableKeyColumns(TableName);
            fields = TableFields(TableName, keys);
        }
    } catch (const EZelError &e) {
        // The half-used session is closed before the error goes on. A procedure's error passes
        // unchanged, a table's gets the table name in front.
        Disconnect();
        if (FConnection.TableType == ttStoredProcedure)
            throw;
        throw EZelError(QStringLiteral("Cannot get list of fields for table ") + TableName +
                        QStringLiteral(" Error: ") + e.message());
    }
    // A bare listing (an editor's) leaves no session open; a load that follows takes it.
    if (keep)
        FFieldsSession.start();
    else
        Disconnect();
    return fields;
}

TZELFieldDefs TUnImporterDM::GetFieldsForProcedure(const QString &TableName)
{
    TZELFieldDefs fields = ProcedureFields(TableName);
    for (TZELFieldDef &f : fields) {
        f.DBDefault.clear();
        f.Remark.clear();
    }
    return fields;
}

// Expects the columns name, type, length, precision and scale, in this order. A precision other
// than 0 replaces the length: length 9, precision 10, scale 2 gives Size and Length 10 and Scale
// 2. With precision 0, or text that is no number, the length stays and the scale is not read.
// Fields are numbered from 1.
TZELFieldDefs TUnImporterDM::ParameterFields(TDbQuery &Q) const
{
    TZELFieldDefs fields;
    while (Q.Next()) {
        TZELFieldDef f = CatalogueField(int(fields.size()) + 1, Q.Text(0), Q.Text(1));
        f.Length = f.Size = Q.Text(2).toInt();
        f.Precision = Q.Text(3).toInt();
        if (f.Precision != 0) {
            f.Scale = Q.Text(4).toInt();
            f.Size = f.Length = f.Precision;
        }
        fields.push_back(f);
    }
    return fields;
}

// A count of 3 gives "?, ?, ?", and 0 gives an empty text.
QString TUnImporterDM::Markers(int Count)
{
    QStringList list;
    for (int i = 0; i < Count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

// An empty list means that this kind of load is not batched: StartBatch then leaves FBatch empty
// and StartLoad prepares single statements. With the empty AddOrUpdateStatements below, that is
// what happens to add or update.
QStringList TUnImporterDM::KeyedBatchStatements(TTransformationType Type)
{
    switch (Type) {
    case ttADDUPDATE:
        return AddOrUpdateStatements();
    case ttUPDATE:
        return {FStatements.UpdateSQL};
    case ttDELETE:
        return {FStatements.DeleteSQL};
    default:
        return {};
    }
}

QStringList TUnImporterDM::AddOrUpdateStatements()
{
    return QStringList();
}

// The two lists run in parallel, so value n belongs to column n, and a field that is not mapped
// must be missing from both. With field 1 mapped, field 2 not mapped and field 3 an SQL function
// NOW(), the values are ":F1,NOW()" beside the quoted names of fields 1 and 3.
void TUnImporterDM::InsertLists(QString &Columns, QString &Values) const
{
    // As the generated insert names them.
    QStringList columns;
    QStringList values;
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            if (f.MappingType == fmtNotMapped)
                continue;
            columns << FStatements.QuotedName(f.FieldName);
            values << (f.MappingType == fmtSqlFunction ? f.Expression
                                                       : QStringLiteral(":F") + QString::number(f.FieldNo));
        }
    }
    Columns = columns.join(QLatin1Char(','));
    Values = values.join(QLatin1Char(','));
}

// --- Field list and load routines --------------------------------------------------------------

void TUnImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TWriterBase::SetFieldsList(FieldsList, TableName);
    // A session opened here, or kept from the field listing before, runs nothing but the
    // catalogue's queries.
    const bool opens = !FDb || FFieldsSession.isValid();
    FreeLoad();
    Db();
    // -1 stands for "no parameter": BindTo passes over it, so a field that no statement or loader
    // column takes up below is validated but bound nowhere. Numbers left from an earlier field
    // list must not survive.
    for (TZELFieldDef &f : FieldsList)
        f.InsertPID = f.UpdatePID = f.CountPID = f.DeletePID = -1;
    const bool procedure = FConnection.TableType == ttStoredProcedure;
    const TTransformationType t = Transformation();
    if (procedure) {
        // Field i of the list is parameter i of the procedure.
        for (size_t i = 0; i < FieldsList.size(); ++i)
            FieldsList[i].InsertPID = int(i);
    } else {
        // The count is also generated for add or update, although StartLoad may later find that a
        // batch or an update run first makes it needless, and then does not prepare it.
        if (t == ttADDONLY || t == ttADDUPDATE)
            FStatements.CountSQL = FStatements.CreateCountStatement(FieldsList, false);
        if (t == ttADDUPDATE || t == ttUPDATE)
            FStatements.UpdateSQL = FStatements.CreateUpdateStatement(FieldsList, false);
        if (t == ttDELETE)
            FStatements.DeleteSQL = FStatements.CreateDeleteStatement(FieldsList, false);
    }
    // The loader takes rows of values and nothing else, so it serves a plain add to a table. A key
    // check, an SQL function, user-defined SQL or a procedure call needs a statement, and mapped
    // blobs rule the loader out where the dialect's loader does not take them.
    const TDbDialect &dialect = DbDialectOf(FConnection.ConnectionType);
    FUseL = t == ttADD && !HasSqlFunctionFields() && (dialect.LoaderTakesBlobs || !HasMappedBlobs()) &&
            !FConnection.UseUserDefinedSQL && dialect.Loads && !procedure;
    if (FUseL) {
        BindLoaderColumns(FieldsList);
    } else if (!procedure && (t == ttADD || t == ttADDONLY || t == ttADDUPDATE)) {
        int n = 0;
        FStatements.InsertSQL = FStatements.CreateInsertStatement(FieldsList, n, false);
    }
    ChooseRoutines(FieldsList);
    // Must come last: BindLoaderColumns calls Db() again, which would invalidate a timer started
    // earlier, and StartLoad would then log on a second time.
    if (opens)
        FFieldsSession.start();
}

void TUnImporterDM::BindLoaderColumns(TZELFieldDefs &FieldsList)
{
    // Every column that a field fills, whether mapped, calculated or filled by a script, is
    // loaded; the others are left out of the load.
    // The columns go in the order of the fields, which is the order their values come in row
    // after row.
    const std::vector<TDbColumn> columns = Db().TableColumns(FStatements.QuotedTarget());
    // For the fields A, B (not mapped), C and A again, the loader gets the columns A and C; both A
    // fields get InsertPID 0 and C gets 1. A field whose name is not among the table's columns,
    // compared with case, keeps -1 and its value is not loaded.
    FLoaderColumns.clear();
    for (const TZELFieldDef &f : FieldsList) {
        if (f.MappingType == fmtNotMapped || f.MappingType == fmtSqlFunction)
            continue;
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const TDbColumn &Column) { return Column.Name == f.FieldName; });
        const bool listed = std::any_of(FLoaderColumns.begin(), FLoaderColumns.end(),
                                        [&](const TDbColumn &Column) { return Column.Name == f.FieldName; });
        if (column != columns.end() && !listed)
            FLoaderColumns.push_back(*column);
    }
    for (TZELFieldDef &f : FieldsList) {
        if (f.MappingType == fmtNotMapped || f.MappingType == fmtSqlFunction)
            continue;
        for (size_t c = 0; c < FLoaderColumns.size(); ++c) {
            if (FLoaderColumns[c].Name == f.FieldName)
                f.InsertPID = int(c);
        }
    }
}

// Sets two layers of routines. FAssignFieldValue, one per load, decides where a value goes; the
// entry of FAssigmentFunctions for each field decides how it is prepared, and Prepare calls it.
// The lambdas read FInsert, FBatch, FLoader and the others when a value arrives, because StartLoad
// creates these after this choice has been made.
void TUnImporterDM::ChooseRoutines(TZELFieldDefs &FieldsList)
{
    const bool procedure = FConnection.TableType == ttStoredProcedure;
    if (FUseL) {
        FLoadData = [this] { return LoadLoaderRow(); };
        FAssignFieldValue = [this](TZELFieldDef &F) {
            // Text and number fields go to the loader from their text, without a prepared value.
            switch (F.ValFieldType) {
            case zftString:
            case zftWideString:
                if (!ValidateFieldValue(F))
                    return false;
                if (F.InsertPID >= 0 && FLoader) {
                    if (F.ValueIsNull)
                        FLoader->SetNull(F.InsertPID);
                    else
                        FLoader->SetText(F.InsertPID, F.StrValue);
                }
                return true;
            // Dates and times leave the switch for the common path below, where Prepare turns the
            // time stamp into text in VarValue.
            case zftDate:
            case zftSmallDateTime:
            case zftTimeStamp:
            case zftTime:
                break;
            // Here an empty StrValue means NULL, while for text fields above ValueIsNull decides,
            // so that an empty text can be told from NULL. When the validator left a value in
            // VarValue, LoaderText gives the form with "." as the decimal separator.
            default:
                if (!ValidateFieldValue(F))
                    return false;
                if (F.InsertPID >= 0 && FLoader) {
                    if (F.StrValue.isEmpty())
                        FLoader->SetNull(F.InsertPID);
                    else if (F.VarValue.isNull())
                        FLoader->SetText(F.InsertPID, F.StrValue);
                    else
                        FLoader->SetText(F.InsertPID, LoaderText(F));
                }
                return true;
            }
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
    } else if (procedure) {
        FLoadData = [this] { return LoadProcedureRow(); };
        FAssignFieldValue = [this](TZELFieldDef &F) {
            return Prepare(F) && BindTo(F, FProcedure.get(), F.InsertPID);
        };
    } else {
        FLoadData = [this] { return LoadInsertRow(); };
        switch (Transformation()) {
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
                if (FBatch)
                    return Prepare(F) && BindTo(F, FBatch.get(), BatchParam(F));
                // The value is prepared once and bound to each statement that may run for the row,
                // since it is not yet known whether the row will be inserted or updated. With
                // FUpdateFirst there is no FCount, and BindTo passes over the missing statement.
                return Prepare(F) && BindTo(F, FInsert.get(), F.InsertPID) &&
                       BindTo(F, FCount.get(), F.CountPID) && BindTo(F, FUpdate.get(), F.UpdatePID);
            };
            break;
        case ttUPDATE:
            FAssignFieldValue = [this](TZELFieldDef &F) {
                return Prepare(F) && (FBatch ? BindTo(F, FBatch.get(), BatchParam(F))
                                             : BindTo(F, FUpdate.get(), F.UpdatePID));
            };
            break;
        case ttDELETE:
            FAssignFieldValue = [this](TZELFieldDef &F) {
                return Prepare(F) && (FBatch ? BindTo(F, FBatch.get(), BatchParam(F))
                                             : BindTo(F, FDelete.get(), F.DeletePID));
            };
            break;
        }
    }
    for (TZELFieldDef &f : FieldsList) {
        // ArrayID must be a valid index of FAssigmentFunctions. Prepare finds the routine by the
        // same number, so the two have to agree on it.
        TValidateField &routine = FAssigmentFunctions[size_t(f.ArrayID)];
        switch (f.ValFieldType) {
        case zftString:
        case zftWideString:
            routine = [this](TZELFieldDef &Field) { return PrepareTextValue(Field); };
            break;
        case zftDate:
        case zftSmallDateTime:
        case zftTimeStamp:
            routine = [this](TZELFieldDef &Field) { return AssignTimeStampValue(Field); };
            break;
        case zftTime:
            routine = [this](TZELFieldDef &Field) { return AssignTimeValue(Field); };
            break;
        default:
            routine = [this](TZELFieldDef &Field) { return PrepareValue(Field); };
            break;
        }
    }
}

// Before SetFieldsList has chosen a routine, the value is just validated and goes nowhere.
bool TUnImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    return FAssignFieldValue ? FAssignFieldValue(F) : ValidateFieldValue(F);
}

bool TUnImporterDM::Prepare(TZELFieldDef &F)
{
    const TValidateField &routine = FAssigmentFunctions[size_t(F.ArrayID)];
    return routine ? routine(F) : ValidateFieldValue(F);
}

// --- Values ------------------------------------------------------------------------------------

bool TUnImporterDM::PrepareTextValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    // A null QVariant is what BindTo turns into NULL. An empty text that is not marked as null
    // stays a value and is bound as empty text.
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

namespace {

// TimeStampText fills the buffer and returns the length, which the QString needs because the text
// is taken by length and not by a closing zero. The call is an argument, so it has finished before
// the constructor reads the buffer.
QString TimeStampString(const TSQLTimeStamp &Value, TTimeStampForm Form)
{
    QChar text[TimeStampTextRoom];
    return QString(text, TimeStampText(Value, Form, text));
}

} // namespace

QString TUnImporterDM::DateText(const TSQLTimeStamp &Value)
{
    return TimeStampString(Value, TTimeStampForm::Date);
}

QString TUnImporterDM::TimeText(const TSQLTimeStamp &Value)
{
    return TimeStampString(Value, TTimeStampForm::Time);
}

QString TUnImporterDM::DateTimeText(const TSQLTimeStamp &Value)
{
    return TimeStampString(Value, TTimeStampForm::DateTime);
}

// Only the exact type name DATE gets the date alone; any other type, such as TIMESTAMP, gets date
// and time. The name is compared in upper case, as CatalogueField stores it.
TTimeStampForm TUnImporterDM::TimeStampForm(const TZELFieldDef &F) const
{
    return F.DataType == QLatin1String("DATE") ? TTimeStampForm::Date : TTimeStampForm::DateTime;
}

bool TUnImporterDM::AssignTimeStampValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    // An empty time stamp becomes NULL. Any other is kept as text, so SetParamValue binds it as
    // text and LoaderText passes it on unchanged.
    F.VarValue = IsEmptyTimeStamp(F.TimeStampValue)
                     ? QVariant()
                     : QVariant(TimeStampString(F.TimeStampValue, TimeStampForm(F)));
    return true;
}

bool TUnImporterDM::AssignTimeValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    F.VarValue = IsEmptyTimeStamp(F.TimeStampValue) ? QVariant() : QVariant(TimeText(F.TimeStampValue));
    return true;
}

// Gives the loader a text that does not depend on the regional settings: with "," as the
// separator, the double "12,5" becomes "12.5". Exact decimals are already held as text in VarValue
// and take the default branch without a replacement.
QString TUnImporterDM::LoaderText(const TZELFieldDef &F)
{
    switch (F.VarValue.typeId()) {
    case QMetaType::Double: {
        // The validator's text of the number, with "." as the decimal separator.
        const QChar separator = RegionalSettings().DecimalSeparator;
        if (separator == QLatin1Char('.'))
            return F.StrValue;
        QString text = F.StrValue;
        return text.replace(separator, QLatin1Char('.'));
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        // The validator's text of the integer is its plain decimal form.
        return F.StrValue;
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
    // The stored type picks the binding so that no digits are lost: passed through a double, the
    // integer 9007199254740993 would arrive as 9007199254740992. Exact decimals stay text for the
    // same reason.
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

// Returns true even when nothing is bound, so that calls can be chained with && and a field
// without a parameter does not fail the row. Failures of a value are found earlier, by Prepare.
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
    // EndRow can call LoaderRowFailed before it returns, so both flags are set first. If ending
    // row 500 brings the refusal of row 120, that one goes to onRowRejected and this call still
    // returns true; a refusal of row 500 itself sets FCurrentRowFailed and makes it false.
    FCurrentRowFailed = false;
    FEndingRow = true;
    try {
        FLoader->EndRow(SourceRecordNo);
    } catch (const EZelError &e) {
        // The row is among the loader's pending rows, whose verdicts come later (or, when the load
        // cannot go on, with the end of the run): it is not refused here as well.
        FEndingRow = false;
        LoadFailed(e.message());
        return !FCurrentRowFailed;
    }
    FEndingRow = false;
    return !FCurrentRowFailed;
}

void TUnImporterDM::LoaderRowFailed(qint64 Tag, const QString &Message)
{
    Failed = true;
    ++FErrors;
    LogLine(QStringLiteral("Error"),
            QStringLiteral("Record/Line:%1 Record Rejected: ").arg(Tag) + Message.trimmed());
    // Only while the row is being ended is a refusal of its number the verdict on the current row;
    // at the end of the load SourceRecordNo still names the last row, which waits among the
    // pending rows like the others.
    if (FEndingRow && Tag == SourceRecordNo) {
        FCurrentRowFailed = true;
        // A loader that writes each row as it is ended refuses every row once the server is gone.
        NoteConnectionState();
    } else if (onRowRejected)
        onRowRejected(int(Tag), Message.trimmed());
}

// While a loader or batch exists, its own count is the answer. After FreeLoad the number saved in
// FUnsentRows stands in for it, so a loader freed with 300 rows still yields 300. The group's rows
// are added because FreeLoad does not touch them.
int TUnImporterDM::PendingRows() const
{
    return FLoader  ? int(FLoader->PendingRows())
           : FBatch ? int(FBatch->PendingRows())
                    : FUnsentRows + FGroup.PendingRows();
}

bool TUnImporterDM::LoadInsertRow()
{
    ++FCurrentRecord;
    // CheckUpdateKey returns false both for "no such key" and for a check that failed. Without
    // this test a row whose check failed, and was already reported, would be inserted as if it
    // were new.
    if (TakeKeyCheckFailure())
        return false;
    if (FBatch)
        return AddBatchRow();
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
    // A batched row decides on the server when its batch runs; its verdict says which it did.
    if (FBatch)
        return false;
    if (FUpdateFirst) {
        // The update finds the rows the count would count, and updates them.
        if (!FUpdate) {
            KeyCheckFailed();
            return StatementFailed("Update", NotPrepared());
        }
        // The update itself serves as the key check. If it changes 2 rows, FUpdatedByCheck is 2,
        // the key counts as found, and UpdateData hands on the 2 without running the statement
        // again. With 0, or a negative count, the key counts as not found.
        FUpdatedByCheck = -1;
        if (!RunStatement(*FUpdate, &FUpdatedByCheck)) {
            KeyCheckFailed();
            return false;
        }
        return FUpdatedByCheck > 0;
    }
    if (!FCount) {
        KeyCheckFailed();
        return StatementFailed("Count", NotPrepared());
    }
    try {
        // The count runs in the same transaction as the group's rows, so it also finds keys that
        // earlier rows of the group wrote and that are not committed yet.
        FGroup.BeginRow(FDb.get());
        std::unique_ptr<TDbQuery> q = FCount->Open();
        // No row, NULL, 0 and text that is no integer all mean "not found". The query is closed on
        // leaving the block, before the insert or update of the row runs.
        const bool found = q->Next() && !q->IsNull(0) && q->Text(0).toLongLong() != 0;
        return found;
    } catch (const EZelError &e) {
        KeyCheckFailed();
        ReportStatementError(*FCount, e.message());
        return false;
    }
}

bool TUnImporterDM::UpdateData()
{
    // -1 means that the number of rows is not known. It stays so for a batched row, whose counts
    // come later through BatchRowDone.
    FRowsAffected = -1;
    if (TakeKeyCheckFailure())
        return false;
    if (FBatch)
        return AddBatchRow();
    if (FUpdateFirst) {
        FRowsAffected = FUpdatedByCheck;
        return true;
    }
    if (!FUpdate)
        return StatementFailed("Update", NotPrepared());
    return RunStatement(*FUpdate, &FRowsAffected);
}

bool TUnImporterDM::DeleteData()
{
    FRowsAffected = -1;
    if (FBatch)
        return AddBatchRow();
    if (!FDelete)
        return StatementFailed("Delete", NotPrepared());
    return RunStatement(*FDelete, &FRowsAffected);
}

bool TUnImporterDM::RunStatement(TDbStatement &Statement, qint64 *Rows)
{
    bool full = false;
    try {
        FGroup.BeginRow(FDb.get());
        const qint64 rows = Statement.Execute();
        if (Rows)
            *Rows = rows;
        // The kind of write follows from which statement ran; whatever is neither FDelete nor
        // FUpdate, a procedure call included, counts as an insert. When an update run first
        // changes nothing, the insert that follows reports the row again, and the later report is
        // the one that holds.
        const TRowWrite write = &Statement == FDelete.get()   ? TRowWrite::Deleted
                                : &Statement == FUpdate.get() ? TRowWrite::Updated
                                                              : TRowWrite::Inserted;
        full = FGroup.RowWritten(SourceRecordNo, write, rows);
    } catch (const EZelError &e) {
        return ReportStatementError(Statement, e.message());
    }
    if (full) {
        // The commit has its own handler because its failure is not the statement's:
        // ReportStatementError would log the SQL and values of a statement that worked, and commit
        // once more. The current row is left out of the group's verdicts, since it gets its own
        // from the return value.
        try {
            CommitGroup(true);
        } catch (const EZelError &e) {
            // The current row's verdict is this refusal.
            return LoadFailed(e.message());
        }
    }
    return true;
}

bool TUnImporterDM::ReportStatementError(TDbStatement &Statement, const QString &Message)
{
    LoadFailed(Message);
    // LoadFailed has just brought FConnectionLost up to date. On a lost connection a commit is
    // pointless, and the group's rows stay pending.
    if (FConnectionLost)
        return false;
    LogLine(QStringLiteral("Information"), Statement.Sql());
    for (int i = 0; i < Statement.ParamCount(); ++i)
        LogLine(QStringLiteral("Information"),
                Statement.ParamName(i) + QLatin1Char('=') + Statement.ParamText(i));
    // What the group wrote before the failed row is kept.
    if (FGroup.On()) {
        // A failure of this commit is logged and not counted again for the current row, which
        // LoadFailed has already counted. The other rows of the group hear of it through
        // OnRefused.
        try {
            CommitGroup(true);
        } catch (const EZelError &e) {
            LogLine(QStringLiteral("Error"), e.message());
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

void TUnImporterDM::CommitGroup(bool InCurrentRow)
{
    FGroup.Commit(FDb.get(), InCurrentRow, SourceRecordNo);
}

void TUnImporterDM::NoteConnectionState()
{
    // The first loss is kept: once FConnectionLost is set, later calls leave FLostReason alone.
    // The load's own connection is asked first, and those running beside it only while it is
    // alive.
    if (FConnectionLost || !FDb)
        return;
    if (!FDb->Alive()) {
        FConnectionLost = true;
        FLostReason = FDb->Refusal();
        return;
    }
    // A connection the load runs on beside this one that is lost is a lost connection of the load.
    const TDbLanesLost &lanes = FLoader  ? FLoader->LanesLost()
                                : FBatch ? FBatch->LanesLost()
                                         : TDbLanesLost();
    if (!lanes.Lost)
        return;
    FConnectionLost = true;
    FLostReason = lanes.Refusal;
}

void TUnImporterDM::SendPendingRows()
{
    // Called in mid-load by Flush and at the end by FinishLoad, so it must leave the load able to
    // go on; FLanesNoted keeps the note from being logged at each flush. An error from Finish
    // leaves this method before the commit.
    if (FLoader)
        FLoader->Finish();
    if (FBatch)
        FBatch->Finish();
    // Said once, when the load has chosen its connections.
    const QString note = FLoader ? FLoader->LanesNote() : FBatch ? FBatch->LanesNote() : QString();
    if (!note.isEmpty() && !FLanesNoted) {
        LogLine(QStringLiteral("Information"), note);
        FLanesNoted = true;
    }
    CommitGroup();
}

// --- Batched keyed rows ------------------------------------------------------------------------

void TUnImporterDM::StartBatch(TDbConnection &Db)
{
    const TTransformationType t = Transformation();
    const QStringList statements = KeyedBatchStatements(t);
    if (statements.isEmpty())
        return;
    // Rows of generated statements without SQL functions can run as a whole per batch: an SQL
    // function would be evaluated once for a whole batch where it is evaluated once per row.
    TDbKeyedRows keyed;
    if (!HasSqlFunctionFields() && FFieldsList) {
        keyed.Action = t == ttADDUPDATE ? TDbKeyedRows::TAction::AddOrUpdate
                       : t == ttUPDATE  ? TDbKeyedRows::TAction::Update
                                        : TDbKeyedRows::TAction::Delete;
        keyed.Table = FStatements.QuotedTarget();
        keyed.BatchRows = WholeBatchRows;
        // The name "F" plus the field number is the link to the statements' parameters: field 3 is
        // "F3" here and ":F3" in the SQL. Key tells the batch which columns identify the row.
        for (const TZELFieldDef &f : *FFieldsList)
            if (f.MappingType != fmtNotMapped)
                keyed.Columns.push_back(
                    {QStringLiteral("F") + QString::number(f.FieldNo), f.FieldName, f.Key});
    }
    FBatch = Db.PrepareBatch(statements, KeyedBatchRows, keyed);
    if (!FBatch)
        return;
    // A load that stops at its first error writes nothing after the refused row.
    FBatch->StopAtFailure = Load().AbortOnError;
    FBatch->OnRowDone = [this](qint64 Tag, const std::vector<qint64> &Counts) { BatchRowDone(Tag, Counts); };
    FBatch->OnRowFailed = [this](qint64 Tag, const QString &Message, const QStringList &Values) {
        BatchRowFailed(Tag, Message, Values);
    };
    // Maps a field's place in the list to its parameter in the batch. Fields numbered 1 and 3 with
    // the parameters F3, F1 give 1, 0; a field without a parameter keeps -1, which BindTo passes
    // over. BatchParam looks up by ArrayID, so ArrayID has to equal the place in the list.
    FBatchParams.assign(FFieldsList ? FFieldsList->size() : 0, -1);
    for (size_t i = 0; i < FBatchParams.size(); ++i) {
        const QString name = QStringLiteral("F") + QString::number((*FFieldsList)[i].FieldNo);
        for (int p = 0; p < FBatch->ParamCount(); ++p)
            if (FBatch->ParamName(p).compare(name, Qt::CaseInsensitive) == 0)
                FBatchParams[i] = p;
    }
}

int TUnImporterDM::BatchParam(const TZELFieldDef &F) const
{
    return F.ArrayID >= 0 && size_t(F.ArrayID) < FBatchParams.size() ? FBatchParams[size_t(F.ArrayID)] : -1;
}

// True means that the batch has taken the row, not that it is written. SourceRecordNo goes along
// as the tag, by which BatchRowDone or BatchRowFailed later names the row. The values must have
// been bound before this call.
bool TUnImporterDM::AddBatchRow()
{
    try {
        FBatch->Add(SourceRecordNo);
    } catch (const EZelError &e) {
        return LoadFailed(e.message());
    }
    return true;
}

// Returns false so that callers can return its result directly. FConnectionLost is up to date when
// it returns, which ReportStatementError relies on.
bool TUnImporterDM::LoadFailed(const QString &Message)
{
    Failed = true;
    ++FErrors;
    LogLine(QStringLiteral("Error"), Message.trimmed());
    NoteConnectionState();
    return false;
}

void TUnImporterDM::BatchRowDone(qint64 Tag, const std::vector<qint64> &Counts)
{
    if (!onRowWritten)
        return;
    // Counts holds one number per statement, with the update before the insert for add or update.
    // There 0, 1 is reported as 1 row inserted and 2, 0 as 2 rows updated; without counts the row
    // is reported with -1, not known.
    const qint64 first = Counts.empty() ? -1 : Counts.front();
    switch (Transformation()) {
    case ttADDUPDATE:
        if (Counts.size() > 1 && Counts[1] > 0)
            onRowWritten(int(Tag), TRowWrite::Inserted, Counts[1]);
        else
            onRowWritten(int(Tag), TRowWrite::Updated, first);
        break;
    case ttDELETE:
        onRowWritten(int(Tag), TRowWrite::Deleted, first);
        break;
    default:
        onRowWritten(int(Tag), TRowWrite::Updated, first);
        break;
    }
}

void TUnImporterDM::BatchRowFailed(qint64 Tag, const QString &Message, const QStringList &Values)
{
    Failed = true;
    ++FErrors;
    LogLine(QStringLiteral("Error"),
            QStringLiteral("Record/Line:%1 Record Rejected: ").arg(Tag) + Message.trimmed());
    LogLine(QStringLiteral("Information"), FBatch->Sql());
    // The values come with the callback because the batch's parameters may by now hold those of a
    // later row. The loop stops at the shorter of the two lists.
    for (int i = 0; i < FBatch->ParamCount() && i < Values.size(); ++i)
        LogLine(QStringLiteral("Information"), FBatch->ParamName(i) + QLatin1Char('=') + Values[i]);
    if (onRowRejected)
        onRowRejected(int(Tag), Message.trimmed());
}

// --- Load --------------------------------------------------------------------------------------

bool TUnImporterDM::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    if (!TWriterBase::StartLoad(Settings, Error))
        return false;
    FCurrentRecord = 1;
    Failed = false;
    try {
        // The session the fields were read on a moment ago carries the load, a logon less (some
        // tens of milliseconds on a server that exchanges password proofs), where nothing else ran
        // on it and the settings are those it was opened with; else the load has a session of
        // its own.
        const bool fresh = FFieldsSession.isValid() && FFieldsSession.elapsed() < FieldsSessionMs && FDb &&
                           FDbSettings == ConnectionSettings(UniConnectionOf(FConnection));
        // Whether the session is fresh had to be settled above, since Db() invalidates the timer.
        // Statements left from an earlier load go before the connection they belong to.
        FreeLoad();
        if (!fresh)
            Disconnect();
        Db();
        // Runs ahead of the preparing below, so that the statements and the loader meet the tables
        // as this SQL leaves them.
        ExecuteSqlBefore();
        TDbConnection &d = Db();
        const TDbDialect &dialect = DbDialectOf(FConnection.ConnectionType);
        FGroup.Start(!FUseL && dialect.GroupsStatements);
        FUpdateFirst = false;
        if (FUseL) {
            TDbLoaderOptions options;
            options.BatchRows = dialect.LoaderBatchEndCostly ? LoaderCommitRows : LoaderBatchRows;
            options.TextMode = FConnection.Driver.TextMode;
            QStringList names;
            for (const TDbColumn &column : FLoaderColumns)
                names << column.Name;
            FLoader = d.CreateLoader(FStatements.QuotedTarget(), names, options);
            FLoader->OnRowFailed = [this](qint64 Tag, const QString &Message) {
                LoaderRowFailed(Tag, Message);
            };
        } else if (FConnection.TableType == ttStoredProcedure) {
            // The number counts the whole field list, fields that are not mapped included, because
            // SetFieldsList made the position in the list the number of the parameter.
            FProcedure = d.Prepare(ProcedureCall(int(FFieldsList ? FFieldsList->size() : 0)));
        } else {
            const TTransformationType t = Transformation();
            if (!FConnection.UseUserDefinedSQL)
                StartBatch(d);
            // Decided after StartBatch, since a batch takes precedence. User-defined SQL is
            // excluded because nothing ensures that its update finds the same rows as its count.
            // When this is true no count is prepared, and CheckUpdateKey runs the update instead.
            FUpdateFirst =
                !FBatch && t == ttADDUPDATE && dialect.UpdatesFirst && !FConnection.UseUserDefinedSQL;
            if (FBatch) {
                // The batch runs every statement of the row.
            } else if (t == ttADD || t == ttADDONLY || t == ttADDUPDATE)
                FInsert = d.Prepare(FStatements.InsertSQL);
            if (!FBatch && !FUpdateFirst && (t == ttADDONLY || t == ttADDUPDATE))
                FCount = d.Prepare(FStatements.CountSQL);
            if (!FBatch && (t == ttADDUPDATE || t == ttUPDATE))
                FUpdate = d.Prepare(FStatements.UpdateSQL);
            if (!FBatch && t == ttDELETE)
                FDelete = d.Prepare(FStatements.DeleteSQL);
        }
    } catch (const EZelError &e) {
        ++FErrors;
        Error = e.message().trimmed();
        return false;
    }
    return true;
}

// Sends and commits what is held so far without ending the load; the next row opens a new
// transaction where statements are grouped. After a lost connection it returns false without
// counting another error.
bool TUnImporterDM::Flush()
{
    if (FConnectionLost)
        return false;
    try {
        // A loader and a batch go on taking rows after their Finish.
        SendPendingRows();
    } catch (const EZelError &e) {
        return LoadFailed(e.message());
    }
    return true;
}

TWriterLoadOutcome TUnImporterDM::FinishLoad(bool ExecutionAborted)
{
    QString error;
    bool result = true;
    bool sqlAfterRun = false;
    if (FConnectionLost) {
        // Nothing can be sent or committed any more: what the server did not commit is gone.
        FreeLoad();
        Disconnect();
        error = QStringLiteral("Execution has failed");
        return LoadOutcome(false, error, false);
    }
    try {
        SendPendingRows();
        if (ExecutionAborted) {
            // An aborted load keeps what it wrote, runs no SQL after, and is not a success.
            error = QStringLiteral("Execution has failed");
            result = false;
        } else if (FDb) {
            // Set before the SQL runs, so that the outcome also says so when that SQL fails
            // partway.
            sqlAfterRun = true;
            ExecuteSqlAfter();
        }
        FreeLoad();
        Disconnect();
    } catch (const EZelError &e) {
        ++FErrors;
        // Must come before FreeLoad and Disconnect: it asks the connection, the loader and the
        // batch, which are gone after them.
        NoteConnectionState();
        FreeLoad();
        Disconnect();
        error = e.message().trimmed();
        LogLine(QStringLiteral("Error"), QStringLiteral("Execution has failed"));
        result = false;
    }
    return LoadOutcome(result, error, sqlAfterRun);
}

// The lines go to the server as one command. An error is raised to the caller and not turned into
// a return value as in ExecSql.
void TUnImporterDM::RunScriptChunk(const QStringList &Lines)
{
    Db().ExecDirect(Lines.join(QStringLiteral("\r\n")));
}

// --- SQL outside a load ------------------------------------------------------------------------

bool TUnImporterDM::StartSqlScript(QString &Error)
{
    // Opens the session ahead of the first statement, so that a failed logon is reported here. The
    // ExecSql calls that follow use the same session until EndSqlScript closes it.
    try {
        Db();
    } catch (const EZelError &e) {
        ++FErrors;
        Error = e.message().trimmed();
        return false;
    }
    return true;
}

bool TUnImporterDM::ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage)
{
    try {
        TDbConnection &d = Db();
        // The timeout is set on the connection before each statement, so every call runs with its
        // own value and not with that of the call before.
        d.SetCommandTimeout(ScriptTimeOut);
        d.ExecDirect(Sql);
    } catch (const EZelError &e) {
        ++FErrors;
        ErrorMessage = e.message().trimmed();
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

} // namespace ferrolin
