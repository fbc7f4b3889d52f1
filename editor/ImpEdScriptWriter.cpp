#include "editor/ImpEdScriptWriter.h"

#include "editor/ImpEdModel.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

void EncodeDataSource(TPackageTextWriter &W, const TImpEdModel &Editor, const TReaderConnection &R)
{
    W.AddKey("DataSourceType=", SourceTypeKeyword(R.ConnectionType));
    W.AddNumber("SourceConnectionID=", R.ConnectionID);
    W.AddKey("OdbcDsnName=", R.Server);
    W.AddKey("Database=", R.DataBase);
    W.AddKey("QueueName=", R.QueueName);
    W.AddKey("UserName=", R.UserName);
    W.AddKey("Password=", R.Password);
    W.AddNumber("Port=", R.Port);
    W.AddNumber("Timeout=", R.TimeOut);
    W.AddKey("Email=", R.Email);
    W.AddKey("BDEDriver=", R.BDEDriver);
    W.AddKey("BDEParameters=", R.BDEParameters);
    W.AddKey("Client_id=", R.Client_id);
    W.AddKey("Client_Secret=", R.Client_Secret);
    W.AddKey("Security_Token=", R.Security_Token);
    W.AddKey("Environment=", R.Environment);
    W.AddKey("SearchString=", R.SearchString);
    W.AddFlag("SourceIsTable=", R.IsTable);
    W.AddKey("SourceTable=", R.Table);
    W.AddKey("SourceTables=", R.Tables);
    W.AddFlag("OdbcUseMask=", R.UseTablesMask);
    W.AddKey("OdbcMask=", R.TablesMask);
    W.AddFlag("ShowSystemTables=", R.ShowSystemTables);
    W.AddFlag("DisableBulkFetch=", R.DisableBulkFetch);
    W.AddFlag("CountRecords=", R.CountRecords);
    W.AddNumber("ExcelVersion=", R.ExcelVersion);
    W.AddNumber("AccessVersion=", R.AccessVersion);
    W.AddFlag("ReadFileContent=", R.ReadFileContent);
    W.AddFlag("HasRootNode=", R.HasRootNode);
    W.AddEscaped("RootNode=", R.RootNode);
    W.AddMultiLine("SelectStatement=", R.SelectStatement, false);
    W.AddFlag("Delimited=", R.Delimited);
    W.AddKey("Delimiter=", R.Delimiter);
    W.AddKey("Quote=", R.Quote);
    W.AddFlag("CrossTable=", R.CrossTable);
    W.AddFlag("UseQueryAll=", R.UseQueryAll);
    W.AddNumber("FirstField=", R.FirstField);
    W.AddNumber("Blocks=", R.Blocks);
    W.AddNumber("BlockLength=", R.BlockLength);
    W.AddNumber("FileEncoding=", R.FileEncoding);
    W.AddNumber("HeaderLines=", R.HeaderLines);
    W.AddNumber("FooterLines=", R.FooterLines);
    W.AddKey("SourceFile=", R.SourceFile);
    W.AddKey("Directory=", R.Directory);
    // A filter takes one "Filter=" line per line of its text.
    W.AddMultiLine("Filter=", Editor.FFilter, true);
    W.AddFlag("FileUseMask=", R.UseFilesMask);
    W.AddFlag("SEARCHINSUBDIRECTORIES=", R.SearchInSubdirectories);
    W.AddFlag("AbortOnError=", Editor.FAbortOnError);
    W.AddFlag("WriteRejected=", Editor.FWriteRejected);
    W.AddKey("FileMask=", R.FilesMask);
    W.AddKey("LineTerminator=", R.LineTerminator);
    W.AddFlag("ReadAllData=", R.ReadAllData);
    W.AddFlag("ReadAllTables=", R.ReadAllTables);
    W.AddNumber("NoOfTablesToRead=", R.NoOfTablesToRead);
    W.AddNumber("NoOfRecordsToRead=", R.NoOfRecordsToRead);
    W.AddKey("XMLTableTag=", R.XMLTableTag);
    W.AddKey("XMLRecordTag=", R.XMLRecordTag);
    W.AddNumber("XMLTransformationType=", R.XMLTransformationType);
    W.AddEscaped("XMLTransformation=", R.XMLTransformation);
    W.AddFlag("XMLIgnoreTags=", R.XMLIgnoreTags);
    W.AddFlag("Compress=", R.Compress);
    W.AddFlag("UseUnicode=", R.UseUnicode);
    W.AddFlag("USESSL=", R.TLS == 1);
    W.AddKey("SSLCACert=", R.SSLCACert);
    W.AddKey("SSLCert=", R.SSLCert);
    W.AddKey("SSLKey=", R.SSLKey);
    W.AddNumber("ADSource=", R.ADSource);
    W.AddFlag("ADUseMask=", R.ADUseMask);
    W.AddKey("ADMask=", R.ADMask);
}

void EncodeSourceFields(TPackageTextWriter &W, const TImpEdModel &Editor)
{
    for (int Column = 1; Column < int(Editor.ColWidths.size()); ++Column) {
        const size_t Index = size_t(Column - 1);
        const QString Name =
            Index < Editor.FSourceFields.size() ? Editor.FSourceFields[Index].FieldName : QString();
        W.AddSourceField(Name, Editor.GetColumnStartPos(Column), Editor.GetColumnEndPos(Column) - 1);
    }
}

