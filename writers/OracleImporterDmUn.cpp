// The Oracle writer: catalogue, statements and their variables, array inserts, the row operations,
// the load's start and end, SQL scripts. The direct path is in OracleImporterDmDirectPath.cpp.

#include "writers/OracleImporterDmUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsStrings.h"
#include "writers/WriterKind.h"

#include <QDateTime>

namespace ferrolin {

namespace {

// The primary-key columns of a table of the current user named TB, or of the table OWNER.TABLE = TB.
const char PrimaryKeySql[] =
    "select cc.column_name from all_constraints c join all_cons_columns cc on cc.owner = c.owner and "
    "cc.constraint_name = c.constraint_name and cc.table_name = c.table_name where c.constraint_type = 'P' "
    "and ((c.owner = user and c.table_name = :TB) or c.owner || '.' || c.table_name = :TB)";

// The columns of the table OWNER.TABLE = TB with their comments, in column order.
const char ColumnListSql[] =
    "select c.table_name, c.column_name, c.data_type, decode(c.data_type, 'NUMBER', c.data_precision, "
    "c.data_length) data_length, c.data_scale, c.column_id, c.nullable, c.data_default, m.comments "
    "from all_tab_columns c left join all_col_comments m on m.owner = c.owner and m.table_name = "
    "c.table_name and m.column_name = c.column_name where c.owner || '.' || c.table_name = :TB "
    "order by c.table_name, c.column_id";

// The arguments of the procedure whose qualified name is PN: OWNER.NAME or OWNER.PACKAGE.NAME, a
// part with a blank in double quotes.
const char ParametersSql[] =
    "select a.argument_name, a.data_type, decode(a.data_type, 'NUMBER', a.data_precision, a.data_length) "
    "data_length, a.data_scale, a.position from all_arguments a where a.data_level = 0 and "
    "a.argument_name is not null and (case when instrb(a.owner, ' ') > 0 then '\"' || a.owner || '\"' "
    "else a.owner end) || '.' || (case when a.package_name is null then '' else (case when "
    "instrb(a.package_name, ' ') > 0 then '\"' || a.package_name || '\"' else a.package_name end) || '.' "
    "end) || (case when instrb(a.object_name, ' ') > 0 then '\"' || a.object_name || '\"' else "
    "a.object_name end) = :PN order by a.position";

// Builds the value in UTC, where no hour is skipped for daylight saving, so a time such as 02:30
// is valid on any date. Parts that form no real date raise an error instead of being bound: year
// 2023, month 2, day 30 gives "2023-02-30 00:00:00 is no valid date". Fractions of a second are
// not carried over.
QVariant DateTimeValue(const TSQLTimeStamp &T)
{
    const QDateTime value(QDate(T.Year, T.Month, T.Day), QTime(T.Hour, T.Minute, T.Second), Qt::UTC);
    if (!value.isValid())
        throw EZelError(QStringLiteral("%1-%2-%3 %4:%5:%6 is no valid date")
                            .arg(T.Year, 4, 10, QLatin1Char('0'))
                            .arg(T.Month, 2, 10, QLatin1Char('0'))
                            .arg(T.Day, 2, 10, QLatin1Char('0'))
                            .arg(T.Hour, 2, 10, QLatin1Char('0'))
                            .arg(T.Minute, 2, 10, QLatin1Char('0'))
                            .arg(T.Second, 2, 10, QLatin1Char('0')));
    return value;
}

// The comparison is case-sensitive and expects upper case, which is how CatalogueField stores
// DataType.
bool IsNationalType(const QString &DataType)
{
    return DataType.startsWith(QLatin1String("NCHAR")) || DataType.startsWith(QLatin1String("NVARCHAR")) ||
           DataType == QLatin1String("NCLOB");
}

} // namespace

// The hook and the error handler capture this object, which owns the session and the queries that
// call them, so neither can outlive it.
TOracleImporterDm::TOracleImporterDm()
{
    os.BeforeLogOn = [this] { osBeforeLogOn(); };
    odsGet_ColumnList.ReadBuffer = 1000;
    odsGet_PK.ReadBuffer = 100;
    odsGet_Parameters.ReadBuffer = 1000;
    odsExecSql.ReadBuffer = 1000;
    // Continue lets the array execution go on after a refused row. The refusal is not raised as an
    // exception here; it reaches the caller through the flags that BatchRowFailed sets and EndPost
    // reads.
    odsInsert.OnArrayError = [this](int Index, int, const QString &Message, bool &Continue) {
        BatchRowFailed(Index, Message);
        Continue = true;
    };
}

// The LOB locators were created on the session, so they are released while it is still logged on.
// Member destruction would come too late for that, because the log-off happens in this body.
TOracleImporterDm::~TOracleImporterDm()
{
    ILOBS.clear();
    CLOBS.clear();
    DLOBS.clear();
    ULOBS.clear();
    os.LogOff();
}

// Runs as the session's BeforeLogOn hook, so the logon values are read from FConnection at logon
// time and not when the writer is constructed.
void TOracleImporterDm::osBeforeLogOn()
{
    os.LogonUsername = FConnection.Logon.UserName;
    os.LogonPassword = FConnection.Logon.Password;
    os.LogonDatabase = FConnection.Logon.Server;
    os.ConnectAs = FConnection.Driver.OraConnectAs;
}

// --- Catalogue ---------------------------------------------------------------------------------

TZELFieldDef TOracleImporterDm::CatalogueField(TOracleQuery &Query, int FieldNo, bool Column)
{
    // Columns: table, column, type, length, scale, position, nullable, default, comment.
    // Arguments: argument, type, length, scale, position.
    const int first = Column ? 1 : 0;
    // The shared columns lie one place further right in the column query, which begins with the
    // table name: the data type is at index 2 there and at index 1 in the argument query.
    TZELFieldDef f;
    f.FieldNo = FieldNo;
    f.FieldName = Query.FieldAsString(first);
    f.DataType = Query.FieldAsString(first + 1).toUpper();
    f.Length = qint32(Query.FieldAsInteger(first + 2));
    f.Scale = qint32(Query.FieldAsInteger(first + 3));
    f.ValFieldType = TypeNameClass(f.DataType);
    // Oracle's binary floating-point types hold numbers.
    if (f.DataType.startsWith(QLatin1String("BINARY_")))
        f.ValFieldType = zftFloat;
    f.IsBlob = IsBlobTypeName(f.DataType);
    // In a multi-byte database plain VARCHAR2 columns become wide strings too. A wide field is
    // therefore not necessarily a national one, and DeclareFieldVariable has to look at the type
    // name again.
    if (f.ValFieldType == zftString && os.BytesPerCharacter() > 1)
        f.ValFieldType = zftWideString;
    return f;
}

// Reads the catalogue over a session of its own making: it logs off, logs on afresh and logs off
// again at the end or on an error. It shares that session with the load and the scripts, so a call
// between SetFieldsList and FinishLoad would cut the load off.
TZELFieldDefs TOracleImporterDm::GetFieldsForTable(const QString &TableName)
{
    // The catalogue holds table names without quotes, so "SCOTT"."EMP" is looked up as SCOTT.EMP.
    // The letter case is left as given and must match the catalogue.
    const QString name = QString(TableName).remove(QLatin1Char('"'));
    TZELFieldDefs result;
    try {
        os.LogOff();
        os.LogOn();
        if (FConnection.TableType == ttStoredProcedure) {
            odsGet_Parameters.SetSQL(QString::fromLatin1(ParametersSql));
            odsGet_Parameters.DeleteVariables();
            odsGet_Parameters.DeclareVariable(QStringLiteral("PN"), otString);
            odsGet_Parameters.SetVariable(QStringLiteral("PN"), name);
            for (odsGet_Parameters.Execute(); !odsGet_Parameters.Eof(); odsGet_Parameters.Next())
                result.push_back(
                    CatalogueField(odsGet_Parameters, qint32(odsGet_Parameters.FieldAsInteger(4)), false));
            odsGet_Parameters.Close();
        } else {
            // The key columns are collected first, because the column query does not tell which
            // columns belong to the primary key. Each column read below is then looked up in this
            // list.
            QStringList keys;
            odsGet_PK.SetSQL(QString::fromLatin1(PrimaryKeySql));
            odsGet_PK.DeleteVariables();
            odsGet_PK.DeclareVariable(QStringLiteral("TB"), otString);
            odsGet_PK.SetVariable(QStringLiteral("TB"), name);
            for (odsGet_PK.Execute(); !odsGet_PK.Eof(); odsGet_PK.Next())
                keys << odsGet_PK.FieldAsString(0);
            odsGet_PK.Close();
            odsGet_ColumnList.SetSQL(QString::fromLatin1(ColumnListSql));
            odsGet_ColumnList.DeleteVariables();
            odsGet_ColumnList.DeclareVariable(QStringLiteral("TB"), otString);
            odsGet_ColumnList.SetVariable(QStringLiteral("TB"), name);
            for (odsGet_ColumnList.Execute(); !odsGet_ColumnList.Eof(); odsGet_ColumnList.Next()) {
                TZELFieldDef f =
                    CatalogueField(odsGet_ColumnList, qint32(odsGet_ColumnList.FieldAsInteger(5)), true);
                f.Mandatory = odsGet_ColumnList.FieldAsString(6) == QLatin1String("N");
                f.PK = keys.contains(f.FieldName, Qt::CaseInsensitive);
                f.DBDefault = odsGet_ColumnList.FieldAsString(7);
                f.Remark = odsGet_ColumnList.FieldAsString(8);
                result.push_back(f);
            }
            odsGet_ColumnList.Close();
        }
    } catch (...) {
        os.LogOff();
        throw;
    }
    os.LogOff();
    // An unknown name makes the catalogue queries return no rows and no SQL error, so the empty
    // list is the sign that nothing was found.
    if (result.empty())
        throw EZelError(QStringLiteral("Cannot get list of fields for table ") + name);
    return result;
}

// --- Statements --------------------------------------------------------------------------------

QString TOracleImporterDm::CreateProcedureCall(TZELFieldDefs &FieldsList)
{
    // Arguments are passed by position, in the order of FieldsList. Fields 1 and 2 mapped and
    // field 3 with the expression SYSDATE give the list ":F1,:F2,SYSDATE,", whose last comma then
    // becomes a blank. The first two fields get InsertPID 0 and 1, field 3 keeps -1, and
    // InsertNumber ends at 2.
    InsertNumber = 0;
    QString list;
    for (TZELFieldDef &f : FieldsList) {
        f.InsertPID = -1;
        if (f.MappingType == fmtNotMapped)
            continue;
        // No value ever reaches a field of an SQL function: its expression is the argument.
        if (f.MappingType == fmtSqlFunction) {
            list += f.Expression + QLatin1Char(',');
            continue;
        }
        list += QStringLiteral(":F") + QString::number(f.FieldNo) + QLatin1Char(',');
        f.InsertPID = InsertNumber++;
    }
    if (!list.isEmpty())
        list[list.size() - 1] = QLatin1Char(' ');
    // Checked only after the loop, because the InsertPID numbers and InsertNumber are needed for a
    // user's own statement as well. Its placeholders must be named :F plus the field number, as
    // DeclareFieldVariable declares them.
    if (FConnection.UseUserDefinedSQL)
        return FConnection.SqlInsert;
    return QStringLiteral("begin ") + FStatements.QuotedTarget() + QStringLiteral(" (") + list +
           QStringLiteral(" ) ; end;");
}

// Variables are numbered in the order of declaration, and other methods bind by that number, so
// the order of the calls for one query matters.
void TOracleImporterDm::DeclareFieldVariable(TOracleQuery &Query, const TZELFieldDef &F)
{
    const QString name = QStringLiteral("F") + QString::number(F.FieldNo);
    // Text is the fallback for whatever the tests below do not name. The LONG and LOB types are
    // tested by type name before the value class, since they need their own variable types
    // whatever class the field has.
    int type = otString;
    if (F.DataType == QLatin1String("LONG"))
        type = otLong;
    else if (F.DataType == QLatin1String("LONG RAW"))
        type = otLongRaw;
    else if (F.DataType == QLatin1String("BLOB"))
        type = otBLOB;
    else if (F.DataType == QLatin1String("CLOB") || F.DataType == QLatin1String("NCLOB"))
        type = otCLOB;
    else if (F.ValFieldType == zftFloat)
        type = otFloat;
    else if (F.ValFieldType == zftInteger)
        type = otInteger;
    else if (F.ValFieldType == zftDate || F.ValFieldType == zftTimeStamp)
        type = otDate;
    Query.DeclareVariable(name, type);
    // Only the national columns take the national character set: a national variable compared with
    // a column of the database character set would convert the column and lose its index.
    if (F.ValFieldType == zftWideString && IsNationalType(F.DataType))
        Query.DeclareVariableCharSet(name, 2, 873);
}

// Prepares a load in a fixed order: log on, clear the parameter numbers, build the statements the
// transformation needs, decide between direct path and array mode, declare the variables, and
// install the functions for the chosen mode. StartLoad relies on InsertNumber, BatchSize and
// USEDpl as they are left here.
void TOracleImporterDm::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TWriterBase::SetFieldsList(FieldsList, TableName);
    FStartError.clear();
    FStarted = false;
    try {
        os.LogOn();
    } catch (const EZelError &e) {
        // There is no return value to report a failed logon with, so the message is kept and
        // StartLoad fails with it.
        FStartError = e.message();
    }
    // Cleared before the statements are built, so that a number other than -1 afterwards belongs
    // to a statement of this load. AssignArrayValue binds wherever it finds such a number, and one
    // left from an earlier field list would bind into the wrong statement.
    for (TZELFieldDef &f : FieldsList)
        f.InsertPID = f.UpdatePID = f.CountPID = f.DeletePID = -1;

