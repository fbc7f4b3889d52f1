// The OLE DB source: a table or select statement through the OLE DB connection string in Server,
// read with our ADO stand-in (the ODBC provider served through ODBC).

#include "foundation/ZelException.h"
#include "platform/ado/AdoDataSet.h"
#include "reader/SourceKind.h"
#include "reader/sources/OdbcSource.h"

namespace ferrolin {

namespace {

// The ADO family: one connection, open for all tables of a read.
class TAdoSourceClient : public TSourceClient
{
public:
    void Close() override { Connection.Close(); }

    TAdoConnection Connection;
};

bool ConnectADO(TSourceReader &Reader, QString &Error)
{
    TAdoConnection &adc = Reader.Client<TAdoSourceClient>().Connection;
    adc.Close();
    adc.ConnectionString = Reader.Connection().Logon.Server;
    return adc.Open(Error);
}

void DescribeColumns(TSourceReader &Reader, const std::vector<TAdoFieldDef> &Defs)
{
    Reader.SetArraysLength(qsizetype(Defs.size()));
    TTrValues &row = Reader.Row();
    TODBCFieldDescs &descs = Reader.FieldDescs();
    for (size_t i = 0; i < Defs.size(); ++i) {
        const TAdoFieldDef &def = Defs[i];
        TODBCFieldDesc &desc = descs[i];
        desc = TODBCFieldDesc();
        desc.FieldNo = qint32(i + 1);
        desc.DataType = def.ClassName;
        desc.Length = def.Size;
        desc.Precision = def.Precision;
        desc.Mandatory = def.Required;
        if (def.Precision != 0) {
            desc.Length = def.Precision;
            desc.Scale = def.Size;
            desc.Size = def.Precision;
        }
        row[i].FieldID = qint32(i);
        Reader.SetColumnName(qsizetype(i), def.Name);
    }
}

void ReadADO(TSourceReader &Reader)
{
    TAdoConnection &adc = Reader.Client<TAdoSourceClient>().Connection;
    Reader.ResetCounters();
    const TReaderConnection &c = Reader.Connection();
    TStatusInfo &status = Reader.StatusInfo();
    TAdoDataSet ads(adc);
    status.Max = 0;
    if (Reader.CountNumberOfRecords()) {
        ads.CommandText = Reader.BuildCountStatement();
        ads.CommandTimeout = c.Logon.TimeOut;
        QString error;
        bool counted = false;
        try {
            counted = ads.Open(error);
            if (counted && !ads.Eof()) {
                bool isNumber = false;
                status.Max = ads.AsString(0).toLongLong(&isNumber);
                counted = isNumber;
                if (!isNumber)
                    error = QStringLiteral("The record count is no integer: ") + ads.AsString(0);
            }
        } catch (const EZelError &e) {
            counted = false;
            error = e.message();
        }
        if (counted) {
            Reader.LogRecordCount(status.Max);
        } else {
            Reader.LogWarning(QStringLiteral("Unable to determine number of records in the Data Source: ") +
                              ads.CommandText);
            Reader.LogError(error);
            status.Max = 0;
        }
    }
    ads.Close();
    ads.CommandText = Reader.BuildSelectStatement();
    QString error;
    if (!ads.Open(error)) {
        Reader.ResetArrays();
        Reader.LogWarning(ads.CommandText);
        Reader.LogError(error);
        Reader.Abort();
        throw EZelError(QStringLiteral("Not able to read the data"));
    }
    DescribeColumns(Reader, ads.FieldDefs());
    Reader.SetFirstRecordInFile();
    TTrValues &row = Reader.Row();
    const qsizetype columns = qsizetype(row.size());
    while (!ads.Eof()) {
        for (qsizetype i = 0; i < columns; ++i) {
            TTrValue &value = row[size_t(i)];
            value.ValueIsNull = ads.IsNull(i);
            value.StrValue = value.ValueIsNull ? QString() : ads.AsString(i);
        }
        Reader.ProcessRecord();
        status.Position = Reader.CurRecNo() + 1;
        if (Reader.Aborted())
            break;
        if (!c.ReadAllData && quint32(Reader.CurRecNo()) >= c.NoOfRecordsToRead) {
            Reader.LogReadFirst(c.NoOfRecordsToRead);
            break;
        }
        ads.Next();
    }
    ads.Close();
}

} // namespace

const TSourceKind &OleDbSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Kind = dsOleDb;
        entry.Drive = TSourceDrive::Tables;
        entry.Place = TSourcePlace::Server;
        entry.Connect = &ConnectADO;
        entry.Read = &ReadADO;
        entry.ListTables = &ListSourceTables;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Ole DB");
        form.Order = 11;
        form.Page = TSourcePage::ConnectionString;
        form.Show({scBuildConnection, scTimeout, scUpdateList, scBrowseData});
        form.ServerLabel = QStringLiteral("Connection:");
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide source connection string"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