void EncodeDataTarget(TPackageTextWriter &W, const TImpEdModel &Editor)
{
    const TWriterConnection &T = Editor.FWConnection;
    W.AddKey("DataTargetType=", TargetTypeKeyword(T.ConnectionType));
    W.AddNumber("TargetConnectionID=", T.ConnectionID);
    W.AddKey("Server=", T.ServerName);
    W.AddKey("Database=", T.Database);
    W.AddKey("Password=", T.Password);
    W.AddKey("UserName=", T.UserName);
    W.AddNumber("Port=", T.Port);
    W.AddKey("TargetTable=", T.TargetTable);
    W.AddKey("Client_id=", T.Client_id);
    W.AddKey("Client_Secret=", T.Client_Secret);
    W.AddKey("Security_Token=", T.Security_Token);
    W.AddKey("Environment=", T.Environment);
    W.AddKey("TransformationType=", TransformationKeyword(T.TransformationType));
    W.AddKey("RejectedDelimiter=", Editor.FRejectedDelimeter);
    W.AddKey("RejectedQuote=", Editor.FRejectedQualifier);
    W.AddFlag("UseOracleDirectPath=", T.USEDpl);
    W.AddFlag("CommitData=", T.CommitData);
    W.AddFlag("FireTriggers=", T.FireTriggers);
    W.AddFlag("KeepIdentity=", T.KeepIdentity);
    W.AddFlag("KeepNulls=", T.KeepNulls);
    W.AddFlag("CheckConstraints=", T.CheckConstraints);
    W.AddNumber("BatchSize=", T.BatchSize);
    W.AddKey("SQL_SEPARATOR=", T.SQL_SEPARATOR);
    W.AddFlag("Compress=", T.Compress);
    W.AddFlag("UseUnicode=", T.UseUnicode);
    W.AddFlag("TextMode=", T.TextMode);
    W.AddFlag("USESSL=", T.TLS == 1);
    W.AddKey("SSLCACert=", T.SSLCACert);
    W.AddKey("SSLCert=", T.SSLCert);
    W.AddKey("SSLKey=", T.SSLKey);
    W.AddKey("BDEDriver=", T.BDEDriver);
    W.AddKey("BDEParameters=", T.BDEParameters);
    W.AddFlag("UseUserDefinedSQL=", T.UseUserDefinedSQL);
    W.AddEscaped("SqlInsert=", T.SqlInsert);
    W.AddEscaped("SqlUpdate=", T.SqlUpdate);
    W.AddEscaped("SqlDelete=", T.SqlDelete);
    W.AddEscaped("SqlCount=", T.SqlCount);
    W.AddKey("TargetObjectType=",
             T.TableType == ttTable ? QStringLiteral("Table") : QStringLiteral("Procedure"));
}

void EncodeFieldBlocks(TPackageTextWriter &W, const TImpEdModel &Editor)
{
    if (!Editor.FieldsListOpen)
        return;
    for (const TMappingRow &Row : Editor.FieldsList) {
        TPackageFieldBlock Block;
        Block.Mapping = Row.MappingType;
        Block.MappedTo = Row.MappedTo;
        Block.Expression = Row.Expression;
        Block.Format = Row.DateFormat;
        Block.Default = Row.Default;
        Block.IfNull = Row.IfNull;
        Block.IfError = Row.IfError;
        Block.Key = Row.Key;
        Block.Notes = Row.Notes;
        W.AddFieldBlock(Row.Field, Block);
    }
}

// A statement line holding a line break would come back as several lines, and one reading "SqlAfter"
// before the rows would move the lines after it to the SQL after the rows: both are refused.
void EncodeSql(TPackageTextWriter &W, const char *Section, const QStringList &Lines)
{
    W.AddLine(QString());
    W.AddLine(QString::fromLatin1(Section));
    W.AddLine(QString());
    const bool Before = QLatin1String(Section) == QLatin1String(PackageSqlBefore);
    for (const QString &Line : Lines) {
        if (Line.trimmed().isEmpty())
            continue;
        if (Line.contains(QLatin1Char('\r')) || Line.contains(QLatin1Char('\n')))
            throw EZelError(QStringLiteral("The package cannot be written: a line of %1 holds a line break")
                                .arg(QString::fromLatin1(Section)));
        if (Before && PackageKeyCopy(Line) == QString::fromLatin1(PackageSqlAfter).toUpper())
            throw EZelError(QStringLiteral("The package cannot be written: a line of %1 reads %2")
                                .arg(QString::fromLatin1(Section), Line.trimmed()));
        W.AddLine(Line);
    }
}

} // namespace

void EncodeScript(TImpEdModel &Editor, QStringList &AScript)
{
    const TReaderConnection R = Editor.GetRConnection();
    TPackageTextWriter W;
    W.AddKey("Description=", Editor.FWConnection.Description);
    W.AddLine(QString::fromLatin1(PackageDatasource));
    W.AddLine(QString());
    EncodeDataSource(W, Editor, R);
    W.AddLine(QString());
    W.AddLine(QString::fromLatin1(PackageSourceFields));
    W.AddLine(QString());
    EncodeSourceFields(W, Editor);
    W.AddLine(QString());
    W.AddLine(QString::fromLatin1(PackageDataTarget));
    W.AddLine(QString());
    EncodeDataTarget(W, Editor);
    W.AddLine(QString());
    EncodeFieldBlocks(W, Editor);
    EncodeSql(W, PackageSqlBefore, Editor.SqlBefore);
    EncodeSql(W, PackageSqlAfter, Editor.SqlAfter);
    AScript = W.lines();
}

} // namespace ferrolin