    const TTransformationType type = Transformation();
    const bool inserts = type == ttADD || type == ttADDONLY || type == ttADDUPDATE;
    if (type == ttADDONLY || type == ttADDUPDATE) {
        FStatements.CountSQL = FStatements.CreateCountStatement(FieldsList, false);
        odsGetCountUpdateKey.SetSQL(FStatements.CountSQL);
        odsGetCountUpdateKey.DeleteVariables();
    }
    if (type == ttADDUPDATE || type == ttUPDATE) {
        FStatements.UpdateSQL = FStatements.CreateUpdateStatement(FieldsList, false);
        odsUpdate.SetSQL(FStatements.UpdateSQL);
        odsUpdate.DeleteVariables();
    }
    if (type == ttDELETE) {
        FStatements.DeleteSQL = FStatements.CreateDeleteStatement(FieldsList, false);
        odsDelete.SetSQL(FStatements.DeleteSQL);
        odsDelete.DeleteVariables();
    }

    for (const TZELFieldDef &f : FieldsList) {
        if (f.IsBlob && f.MappingType == fmtMappedTo) {
            // PostArrayBuffer binds through a LOB locator only when the batch size is 1; larger
            // batches are handed over as plain value lists. One mapped LOB field is enough to
            // force this, hence the break after the first.
            FConnection.BatchSize = 1;
            FConnection.USEDpl = false;
            GLM.Status = QStringLiteral("Information");
            GLM.MessageText = QStringLiteral("Target table has blobs using array insert, BatchSize=1");
            WriteLogMessage(GLM);
            break;
        }
    }
    // Fields of SQL functions have no value that a loader could take.
    if (FConnection.TableType == ttStoredProcedure || FConnection.UseUserDefinedSQL || type != ttADD ||
        HasSqlFunctionFields())
        FConnection.USEDpl = false;

