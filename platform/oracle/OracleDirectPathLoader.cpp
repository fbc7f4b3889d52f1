/*
 * Loads rows into one Oracle table through the direct-path interface, past ordinary insert
 * statements. Columns is filled by GetDefaultColumns or by the caller, and Prepare turns it into a
 * context, a column array and a stream. Batches follow: SetData places the fields, and Load
 * converts and sends them and returns the rows that failed. Finish completes the load, while
 * Abort, which the destructor also calls, gives it up. FContext tells whether a load is open, and
 * FGeneration ties its handles to the connection they were made on.
 */
#include "platform/oracle/OracleDirectPathLoader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "platform/oracle/OciBinding.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

namespace ferrolin {

using namespace oci;

namespace {

// The catalogue's form of a name part: a quoted part as written inside its quotes, any other in
// upper case.
QString CatalogueName(const TNamePart &Part)
{
    // So emp becomes EMP, while "Emp" stays Emp. The loader takes names as they are in the
    // catalogue and does not fold their case.
    return Part.Written.startsWith(QLatin1Char('"')) ? Part.Name : Part.Name.toUpper();
}

} // namespace

TOracleDirectPathLoader::TOracleDirectPathLoader(TOracleSession &Session)
    : FSession(Session)
{}

TOracleDirectPathLoader::~TOracleDirectPathLoader()
{
    // Gives up a load that was not finished; after Finish there is no context left and this does
    // nothing harmful.
    Abort();
}

void TOracleDirectPathLoader::GetDefaultColumns()
{
    TOracleQuery describe(FSession);
    // The table's own description supplies the columns, so their order is that of select *.
    describe.SetSQL(QStringLiteral("select * from ") + TableName);
    describe.DescribeFull();
    Columns.clear();
    for (int i = 0; i < describe.FieldCount(); ++i) {
        TDplColumn c;
        c.Name = describe.FieldName(i);
        const int type = describe.FieldDBType(i);
        // A NUMBER(9) reaches 999,999,999, below the integer's limit of 2,147,483,647. A
        // NUMBER(10) could pass it and goes to the next branch, as does a number with decimals or
        // a reported precision of 0.
        if (type == SQLT_NUM && describe.FieldScale(i) == 0 && describe.FieldPrecision(i) >= 1 &&
            describe.FieldPrecision(i) <= 9) {
            // Up to nine digits fit the 32-bit integer the loader takes.
            c.DataType = dpInteger;
            c.DataSize = 4;
        } else if (type == SQLT_NUM || type == SQLT_IBFLOAT || type == SQLT_IBDOUBLE) {
            c.DataType = dpFloat;
            c.DataSize = 8;
        } else if (type == SQLT_LBI || type == SQLT_BLOB) {
            c.DataType = dpBinary;
            c.DataSize = describe.FieldSize(i);
        } else {
            // DataType keeps its initial value here. Prepare passes a type other than integer,
            // float or binary as SQLT_CHR.
            c.DataSize = describe.FieldSize(i);
        }
        Columns.push_back(c);
    }
}

int TOracleDirectPathLoader::ColumnIndex(const QString &Name) const
{
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (Columns[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The pointer leads into Columns and is void once that list is refilled. Changes made through it
// count from the next Prepare, which is where the columns are read.
TDplColumn *TOracleDirectPathLoader::ColumnByName(const QString &Name)
{
    const int index = ColumnIndex(Name);
    return index < 0 ? nullptr : &Columns[size_t(index)];
}

void TOracleDirectPathLoader::Prepare()
{
    FSession.RequireConnected();
    // Frees the handles of an earlier load before the members are overwritten.
    Abort();
    // For hr.emp the last part gives the table EMP and the first the schema HR; with a single part
    // no schema is set.
    const QList<TNamePart> parts = ScanQualifiedName(TableName, QStringLiteral("."));
    if (parts.isEmpty() || parts.size() > 2)
        throw EZelError(QStringLiteral("The direct-path load needs a table name of one or two parts: ") +
                        TableName);
    OCIError *err = FSession.Err();
    void *handle = nullptr;
    FSession.Check(Oci.OCIHandleAlloc(FSession.Env(), &handle, OCI_HTYPE_DIRPATH_CTX, 0, nullptr));
    FContext = static_cast<OCIDirPathCtx *>(handle);
    // Recorded together with the context, so that Abort and Release can tell whether the session
    // has since moved to another connection.
    FGeneration = FSession.Generation();
    try {
        QByteArray table = CatalogueName(parts.last()).toUtf8();
        FSession.Check(Oci.OCIAttrSet(FContext, OCI_HTYPE_DIRPATH_CTX, table.data(), ub4(table.size()),
                                      OCI_ATTR_NAME, err));
        if (parts.size() == 2) {
            QByteArray schema = CatalogueName(parts.first()).toUtf8();
            FSession.Check(Oci.OCIAttrSet(FContext, OCI_HTYPE_DIRPATH_CTX, schema.data(), ub4(schema.size()),
                                          OCI_ATTR_SCHEMA_NAME, err));
        }
        QByteArray dateFormat = DateFormat.toUtf8();
        FSession.Check(Oci.OCIAttrSet(FContext, OCI_HTYPE_DIRPATH_CTX, dateFormat.data(),
                                      ub4(dateFormat.size()), OCI_ATTR_DATEFORMAT, err));
        // The column count comes first because the list read next is made for that many columns.
        // Scalar attributes are passed by address with size 0.
        ub2 count = ub2(Columns.size());
        FSession.Check(Oci.OCIAttrSet(FContext, OCI_HTYPE_DIRPATH_CTX, &count, 0, OCI_ATTR_NUM_COLS, err));
        void *list = nullptr;
        FSession.Check(
            Oci.OCIAttrGet(FContext, OCI_HTYPE_DIRPATH_CTX, &list, nullptr, OCI_ATTR_LIST_COLUMNS, err));
        for (size_t i = 0; i < Columns.size(); ++i) {
            const TDplColumn &c = Columns[i];
            void *column = nullptr;
            // Parameters are numbered from 1, so Columns[0] is position 1.
            FSession.Check(Oci.OCIParamGet(list, OCI_DTYPE_PARAM, err, &column, ub4(i + 1)));
            QByteArray name = c.Name.toUtf8();
            ub2 type = c.DataType == dpInteger  ? SQLT_INT
                       : c.DataType == dpFloat  ? SQLT_FLT
                       : c.DataType == dpBinary ? SQLT_BIN
                                                : SQLT_CHR;
            // A column without a usable size is declared with one byte rather than zero.
            ub4 size = ub4(std::max(c.DataSize, 1));
            // The results are gathered in set instead of being checked one by one: Check may
            // throw, and the column descriptor has to be freed first. After the first failure the
            // later settings are skipped, so err still describes that failure.
            sword set =
                Oci.OCIAttrSet(column, OCI_DTYPE_PARAM, name.data(), ub4(name.size()), OCI_ATTR_NAME, err);
            if (set == OCI_SUCCESS)
                set = Oci.OCIAttrSet(column, OCI_DTYPE_PARAM, &type, 0, OCI_ATTR_DATA_TYPE, err);
            if (set == OCI_SUCCESS)
                set = Oci.OCIAttrSet(column, OCI_DTYPE_PARAM, &size, 0, OCI_ATTR_DATA_SIZE, err);
            // An empty format leaves the column with the one set on the context.
            QByteArray format = c.DateFormat.toUtf8();
            if (set == OCI_SUCCESS && !format.isEmpty())
                set = Oci.OCIAttrSet(column, OCI_DTYPE_PARAM, format.data(), ub4(format.size()),
                                     OCI_ATTR_DATEFORMAT, err);
            ub2 charset = OCI_UTF16ID;
            if (set == OCI_SUCCESS && c.Utf16)
                set = Oci.OCIAttrSet(column, OCI_DTYPE_PARAM, &charset, 0, OCI_ATTR_CHARSET_ID, err);
            Oci.OCIDescriptorFree(column, OCI_DTYPE_PARAM);
            FSession.Check(set);
        }
        // Fixes the table and column settings made above; the array and the stream are allocated
        // for that layout afterwards.
        FSession.Check(Oci.OCIDirPathPrepare(FContext, FSession.Service(), err));
        FSession.Check(Oci.OCIHandleAlloc(FContext, &handle, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, 0, nullptr));
        FColumnArray = static_cast<OCIDirPathColArray *>(handle);
        FSession.Check(Oci.OCIHandleAlloc(FContext, &handle, OCI_HTYPE_DIRPATH_STREAM, 0, nullptr));
        FStream = static_cast<OCIDirPathStream *>(handle);
        ub4 rows = 0;
        FSession.Check(Oci.OCIAttrGet(FColumnArray, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, &rows, nullptr,
                                      OCI_ATTR_NUM_ROWS, err));
        // The number of rows the array can hold, and so the limit for a batch between two calls of
        // Load.
        FMaxRows = int(rows);
        if (FMaxRows <= 0)
            throw EZelError(QStringLiteral("The direct-path loader of ") + TableName +
                            QStringLiteral(" holds no rows"));
    } catch (...) {
        // FContext was stored before the try block, so whatever was allocated up to the failure is
        // released here.
        Abort();
        throw;
    }
}

// Rows count from 0 within the batch, as Load does. A null Data makes the field null and its Size
// is ignored; a non-null Data of Size 0 is passed as a complete value of length 0.
void TOracleDirectPathLoader::SetData(int Row, int Column, const void *Data, int Size)
{
    FSession.Check(Oci.OCIDirPathColArrayEntrySet(
        FColumnArray, FSession.Err(), ub4(Row), ub2(Column), static_cast<ub1 *>(const_cast<void *>(Data)),
        ub4(Data ? Size : 0), Data ? OCI_DIRPATH_COL_COMPLETE : OCI_DIRPATH_COL_NULL));
}

// Converts and sends the batch in as many rounds as the stream needs. With 10 rows and row 4
// unconvertible, the first round sends rows 0 to 3, reports row 4 and sets offset to 5; the next
// goes on with rows 5 to 9. Reported row numbers are those used in SetData.
std::vector<TDplRowError> TOracleDirectPathLoader::Load(int RowCount)
{
    std::vector<TDplRowError> failed;
    if (!FContext)
        throw EZelError(QStringLiteral("The direct-path load of ") + TableName +
                        QStringLiteral(" is not prepared"));
    OCIError *err = FSession.Err();
    auto loadStream = [&](int From, int Count) {
        if (Count <= 0)
            return;
        const sword loaded = Oci.OCIDirPathLoadStream(FContext, FStream, err);
        // The failure is known for the stream as a whole, so all its rows are reported with the
        // same text: From 5 and Count 3 give rows 5, 6 and 7.
        if (loaded != OCI_SUCCESS) {
            int code = 0;
            const QString text = OciErrorText(err, OCI_HTYPE_ERROR, &code);
            for (int r = From; r < From + Count; ++r)
                failed.push_back({r, code, text});
        }
        // Also needed after a failed load, so that the next conversion starts with an empty
        // stream.
        Oci.OCIDirPathStreamReset(FStream, err);
    };
    int offset = 0;
    while (offset < RowCount) {
        const sword converted =
            Oci.OCIDirPathColArrayToStream(FColumnArray, FContext, FStream, err, ub4(RowCount), ub4(offset));
        ub4 rows = 0;
        Oci.OCIAttrGet(FColumnArray, OCI_HTYPE_DIRPATH_COLUMN_ARRAY, &rows, nullptr, OCI_ATTR_ROW_COUNT, err);
        if (converted == OCI_ERROR) {
            // The row after the converted ones cannot be formatted; the ones before it go on.
            int code = 0;
            // Read before loadStream, which uses the same error handle and could replace the text.
            const QString text = OciErrorText(err, OCI_HTYPE_ERROR, &code);
            loadStream(offset, int(rows));
            failed.push_back({offset + int(rows), code, text});
            offset += int(rows) + 1;
            continue;
        }
        if (converted != OCI_SUCCESS && converted != OCI_CONTINUE)
            FSession.Check(converted);
        // With no row converted offset would not move, and the loop would repeat the same call
        // without end.
        if (converted == OCI_CONTINUE && rows == 0)
            throw EZelError(QStringLiteral("A row is larger than the direct-path stream of ") + TableName);
        loadStream(offset, int(rows));
        offset += int(rows);
        // Success means the conversion reached RowCount; after OCI_CONTINUE the loop goes on from
        // the new offset.
        if (converted == OCI_SUCCESS)
            break;
    }
    // Empties the array for the next batch, whose rows start at 0 again.
    Oci.OCIDirPathColArrayReset(FColumnArray, err);
    return failed;
}

// Does nothing without an open load. On success the loaded rows are permanent and the handles are
// released, so another load needs Prepare again.
void TOracleDirectPathLoader::Finish()
{
    if (!FContext)
        return;
    const sword finished = Oci.OCIDirPathFinish(FContext, FSession.Err());
    if (finished != OCI_SUCCESS) {
        // The error text is read before the load is given up.
        try {
            FSession.Check(finished);
        } catch (...) {
            Abort();
            throw;
        }
    }
    Release();
}

void TOracleDirectPathLoader::Abort()
{
    // After a reconnect the generation differs, and the old handles must not be used with the new
    // connection. The result is ignored, so a failing abort does not hide the error that led here.
    if (FContext && FSession.Connected() && FSession.Generation() == FGeneration)
        Oci.OCIDirPathAbort(FContext, FSession.Err());
    Release();
}

void TOracleDirectPathLoader::Release()
{
    // Children go before their parent: the stream and the column array were allocated from the
    // context.
    if (FContext && FSession.Connected() && FSession.Generation() == FGeneration) {
        if (FStream)
            Oci.OCIHandleFree(FStream, OCI_HTYPE_DIRPATH_STREAM);
        if (FColumnArray)
            Oci.OCIHandleFree(FColumnArray, OCI_HTYPE_DIRPATH_COLUMN_ARRAY);
        Oci.OCIHandleFree(FContext, OCI_HTYPE_DIRPATH_CTX);
    }
    // Cleared even when nothing could be freed, so a second Release finds nothing to do and Load
    // reports that it is not prepared.
    FContext = nullptr;
    FColumnArray = nullptr;
    FStream = nullptr;
    FMaxRows = 0;
}

} // namespace ferrolin
