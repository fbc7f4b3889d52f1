// The engine's reading of the package text: the keys it honours, and the merging of the package's
// field blocks with the target writer's own field list when a run starts.

#include "engine/ZELImporter.h"

#include "engine/ZelPackageText.h"
#include "foundation/ZelToolsConnectionText.h"
#include "foundation/ZelToolsEnums.h"
#include "writers/ImporterDMUn.h"

namespace ferrolin {

namespace {

// The flags that count only when the whole line is the key followed by TRUE or FALSE.
bool IsExactFlag(const QString &Key)
{
    static const QStringList Exact = {
        "CROSSTABLE",   "USEQUERYALL", "DELIMITED",           "COMPRESS",         "USEUNICODE",
        "USESSL",       "TEXTMODE",    "USEORACLEDIRECTPATH", "COMMITDATA",       "FIRETRIGGERS",
        "KEEPIDENTITY", "KEEPNULLS",   "CHECKCONSTRAINTS",    "USEUSERDEFINEDSQL"};
    return Exact.contains(Key);
}

bool ReadFlag(const QString &KeyCopy, const QString &Key, bool &Value)
{
    return ReadPackageFlag(KeyCopy, IsExactFlag(Key), Value);
}

void ReadTLS(const QString &KeyCopy, qint32 &TLS)
{
    bool On = TLS == 1;
    if (ReadPackageFlag(KeyCopy, true, On))
        TLS = On ? 1 : 0;
}

} // namespace

void tZELImporter::DecodeScript(const QStringList &AScript)
{
    FGoodScript = false;
    FScript = AScript;
    FSourceFields.clear();
    FSqlBefore.clear();
    FSqlAfter.clear();
    FFilter.clear();

    FWConnection.USEDpl = FWConnection.FireTriggers = FWConnection.KeepIdentity = false;
    FWConnection.KeepNulls = FWConnection.CheckConstraints = FWConnection.UseUserDefinedSQL = false;
    FWConnection.BatchSize = 0;
    FWConnection.SQL_SEPARATOR.clear();
    FWConnection.TargetTable.clear();
    if (ParseConnection)
        FWConnection.ConnectionType = dtNone;

    FRConnection.Tables.clear();
    FRConnection.Table.clear();
    FRConnection.SourceFile.clear();
    FRConnection.CrossTable = false;
    FRConnection.FileEncoding = ftAuto;
    FRConnection.ReadAllData = FRConnection.ReadAllTables = true;
    if (ParseConnection)
        FRConnection.ConnectionType = dsNone;

    QStringList SelectLines;
    QStringList FilterLines;
    RunPackageLinePass(
        FScript,
        [&](const QString &Section, const QString &KeyCopy, const QString &Line) {
            if (Section == QLatin1String("DATASOURCE")) {
                DecodeSourceLine(KeyCopy, Line, SelectLines, FilterLines);
            } else if (Section == QLatin1String("DATATARGET")) {
                DecodeTargetLine(KeyCopy, Line);
            } else if (Section == QLatin1String("SOURCEFIELDS")) {
                TFieldMap Field;
                ReadPackageSourceFieldLine(Line, Field.FieldName, Field.StartPos, Field.EndPos);
                FSourceFields.push_back(Field);
            }
        },
        FSqlBefore, FSqlAfter);

    FRConnection.SelectStatement = JoinPackageSelectStatement(SelectLines);
    FFilter = JoinPackageFilter(FilterLines);
    FGoodScript = true;
}

void tZELImporter::DecodeSourceLine(const QString &KeyCopy, const QString &Line, QStringList &SelectLines,
                                    QStringList &FilterLines)
{
    TReaderConnection &R = FRConnection;
    const QString Key = PackageLineKey(KeyCopy);
    if (Key.isEmpty())
        return;

    if (Key == QLatin1String("DATASOURCETYPE"))
        ReadSourceTypeKeyword(KeyCopy, false, R.ConnectionType);
    else if (Key == QLatin1String("SOURCECONNECTIONID"))
        R.ConnectionID = PackageIntValue(KeyCopy);
    else if (Key == QLatin1String("SEARCHSTRING"))
        R.SearchString = PackageLineValue(Line);
    else if (Key == QLatin1String("FILEENCODING"))
        R.FileEncoding = PackageOrdinalValue<TZelFileEncoding>(KeyCopy);
    else if (Key == QLatin1String("EXCELVERSION"))
        R.ExcelVersion = PackageOrdinalValue<TExcelVersion>(KeyCopy);
    else if (Key == QLatin1String("ACCESSVERSION"))
        R.AccessVersion = PackageOrdinalValue<TAccessVersion>(KeyCopy);
    else if (Key == QLatin1String("CROSSTABLE"))
        ReadFlag(KeyCopy, Key, R.CrossTable);
    else if (Key == QLatin1String("USEQUERYALL"))
        ReadFlag(KeyCopy, Key, R.UseQueryAll);
    else if (Key == QLatin1String("FIRSTFIELD"))
        R.FirstField = PackageUIntValue(KeyCopy);
    else if (Key == QLatin1String("BLOCKS"))
        R.Blocks = PackageUIntValue(KeyCopy);
    else if (Key == QLatin1String("BLOCKLENGTH"))
        R.BlockLength = PackageUIntValue(KeyCopy);
    else if (Key == QLatin1String("HEADERLINES"))
        R.HeaderLines = PackageUIntValue(KeyCopy);
    else if (Key == QLatin1String("FOOTERLINES"))
        R.FooterLines = PackageUIntValue(KeyCopy);
    else if (Key == QLatin1String("DELIMITED"))
        ReadFlag(KeyCopy, Key, R.Delimited);
    else if (Key == QLatin1String("DELIMITER"))
        R.Delimiter = PackageLineValue(Line);
    else if (Key == QLatin1String("QUOTE"))
        R.Quote = PackageLineValue(Line);
    else if (Key == QLatin1String("LINETERMINATOR"))
        R.LineTerminator = PackageLineValue(Line);
    else if (Key == QLatin1String("SOURCEFILE"))
        R.SourceFile = PackageLineValue(Line);
    else if (Key == QLatin1String("SOURCETABLE"))
        R.Table = PackageLineValue(Line);
    else if (Key == QLatin1String("SELECTSTATEMENT"))
        SelectLines.append(PackageLineValue(Line));
    else if (Key == QLatin1String("SOURCEISTABLE"))
        ReadFlag(KeyCopy, Key, R.IsTable);
    else if (Key == QLatin1String("FILTER"))
        FilterLines.append(PackageLineValue(Line));
    else if (Key == QLatin1String("FILEMASK"))
        R.FilesMask = PackageLineValue(Line);
    else if (Key == QLatin1String("FILEUSEMASK"))
        ReadFlag(KeyCopy, Key, R.UseFilesMask);
    else if (Key == QLatin1String("SEARCHINSUBDIRECTORIES"))
        ReadFlag(KeyCopy, Key, R.SearchInSubdirectories);
    else if (Key == QLatin1String("DISABLEBULKFETCH"))
        ReadFlag(KeyCopy, Key, R.DisableBulkFetch);
    else if (Key == QLatin1String("COUNTRECORDS"))
        ReadFlag(KeyCopy, Key, R.CountRecords);
    else if (Key == QLatin1String("WRITEREJECTED"))
        ReadFlag(KeyCopy, Key, WriteRejected);
    else if (Key == QLatin1String("ABORTONERROR"))
        ReadFlag(KeyCopy, Key, AbortOnError);
    else if (Key == QLatin1String("SOURCETABLES"))
        R.Tables = PackageLineValue(Line);
    else if (Key == QLatin1String("ODBCUSEMASK"))
        ReadFlag(KeyCopy, Key, R.UseTablesMask);
    else if (Key == QLatin1String("ODBCMASK"))
        R.TablesMask = PackageLineValue(Line);
    else if (Key == QLatin1String("READALLDATA"))
        ReadFlag(KeyCopy, Key, R.ReadAllData);
    else if (Key == QLatin1String("READALLTABLES"))
        ReadFlag(KeyCopy, Key, R.ReadAllTables);
    else if (Key == QLatin1String("READFILECONTENT"))
        ReadFlag(KeyCopy, Key, R.ReadFileContent);
    else if (Key == QLatin1String("NOOFTABLESTOREAD"))
        R.NoOfTablesToRead = PackageUIntValue(KeyCopy);
    else if (Key == QLatin1String("NOOFRECORDSTOREAD"))
        R.NoOfRecordsToRead = PackageUIntValue(KeyCopy);
    else if (Key == QLatin1String("XMLTABLETAG"))
        R.XMLTableTag = PackageLineValue(Line);
    else if (Key == QLatin1String("XMLRECORDTAG"))
        R.XMLRecordTag = PackageLineValue(Line);
    else if (Key == QLatin1String("XMLTRANSFORMATIONTYPE"))
        R.XMLTransformationType = PackageOrdinalValue<TXMLTransformationType>(KeyCopy);
    else if (Key == QLatin1String("XMLTRANSFORMATION"))
        R.XMLTransformation = UnescapeText(PackageLineValue(Line));
    else if (Key == QLatin1String("TIMEOUT"))
        R.TimeOut = PackageIntValue(KeyCopy);
    else if (Key == QLatin1String("HASROOTNODE"))
        ReadFlag(KeyCopy, Key, R.HasRootNode);
    else if (Key == QLatin1String("ROOTNODE"))
        R.RootNode = UnescapeText(PackageLineValue(Line));
    // The event log names its computer and log in the logon keys, so these two are always read.
    else if (Key == QLatin1String("DATABASE") &&
             (ParseConnection || R.ConnectionType == dsEventLog || R.ConnectionType == dsBrightPearl))
        R.DataBase = PackageLineValue(Line);
    else if (Key == QLatin1String("ODBCDSNNAME") && (ParseConnection || R.ConnectionType == dsEventLog))
        R.Server = PackageLineValue(Line);
    else if (!ParseConnection)
        return;
    else if (Key == QLatin1String("USERNAME"))
        R.UserName = PackageLineValue(Line);
    else if (Key == QLatin1String("PASSWORD"))
        R.Password = PackageLineValue(Line);
    else if (Key == QLatin1String("PORT"))
        R.Port = PackageIntValue(KeyCopy);
    else if (Key == QLatin1String("COMPRESS"))
        ReadFlag(KeyCopy, Key, R.Compress);
    else if (Key == QLatin1String("USEUNICODE"))
        ReadFlag(KeyCopy, Key, R.UseUnicode);
    else if (Key == QLatin1String("USESSL"))
        ReadTLS(KeyCopy, R.TLS);
    else if (Key == QLatin1String("SSLCACERT"))
        R.SSLCACert = PackageLineValue(Line);
    else if (Key == QLatin1String("SSLCERT"))
        R.SSLCert = PackageLineValue(Line);
    else if (Key == QLatin1String("SSLKEY"))
        R.SSLKey = PackageLineValue(Line);
    else if (Key == QLatin1String("CLIENT_ID"))
        R.Client_id = PackageLineValue(Line);
    else if (Key == QLatin1String("CLIENT_SECRET"))
        R.Client_Secret = PackageLineValue(Line);
    else if (Key == QLatin1String("SECURITY_TOKEN"))
        R.Security_Token = PackageLineValue(Line);
    else if (Key == QLatin1String("ENVIRONMENT"))
        R.Environment = PackageLineValue(Line);
    else if (Key == QLatin1String("EMAIL"))
        R.Email = PackageLineValue(Line);
    else if (Key == QLatin1String("BDEDRIVER"))
        R.BDEDriver = PackageLineValue(Line);
    else if (Key == QLatin1String("BDEPARAMETERS"))
        R.BDEParameters = PackageLineValue(Line);
}

void tZELImporter::DecodeTargetLine(const QString &KeyCopy, const QString &Line)
{
    TWriterConnection &W = FWConnection;
    const QString Key = PackageLineKey(KeyCopy);
    if (Key.isEmpty())
        return;

    if (Key == QLatin1String("DATATARGETTYPE"))
        ReadTargetTypeKeyword(KeyCopy, false, W.ConnectionType);
    else if (Key == QLatin1String("TARGETCONNECTIONID"))
        W.ConnectionID = PackageIntValue(KeyCopy);
    else if (Key == QLatin1String("TRANSFORMATIONTYPE"))
        ReadTransformationKeyword(KeyCopy, W.TransformationType);
    else if (Key == QLatin1String("REJECTEDDELIMITER")) {
        FRConnection.RDelimiter = PackageLineValue(Line);
        if (FRConnection.RDelimiter.isEmpty())
            FRConnection.RDelimiter = QStringLiteral("TAB");
    } else if (Key == QLatin1String("REJECTEDQUOTE"))
        FRConnection.RQuote = PackageLineValue(Line);
    else if (Key == QLatin1String("TARGETTABLE"))
        W.TargetTable = PackageLineValue(Line);
    else if (Key == QLatin1String("USEORACLEDIRECTPATH"))
        ReadFlag(KeyCopy, Key, W.USEDpl);
    else if (Key == QLatin1String("COMMITDATA"))
        ReadFlag(KeyCopy, Key, W.CommitData);
    else if (Key == QLatin1String("FIRETRIGGERS"))
        ReadFlag(KeyCopy, Key, W.FireTriggers);
    else if (Key == QLatin1String("KEEPIDENTITY"))
        ReadFlag(KeyCopy, Key, W.KeepIdentity);
    else if (Key == QLatin1String("KEEPNULLS"))
        ReadFlag(KeyCopy, Key, W.KeepNulls);
    else if (Key == QLatin1String("CHECKCONSTRAINTS"))
        ReadFlag(KeyCopy, Key, W.CheckConstraints);
    else if (Key == QLatin1String("BATCHSIZE"))
        W.BatchSize = PackageIntValue(KeyCopy);
    else if (Key == QLatin1String("SQL_SEPARATOR"))
        W.SQL_SEPARATOR = PackageLineValue(KeyCopy).trimmed();
    else if (Key == QLatin1String("USEUSERDEFINEDSQL"))
        ReadFlag(KeyCopy, Key, W.UseUserDefinedSQL);
    else if (Key == QLatin1String("SQLINSERT"))
        W.SqlInsert = UnescapeText(PackageLineValue(Line));
    else if (Key == QLatin1String("SQLUPDATE"))
        W.SqlUpdate = UnescapeText(PackageLineValue(Line));
    else if (Key == QLatin1String("SQLDELETE"))
        W.SqlDelete = UnescapeText(PackageLineValue(Line));
    else if (Key == QLatin1String("SQLCOUNT"))
        W.SqlCount = UnescapeText(PackageLineValue(Line));
    else if (KeyCopy == QLatin1String("TARGETOBJECTTYPE=TABLE"))
        W.TableType = ttTable;
    else if (KeyCopy == QLatin1String("TARGETOBJECTTYPE=PROCEDURE"))
        W.TableType = ttStoredProcedure;
    else if (!ParseConnection)
        return;
    else if (Key == QLatin1String("SERVER"))
        W.ServerName = PackageLineValue(Line);
    else if (Key == QLatin1String("DATABASE"))
        W.Database = W.TargetFile = PackageLineValue(Line);
    else if (Key == QLatin1String("USERNAME"))
        W.UserName = PackageLineValue(Line);
    else if (Key == QLatin1String("PASSWORD"))
        W.Password = PackageLineValue(Line);
    else if (Key == QLatin1String("PORT"))
        W.Port = PackageIntValue(KeyCopy);
    else if (Key == QLatin1String("COMPRESS"))
        ReadFlag(KeyCopy, Key, W.Compress);
    else if (Key == QLatin1String("USEUNICODE"))
        ReadFlag(KeyCopy, Key, W.UseUnicode);
    else if (Key == QLatin1String("USESSL"))
        ReadTLS(KeyCopy, W.TLS);
    else if (Key == QLatin1String("BDEDRIVER"))
        W.BDEDriver = PackageLineValue(Line);
    else if (Key == QLatin1String("BDEPARAMETERS"))
        W.BDEParameters = PackageLineValue(Line);
    else if (Key == QLatin1String("SSLCACERT"))
        W.SSLCACert = PackageLineValue(Line);
    else if (Key == QLatin1String("SSLCERT"))
        W.SSLCert = PackageLineValue(Line);
    else if (Key == QLatin1String("SSLKEY"))
        W.SSLKey = PackageLineValue(Line);
    else if (Key == QLatin1String("CLIENT_ID"))
        W.Client_id = PackageLineValue(Line);
    else if (Key == QLatin1String("CLIENT_SECRET"))
        W.Client_Secret = PackageLineValue(Line);
    else if (Key == QLatin1String("SECURITY_TOKEN"))
        W.Security_Token = PackageLineValue(Line);
    else if (Key == QLatin1String("ENVIRONMENT"))
        W.Environment = PackageLineValue(Line);
}

void tZELImporter::BuildTargetFields()
{
    FFieldWarnings.clear();
    FTargetFields = Importer->GetFieldsForTable(FWConnection.TargetTable);
    for (TZELFieldDef &TF : FTargetFields) {
        ReadFieldMapping(TF);
        TF.MappedToId = -1;
        TF.StrValue.clear();
        TF.AnsiStrValue.clear();
        TF.ErrorMessage.clear();
    }
    for (TZELFieldDef &TF : FTargetFields)
        for (qsizetype I = 0; I < qsizetype(FSourceFields.size()); ++I)
            if (TF.MappedTo.compare(FSourceFields[I].FieldName, Qt::CaseInsensitive) == 0)
                TF.MappedToId = qint32(I);
}

void tZELImporter::ReadFieldMapping(TZELFieldDef &TF)
{
    QString Warning;
    const qsizetype FieldLine = FindPackageFieldBlock(FScript, TF.FieldName, Warning);
    if (!Warning.isEmpty())
        FFieldWarnings.append(Warning);
    if (FieldLine < 0)
        return;
    TPackageFieldBlock Block;
    Block.Mapping = MappingTypeToStr(TF.MappingType);
    Block.MappedTo = TF.MappedTo;
    Block.Expression = TF.Expression;
    Block.Format = TF.Format;
    Block.Default = TF.Default;
    Block.IfNull = IfNullToStr(TF.IfNull);
    Block.IfError = OnErrorToStr(TF.IfError);
    Block.Key = TF.Key;
    ReadPackageFieldBlock(FScript, FieldLine, Block);
    TF.MappingType = StrToMappingType(Block.Mapping);
    TF.MappedTo = Block.MappedTo;
    TF.Expression = Block.Expression;
    TF.Format = Block.Format;
    TF.Default = Block.Default;
    TF.IfNull = StrToIfNull(Block.IfNull.toUpper());
    TF.IfError = StrToOnError(Block.IfError.toUpper());
    TF.Key = Block.Key;
}

} // namespace ferrolin