    if (FConnection.USEDpl) {
        SetupDirectPath(FieldsList, TableName);
    } else if (inserts) {
        if (FConnection.TableType == ttStoredProcedure) {
            FStatements.InsertSQL = CreateProcedureCall(FieldsList);
        } else {
            FStatements.InsertSQL = FStatements.CreateInsertStatement(FieldsList, InsertNumber, false);
        }
        odsInsert.SetSQL(FStatements.InsertSQL);
        odsInsert.DeleteVariables();
    }

    // The insert variables are declared in field order, the order in which CreateProcedureCall
    // hands out InsertPID, so the number of a parameter is also the index of its variable.
    // PostArrayBuffer depends on that when it binds InsertArray by position.
    for (TZELFieldDef &f : FieldsList) {
        if (!FConnection.USEDpl && inserts && f.InsertPID != -1)
            DeclareFieldVariable(odsInsert, f);
        if ((type == ttADDUPDATE || type == ttUPDATE) && f.UpdatePID != -1) {
            DeclareFieldVariable(odsUpdate, f);
            // Replaces the number with the index the variable really received, since UpdatePID is
            // used as an index when the value is bound.
            f.UpdatePID = odsUpdate.VariableCount() - 1;
        }
        if ((type == ttADDONLY || type == ttADDUPDATE) && f.CountPID != -1)
            DeclareFieldVariable(odsGetCountUpdateKey, f);
        if (type == ttDELETE && f.DeletePID != -1)
            DeclareFieldVariable(odsDelete, f);
    }
    for (TOracleQuery *q : {&odsInsert, &odsDelete, &odsUpdate, &odsGetCountUpdateKey})
        q->Optimize = true;

    // The mode is settled once here, so the calls made for each row and field need not test it
    // again. USEDpl must not change after this point, or the installed functions and the tests in
    // StartLoad and FinishLoad would disagree.
    if (FConnection.USEDpl) {
        FLoadData = [this] { return LoadDplRow(); };
        PostBuffer = [this] { return PostDplBuffer(); };
        FAssignFieldValue = [this](TZELFieldDef &F) { return AssignDplValue(F); };
    } else {
        FLoadData = [this] { return LoadArrayRow(); };
        PostBuffer = [this] { return PostArrayBuffer(); };
        FAssignFieldValue = [this](TZELFieldDef &F) { return AssignArrayValue(F); };
    }
}

bool TOracleImporterDm::AssignFieldValue(TZELFieldDef &F)
{
    // Before SetFieldsList has installed a function, a value is only validated and goes nowhere.
    return FAssignFieldValue ? FAssignFieldValue(F) : ValidateFieldValue(F);
}

// --- Values ------------------------------------------------------------------------------------

void TOracleImporterDm::BindValue(TOracleQuery &Query, int Index, const QVariant &Value, TLobList &Lobs)
{
    // The query is given a bare pointer to the locator, so Lobs must keep it until the statement
    // has run. Holding it by unique_ptr keeps its address fixed when the vector grows, which
    // matters when one row has several LOBs.
    const int type = Query.VariableType(Index);
    if (type == otBLOB || type == otCLOB || type == otNCLOB) {
        Lobs.push_back(std::make_unique<TLOBLocator>(os, type));
        if (type == otNCLOB)
            Lobs.back()->SetAsWideString(Value.toString());
        else
            Lobs.back()->SetAsString(Value.toString());
        Query.SetComplexVariable(Query.VariableName(Index), Lobs.back().get());
    } else {
        Query.SetVariable(Index, Value);
    }
}

// Validates a value, converts it to what the client binds and spreads it to the statements that
// use the field. An insert value is stored in the batch, while count, delete and update values are
// bound at once, because those statements run for the current row alone.
bool TOracleImporterDm::AssignArrayValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    switch (F.ValFieldType) {
    case zftWideString:
    case zftString:
        // The client takes text as UTF-8: the 8-bit code page's text would be misread.
        F.VarValue = F.ValueIsNull ? QVariant() : QVariant(F.StrValue);
        break;
    case zftDate:
    case zftSmallDateTime:
    case zftTimeStamp:
        // An empty time stamp is bound as NULL. One that is filled but is no real date raises an
        // error from DateTimeValue.
        F.VarValue = IsEmptyTimeStamp(F.TimeStampValue) ? QVariant() : DateTimeValue(F.TimeStampValue);
        break;
    default:
        break;
    }
    // InsertArray has no cells until StartLoad sizes it, so the size test also covers a value
    // assigned too early. The row number stored beside the value tells LoadArrayRow that the cell
    // belongs to this row.
    if (F.InsertPID != -1 && size_t(F.InsertPID) < InsertArray.size()) {
        InsertArray[size_t(F.InsertPID)][FCurrentRecord] = F.VarValue;
        FInsertAssignedRow[size_t(F.InsertPID)] = SourceRecordNo;
    }
    if (F.CountPID != -1)
        BindValue(odsGetCountUpdateKey, F.CountPID, F.VarValue, CLOBS);
    if (F.DeletePID != -1)
        BindValue(odsDelete, F.DeletePID, F.VarValue, DLOBS);
    if (F.UpdatePID != -1)
        BindValue(odsUpdate, F.UpdatePID, F.VarValue, ULOBS);
    return true;
}

// Joins the trimmed, upper-cased key values, each closed by a separator: " ab " and the number 7
// give "AB", separator, "7", separator. Without the separator the keys A, BC and AB, C would look
// the same. Numbers are formatted from their double value, so different spellings of one number
// give one key.
QString TOracleImporterDm::CurrentKey() const
{
    QString key;
    if (!FFieldsList)
        return key;
    for (const TZELFieldDef &f : *FFieldsList) {
        if (f.CountPID == -1)
            continue;
        // A NULL key equals nothing, so such a row can never be found by the count.
        if (f.VarValue.isNull())
            return QString();
        // Loose on purpose: a key that only may equal another posts the batch, none is missed.
        QString part = f.VarValue.toString().trimmed().toUpper();
        bool number = false;
        const double value = f.VarValue.toDouble(&number);
        if (number && (f.ValFieldType == zftFloat || f.ValFieldType == zftInteger))
            part = QString::number(value, 'g', 17);
        key += part + QChar(0x1f);
    }
    return key;
}

bool TOracleImporterDm::LoadArrayRow()
{
    // A key count that failed returned false, which by itself would mean "not there, insert it".
    // The failure mark stops the row here before it enters the batch.
    if (TakeKeyCheckFailure())
        return false;
    if (InsertArray.empty() && InsertNumber > 0)
        return StatementFailed("Insert", NotPrepared());
    // A value the engine never assigned in this row is NULL, not the value of an earlier row.
    for (size_t p = 0; p < InsertArray.size(); ++p) {
        // If row 5 sets no value for a parameter last set in row 4, the stored 4 differs from 5
        // and the cell becomes NULL.
        if (FInsertAssignedRow[p] != SourceRecordNo)
            InsertArray[p][FCurrentRecord] = QVariant();
    }
    FBatchRecordNo[size_t(FCurrentRecord)] = SourceRecordNo;
    if (Transformation() != ttADD) {
        // A plain add never counts keys, so it keeps none. For the other transformations
        // CheckUpdateKey searches this set for rows that are still waiting.
        const QString key = CurrentKey();
        if (!key.isEmpty())
            FBatchKeys.insert(key);
    }
    ++FCurrentRecord;
    // True means only that the row was buffered. With a batch size of 3 the first two rows return
    // here and the third posts them together; a refusal of the first or second is then reported
    // through BatchRowFailed.
    if (FCurrentRecord < FConnection.BatchSize)
        return true;
    BeginPost(true);
    PostBuffer();
    if (FConnection.CommitData)
        os.Commit();
    return EndPost();
}

void TOracleImporterDm::BeginPost(bool FromLoadData)
{
    // Taken after the current row has been counted, so the last index, FPostRows - 1, is the row
    // being loaded when the post comes from LoadData.
    FPostRows = FCurrentRecord;
    FPostForCurrentRow = FromLoadData;
    FCurrentRowFailed = false;
    FUnreportedFailure = false;
}

bool TOracleImporterDm::EndPost()
{
    // Refusals already handed to onRowRejected do not make the post fail, since the caller knows
    // of them. A false result stands for the current row or for a refusal that nobody could be
    // told about.
    const bool result = !FCurrentRowFailed && !FUnreportedFailure;
    FPostForCurrentRow = false;
    return result;
}

void TOracleImporterDm::BatchRowFailed(int Index, const QString &Message)
{
    ++FErrors;
    Failed = true;
    // Translates the position in the batch into the source row number for the message. An index
    // outside the batch is reported as record 0.
    const int recordNo =
        Index >= 0 && size_t(Index) < FBatchRecordNo.size() ? FBatchRecordNo[size_t(Index)] : 0;
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = QStringLiteral("Record/Line:%1 Record Rejected: %2").arg(recordNo).arg(Message);
    WriteLogMessage(GLM);
    // Each refusal is passed on in one way, so that no row is counted twice by the caller. If row
    // 100 completes a batch of 100, index 99 makes its LoadData return false, while index 40 goes
    // to onRowRejected. When the post does not come from LoadData, index 99 goes there too.
    if (FPostForCurrentRow && Index == FPostRows - 1)
        FCurrentRowFailed = true;
    else if (onRowRejected)
        onRowRejected(recordNo, Message);
    else
        FUnreportedFailure = true;
}

bool TOracleImporterDm::PostArrayBuffer()
{
    // The value lists are always BatchSize long, so a partial batch passes its own row count;
    // cells beyond it may still hold values of an earlier batch.
    const int rows = FCurrentRecord;
    for (int p = 0; p < int(InsertArray.size()); ++p) {
        if (FConnection.BatchSize == 1)
            BindValue(odsInsert, p, InsertArray[size_t(p)][0], ILOBS);
        else
            odsInsert.SetVariable(p, InsertArray[size_t(p)]);
    }
    // A failure of the whole execution leaves the rows waiting: they count as never written.
    odsInsert.ExecuteArray(0, rows);
    // The locators may go only after the execution, which reads through them. The row count and
    // the keys are reset here as well, so an exception above keeps both.
    ILOBS.clear();
    FCurrentRecord = 0;
    FBatchKeys.clear();
    return !FCurrentRowFailed && !FUnreportedFailure;
}

// CheckUpdateKey calls this while the current row is not yet in the batch. BeginPost therefore
// gets false, and each refused row is treated as an earlier one.
bool TOracleImporterDm::PostWaitingRows()
{
    if (FCurrentRecord == 0)
        return true;
    BeginPost(false);
    PostBuffer();
    if (FConnection.CommitData)
        os.Commit();
    return EndPost();
}

bool TOracleImporterDm::Flush()
{
    // Before StartLoad has succeeded no rows can be waiting, so there is nothing that could fail.
    if (!FStarted)
        return true;
    try {
        bool posted = true;
        if (FCurrentRecord != 0) {
            BeginPost(false);
            PostBuffer();
            posted = EndPost();
        }
        // With the rows, the updates and deletes that ran at once since the last commit.
        if ((FConnection.CommitData || Load().CommitEveryRow) && !FConnection.USEDpl)
            os.Commit();
        // The direct path keeps its rows only when the loader finishes: none is committed yet.
        return posted && !(Load().CommitEveryRow && FConnection.USEDpl);
    } catch (const EZelError &e) {
        // The rows of a post that failed stay waiting: they were never written.
        Failed = true;
        ++FErrors;
        GLM.Status = QStringLiteral("Error");
        GLM.MessageText = e.message();
        WriteLogMessage(GLM);
        return false;
    }
}

// --- Row operations ----------------------------------------------------------------------------

void TOracleImporterDm::ReportStatementError(const QString &Message, TOracleQuery &Query)
{
    // Logs the error, then the statement and its variables with their current values as
    // information. Callers clear their LOB lists after this, so bound locators still exist while
    // the variables are read.
    Failed = true;
    ++FErrors;
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = Message;
    WriteLogMessage(GLM);
    GLM.Status = QStringLiteral("Information");
    GLM.MessageText = Query.SQL();
    WriteLogMessage(GLM);
    for (int i = 0; i < Query.VariableCount(); ++i) {
        GLM.MessageText = Query.VariableName(i) + QLatin1Char('=') + Query.GetVariable(i).toString();
        WriteLogMessage(GLM);
    }
}

bool TOracleImporterDm::CheckUpdateKey()
{
    // Drops a mark left by an earlier row, which would otherwise make the current row fail.
    TakeKeyCheckFailure();
    bool found = false;
    try {
        // A row waiting in the batch with this key must reach the table before the count.
        if (FCurrentRecord > 0) {
            // If rows 1 and 2 both have key 7 and row 1 is still waiting, the count would find
            // nothing and row 2 would be inserted as well. Posting first lets the count see row 1,
            // even uncommitted, because both run in one session.
            const QString key = CurrentKey();
            if (!key.isEmpty() && FBatchKeys.contains(key))
                PostWaitingRows();
        }
        odsGetCountUpdateKey.Execute();
        found = !odsGetCountUpdateKey.Eof() && odsGetCountUpdateKey.FieldAsInteger(0) != 0;
    } catch (const EZelError &e) {
        ReportStatementError(e.message(), odsGetCountUpdateKey);
        // The false returned below cannot be told from "key not found", so the mark makes the
        // following LoadArrayRow or UpdateData refuse the row.
        KeyCheckFailed();
        found = false;
    }
    CLOBS.clear();
    return found;
}

// The values were bound by AssignArrayValue, so the statement only has to run. The number of rows
// changed is not looked at: an update that matches no row counts as done. The locators are
// released after success and failure alike.
bool TOracleImporterDm::UpdateData()
{
    if (TakeKeyCheckFailure())
        return false;
    bool result = true;
    try {
        odsUpdate.Execute();
    } catch (const EZelError &e) {
        ReportStatementError(e.message(), odsUpdate);
        result = false;
    }
    ULOBS.clear();
    return result;
}

// Needs no test for a failed key check, because a delete load builds no count statement.
bool TOracleImporterDm::DeleteData()
{
    bool result = true;
    try {
        odsDelete.Execute();
    } catch (const EZelError &e) {
        ReportStatementError(e.message(), odsDelete);
        result = false;
    }
    DLOBS.clear();
    return result;
}

int TOracleImporterDm::PendingRows() const
{
    return FStarted ? FCurrentRecord : 0;
}

// --- Load --------------------------------------------------------------------------------------

bool TOracleImporterDm::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    // Reset before anything can fail, so that FinishLoad after a failed start takes its branch for
    // a load that never began and logs off.
    FStarted = false;
    FCurrentRecord = 0;
    if (!TWriterBase::StartLoad(Settings, Error))
        return false;
    try {
        if (!FStartError.isEmpty())
            throw EZelError(FStartError);
        os.LogOn();
        ExecuteSqlBefore();
        const TTransformationType type = Transformation();
        if (FConnection.USEDpl) {
            StartDirectPath();
        } else if (type == ttADD || type == ttADDONLY || type == ttADDUPDATE) {
            if (FConnection.BatchSize < 0)
                throw EZelError(QStringLiteral("The batch size %1 is not valid: it must be 0 or more")
                                    .arg(FConnection.BatchSize));
            // A batch size of 0 is accepted and means single rows.
            FConnection.BatchSize = std::max(1, FConnection.BatchSize);
            // One list per parameter, each with a cell per row: 3 parameters and a batch size of
            // 500 give 3 lists of 500 NULL values. The parameter comes first because the array
            // execution takes a whole list for each variable.
            InsertArray.assign(size_t(InsertNumber), QVariantList(FConnection.BatchSize));
            // Marks each parameter as not yet set by any row, so one without a value in the first
            // row is sent as NULL.
            FInsertAssignedRow.assign(size_t(InsertNumber), -1);
            FBatchRecordNo.assign(size_t(FConnection.BatchSize), 0);
        }
        FBatchKeys.clear();
    } catch (const EZelError &e) {
        Error = e.message();
        ++FErrors;
        return false;
    }
    FStarted = true;
    return true;
}

TWriterLoadOutcome TOracleImporterDm::FinishLoad(bool ExecutionAborted)
{
    QString error;
    bool result = true;
    bool sqlAfterRun = false;
    try {
        // StartLoad may have logged on before it failed, so the session is closed here.
        if (!FStarted) {
            // Nothing was written; what the script before did is not kept either.
            os.LogOff();
            error += QStringLiteral("Transformation was rolled back");
            return LoadOutcome(false, error, false);
        }
        const TTransformationType type = Transformation();
        if (type == ttADD || type == ttADDONLY || type == ttADDUPDATE) {
            // The last, partial batch; the commit below (or the roll-back) takes it with the rest.
            if (FCurrentRecord != 0) {
                BeginPost(false);
                PostBuffer();
                result = EndPost();
            }
            if (FConnection.USEDpl) {
                // A load that is rolled back keeps none of its rows.
                if (ExecutionAborted)
                    odpl.Abort();
                else
                    odpl.Finish();
                FBuffer.clear();
            } else {
                odsInsert.ClearVariables();
                InsertArray.clear();
            }
        }
        FStarted = false;
        if (ExecutionAborted) {
            // Undoes what was done since the last commit. With CommitData, batches committed
            // earlier stay in the table.
            os.Rollback();
            GLM.Status = QStringLiteral("Error");
            GLM.MessageText = QStringLiteral("Transformation was rolled back");
            WriteLogMessage(GLM);
        } else {
            // Set before the script runs, so the outcome says it was started even if it fails. The
            // script comes before the commit and sees the rows of the load in the same
            // transaction.
            sqlAfterRun = true;
            ExecuteSqlAfter();
            os.Commit();
        }
        os.LogOff();
    } catch (const EZelError &e) {
        ++FErrors;
        FStarted = false;
        os.LogOff();
        error = e.message();
        result = false;
    }
    // Reached without a message when the last post had refusals and no onRowRejected to take them.
    // Unless the load was aborted, the accepted rows have been committed all the same.
    if (!result && error.isEmpty())
        error = QStringLiteral("Rows of the last batch were refused");
    return LoadOutcome(result, error, sqlAfterRun);
}

// --- SQL scripts -------------------------------------------------------------------------------

void TOracleImporterDm::RunScriptChunk(const QStringList &Lines)
{
    // Joining with line feeds keeps a "--" comment from swallowing the line after it. Errors are
    // left to the caller, unlike in ExecSql.
    odsExecSql.SetSQL(Lines.join(QLatin1Char('\n')));
    odsExecSql.Execute();
    odsExecSql.Close();
}

bool TOracleImporterDm::StartSqlScript(QString &Error)
{
    try {
        os.LogOn();
    } catch (const EZelError &e) {
        ++FErrors;
        Error = e.message();
        return false;
    }
    return true;
}

// Runs one statement in the session opened by StartSqlScript and does not commit; EndSqlScript
// does that for the script. The time-out argument is not used, and a running statement is broken
// off through CancelStatement.
bool TOracleImporterDm::ExecSql(const QString &Sql, int, QString &ErrorMessage)
{
    try {
        odsExecSql.SetSQL(Sql);
        odsExecSql.Execute();
        odsExecSql.Close();
    } catch (const EZelError &e) {
        ++FErrors;
        ErrorMessage = e.message();
        return false;
    }
    return true;
}

bool TOracleImporterDm::EndSqlScript(QString &Error)
{
    // Without a session there is nothing to commit, so ending such a script counts as success.
    if (!os.Connected())
        return true;
    try {
        os.Commit();
    } catch (const EZelError &e) {
        ++FErrors;
        Error = e.message();
        os.LogOff();
        return false;
    }
    os.LogOff();
    return true;
}

const TWriterKind &OracleWriterKind()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that store it.
    static const TWriterKind kind{dtOracle, &MakeWriter<TOracleImporterDm>, QStringLiteral("ORACLE")};
    return kind;
}

} // namespace ferrolin
