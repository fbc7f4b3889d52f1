#include "editor/ImpEdScriptReader.h"

#include "editor/ImpEdModel.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionText.h"

namespace ferrolin {

namespace {

// One key line being matched against the keys of a section.
class TKeyLine
{
public:
    TKeyLine(const QString &KeyCopy, const QString &Line)
        : FKeyCopy(KeyCopy)
        , FKey(PackageLineKey(KeyCopy))
        , FValue(PackageLineValue(Line))
    {}

    bool is(const char *Key) const { return FKey == QLatin1String(Key); }
    const QString &keyCopy() const { return FKeyCopy; }
    const QString &value() const { return FValue; }

    bool text(const char *Key, QString &Field) const
    {
        if (!is(Key))
            return false;
        Field = FValue;
        return true;
    }
    bool escaped(const char *Key, QString &Field) const
    {
        if (!is(Key))
            return false;
        Field = UnescapeText(FValue);
        return true;
    }
    bool flag(const char *Key, bool &Field, bool Exact = false) const
    {
        if (!is(Key))
            return false;
        ReadPackageFlag(FKeyCopy, Exact, Field);
        return true;
    }
    bool exactFlag(const char *Key, bool &Field) const { return flag(Key, Field, true); }
    bool tls(const char *Key, qint32 &Field) const
    {
        if (!is(Key))
            return false;
        bool On = false;
        if (ReadPackageFlag(FKeyCopy, true, On))
            Field = On ? 1 : 0;
        return true;
    }
    bool number(const char *Key, qint32 &Field) const
    {
        if (!is(Key))
            return false;
        Field = PackageIntValue(FKeyCopy);
        return true;
    }
    bool number(const char *Key, quint32 &Field) const
    {
        if (!is(Key))
            return false;
        Field = PackageUIntValue(FKeyCopy);
        return true;
    }
    template<typename E>
    bool ordinal(const char *Key, E &Field) const
    {
        if (!is(Key))
            return false;
        Field = PackageOrdinalValue<E>(FKeyCopy);
        return true;
    }

private:
    QString FKeyCopy;
    QString FKey;
    QString FValue;
};

// The logon keys of each section: read only when asked for, and never taken for another key.
constexpr const char *SourceLogonKeys[] = {
    "ODBCDSNNAME",    "DATABASE",    "USERNAME",  "PASSWORD",  "PORT",         "QUEUENAME", "COMPRESS",
    "USEUNICODE",     "USESSL",      "SSLCACERT", "SSLCERT",   "SSLKEY",       "CLIENT_ID", "CLIENT_SECRET",
    "SECURITY_TOKEN", "ENVIRONMENT", "EMAIL",     "BDEDRIVER", "BDEPARAMETERS"};
constexpr const char *TargetLogonKeys[] = {
    "SERVER",     "DATABASE", "USERNAME",  "PASSWORD",      "PORT",           "COMPRESS",
    "USEUNICODE", "TEXTMODE", "USESSL",    "BDEDRIVER",     "BDEPARAMETERS",  "SSLCACERT",
    "SSLCERT",    "SSLKEY",   "CLIENT_ID", "CLIENT_SECRET", "SECURITY_TOKEN", "ENVIRONMENT"};

template<size_t N>
bool IsOneOf(const TKeyLine &L, const char *const (&Keys)[N])
{
    for (const char *Key : Keys)
        if (L.is(Key))
            return true;
    return false;
}

class TScriptReader
{
public:
    explicit TScriptReader(TImpEdModel &Editor)
        : E(Editor)
        , R(Editor.FRConnection)
        , W(Editor.FWConnection)
    {}

    void Run(const QStringList &AScript);

private:
    void Reset();
    void ReadKeyLine(const QString &Section, const QString &KeyCopy, const QString &Line);
    void ReadSource(const TKeyLine &L);
    void ReadSourceLogon(const TKeyLine &L);
    void ReadTarget(const TKeyLine &L);
    void ReadTargetLogon(const TKeyLine &L);
    void ReadSourceField(const QString &Line);
    void ReadTargetFields();
    void LoadSource();

    TImpEdModel &E;
    TReaderConnection &R;
    TWriterConnection &W;
    QStringList FSelectLines;
    QStringList FFilterLines;
};

void TScriptReader::Reset()
{
    // Reading replaces the package: nothing of the previous package's fields, columns or mapping
    // rows survives into the new one.
    E.FSourceFields.clear();
    E.FieldDefs.clear();
    E.FieldsList.clear();
    E.FieldsListOpen = false;
    E.CurrentRow = -1;
    E.ColWidths.resize(1);
    E.FAbortOnError = false;
    E.FWriteRejected = true;
    E.SqlBefore.clear();
    E.SqlAfter.clear();

    W.CommitData = false;
    W.USEDpl = false;
    W.FireTriggers = false;
    W.KeepIdentity = false;
    W.KeepNulls = false;
    W.CheckConstraints = false;
    W.BatchSize = 0;
    W.SQL_SEPARATOR.clear();
    W.TargetTable.clear();
    if (E.FParseConnection)
        W.ConnectionType = dtNone;

    R.Table.clear();
    R.SourceFile.clear();
    R.ReadAllData = true;
    R.ReadAllTables = true;
    R.CrossTable = false;
    R.UseQueryAll = false;
    if (E.FParseConnection)
        R.ConnectionType = dsNone;
}

void TScriptReader::ReadKeyLine(const QString &Section, const QString &KeyCopy, const QString &Line)
{
    const TKeyLine L(KeyCopy, Line);
    if (L.text("DESCRIPTION", W.Description))
        return;
    if (Section == QLatin1String("DATASOURCE"))
        ReadSource(L);
    else if (Section == QLatin1String("DATATARGET"))
        ReadTarget(L);
    else if (Section == QLatin1String("SOURCEFIELDS"))
        ReadSourceField(Line);
}

void TScriptReader::ReadSourceLogon(const TKeyLine &L)
{
    L.text("ODBCDSNNAME", R.Server) || L.text("DATABASE", R.DataBase) || L.text("USERNAME", R.UserName) ||
        L.text("PASSWORD", R.Password) || L.number("PORT", R.Port) || L.text("QUEUENAME", R.QueueName) ||
        L.exactFlag("COMPRESS", R.Compress) || L.exactFlag("USEUNICODE", R.UseUnicode) ||
        L.tls("USESSL", R.TLS) || L.text("SSLCACERT", R.SSLCACert) || L.text("SSLCERT", R.SSLCert) ||
        L.text("SSLKEY", R.SSLKey) || L.text("CLIENT_ID", R.Client_id) ||
        L.text("CLIENT_SECRET", R.Client_Secret) || L.text("SECURITY_TOKEN", R.Security_Token) ||
        L.text("ENVIRONMENT", R.Environment) || L.text("EMAIL", R.Email) ||
        L.text("BDEDRIVER", R.BDEDriver) || L.text("BDEPARAMETERS", R.BDEParameters);
}

void TScriptReader::ReadSource(const TKeyLine &L)
{
    if (L.is("DATASOURCETYPE")) {
        ReadSourceTypeKeyword(L.keyCopy(), true, R.ConnectionType);
        return;
    }
    if (R.ConnectionType == dsBrightPearl && L.text("DATABASE", R.DataBase))
        return;
    if (IsOneOf(L, SourceLogonKeys)) {
        if (E.FParseConnection || R.ConnectionType == dsEventLog)
            ReadSourceLogon(L);
        return;
    }
    if (L.is("SELECTSTATEMENT")) {
        FSelectLines.append(L.value());
        return;
    }
    if (L.is("FILTER")) {
        FFilterLines.append(L.value());
        return;
    }
    if (L.is("DELIMITER") || L.is("QUOTE")) {
        (L.is("DELIMITER") ? R.Delimiter : R.Quote) = L.value().trimmed();
        return;
    }
    L.number("SOURCECONNECTIONID", R.ConnectionID) || L.number("TIMEOUT", R.TimeOut) ||
        L.text("SEARCHSTRING", R.SearchString) || L.flag("SOURCEISTABLE", R.IsTable) ||
        L.text("SOURCETABLE", R.Table) || L.text("SOURCETABLES", R.Tables) ||
        L.flag("ODBCUSEMASK", R.UseTablesMask) || L.text("ODBCMASK", R.TablesMask) ||
        L.flag("SHOWSYSTEMTABLES", R.ShowSystemTables) || L.flag("DISABLEBULKFETCH", R.DisableBulkFetch) ||
        L.flag("COUNTRECORDS", R.CountRecords) || L.ordinal("EXCELVERSION", R.ExcelVersion) ||
        L.ordinal("ACCESSVERSION", R.AccessVersion) || L.flag("READFILECONTENT", R.ReadFileContent) ||
        L.flag("HASROOTNODE", R.HasRootNode) || L.escaped("ROOTNODE", R.RootNode) ||
        L.exactFlag("DELIMITED", R.Delimited) || L.exactFlag("CROSSTABLE", R.CrossTable) ||
        L.exactFlag("USEQUERYALL", R.UseQueryAll) || L.number("FIRSTFIELD", R.FirstField) ||
        L.number("BLOCKS", R.Blocks) || L.number("BLOCKLENGTH", R.BlockLength) ||
        L.ordinal("FILEENCODING", R.FileEncoding) || L.number("HEADERLINES", R.HeaderLines) ||
        L.number("FOOTERLINES", R.FooterLines) || L.text("SOURCEFILE", R.SourceFile) ||
        L.text("DIRECTORY", R.Directory) || L.flag("FILEUSEMASK", R.UseFilesMask) ||
        L.flag("SEARCHINSUBDIRECTORIES", R.SearchInSubdirectories) ||
        L.flag("ABORTONERROR", E.FAbortOnError) || L.flag("WRITEREJECTED", E.FWriteRejected) ||
        L.text("FILEMASK", R.FilesMask) || L.text("LINETERMINATOR", R.LineTerminator) ||
        L.flag("READALLDATA", R.ReadAllData) || L.flag("READALLTABLES", R.ReadAllTables) ||
        L.number("NOOFTABLESTOREAD", R.NoOfTablesToRead) ||
        L.number("NOOFRECORDSTOREAD", R.NoOfRecordsToRead) || L.text("XMLTABLETAG", R.XMLTableTag) ||
        L.text("XMLRECORDTAG", R.XMLRecordTag) ||
        L.ordinal("XMLTRANSFORMATIONTYPE", R.XMLTransformationType) ||
        L.escaped("XMLTRANSFORMATION", R.XMLTransformation) || L.flag("XMLIGNORETAGS", R.XMLIgnoreTags) ||
        L.number("ADSOURCE", R.ADSource) || L.flag("ADUSEMASK", R.ADUseMask) || L.text("ADMASK", R.ADMask);
}

void TScriptReader::ReadTargetLogon(const TKeyLine &L)
{
    if (L.text("DATABASE", W.Database)) {
        W.TargetFile = W.Database;
        return;
    }
    L.text("SERVER", W.ServerName) || L.text("USERNAME", W.UserName) || L.text("PASSWORD", W.Password) ||
        L.number("PORT", W.Port) || L.exactFlag("COMPRESS", W.Compress) ||
        L.exactFlag("USEUNICODE", W.UseUnicode) || L.exactFlag("TEXTMODE", W.TextMode) ||
        L.tls("USESSL", W.TLS) || L.text("BDEDRIVER", W.BDEDriver) ||
        L.text("BDEPARAMETERS", W.BDEParameters) || L.text("SSLCACERT", W.SSLCACert) ||
        L.text("SSLCERT", W.SSLCert) || L.text("SSLKEY", W.SSLKey) || L.text("CLIENT_ID", W.Client_id) ||
        L.text("CLIENT_SECRET", W.Client_Secret) || L.text("SECURITY_TOKEN", W.Security_Token) ||
        L.text("ENVIRONMENT", W.Environment);
}

void TScriptReader::ReadTarget(const TKeyLine &L)
{
    if (L.is("DATATARGETTYPE")) {
        ReadTargetTypeKeyword(L.keyCopy(), true, W.ConnectionType);
        return;
    }
    if (IsOneOf(L, TargetLogonKeys)) {
        if (E.FParseConnection)
            ReadTargetLogon(L);
        return;
    }
    if (L.is("TRANSFORMATIONTYPE")) {
        ReadTransformationKeyword(L.keyCopy(), W.TransformationType);
        return;
    }
    if (L.text("REJECTEDDELIMITER", E.FRejectedDelimeter)) {
        if (E.FRejectedDelimeter.isEmpty())
            E.FRejectedDelimeter = QStringLiteral("TAB");
        return;
    }
    if (L.is("SQL_SEPARATOR")) {
        W.SQL_SEPARATOR = PackageLineValue(L.keyCopy());
        return;
    }
    if (L.is("TARGETOBJECTTYPE")) {
        if (L.keyCopy() == QLatin1String("TARGETOBJECTTYPE=TABLE"))
            W.TableType = ttTable;
        else if (L.keyCopy() == QLatin1String("TARGETOBJECTTYPE=PROCEDURE"))
            W.TableType = ttStoredProcedure;
        return;
    }
    L.number("TARGETCONNECTIONID", W.ConnectionID) || L.text("TARGETTABLE", W.TargetTable) ||
        L.text("REJECTEDQUOTE", E.FRejectedQualifier) || L.exactFlag("USEORACLEDIRECTPATH", W.USEDpl) ||
        L.exactFlag("COMMITDATA", W.CommitData) || L.exactFlag("FIRETRIGGERS", W.FireTriggers) ||
        L.exactFlag("KEEPIDENTITY", W.KeepIdentity) || L.exactFlag("KEEPNULLS", W.KeepNulls) ||
        L.exactFlag("CHECKCONSTRAINTS", W.CheckConstraints) || L.number("BATCHSIZE", W.BatchSize) ||
        L.exactFlag("USEUSERDEFINEDSQL", W.UseUserDefinedSQL) || L.escaped("SQLINSERT", W.SqlInsert) ||
        L.escaped("SQLUPDATE", W.SqlUpdate) || L.escaped("SQLDELETE", W.SqlDelete) ||
        L.escaped("SQLCOUNT", W.SqlCount);
}

void TScriptReader::ReadSourceField(const QString &Line)
{
    TFieldMap Field;
    qint32 StartPos = 0;
    qint32 EndPos = 0;
    ReadPackageSourceFieldLine(Line, Field.FieldName, StartPos, EndPos);
    E.FSourceFields.push_back(Field);
    E.ColWidths.resize(E.FSourceFields.size() + 1, TImpEdModel::DefaultColWidth);
    E.ColWidths.back() = 7 * (EndPos - StartPos + 1) + 6;
}

void TScriptReader::ReadTargetFields()
{
    if (W.TargetTable.isEmpty()) {
        if (W.ConnectionType != dtNone && E.OnTargetProperties)
            E.OnTargetProperties();
        return;
    }
    E.SetWConnection(W);
    if (W.ConnectionType == dtNone)
        return;
    try {
        E.UpdateFieldsList();
    } catch (const EZelError &Error) {
        E.ShowError(QStringLiteral("Failed to get list of fields:\r\n") + Error.message());
    } catch (const std::exception &Error) {
        E.ShowError(QStringLiteral("Failed to get list of fields:\r\n") + QString::fromUtf8(Error.what()));
    }
}

void TScriptReader::LoadSource()
{
    try {
        E.LoadBuf();
    } catch (const EZelError &Error) {
        E.ShowError(Error.message());
    } catch (const std::exception &Error) {
        E.ShowError(QString::fromUtf8(Error.what()));
    }
}

void TScriptReader::Run(const QStringList &AScript)
{
    Reset();
    RunPackageLinePass(
        AScript,
        [this](const QString &Section, const QString &KeyCopy, const QString &Line) {
            ReadKeyLine(Section, KeyCopy, Line);
        },
        E.SqlBefore, E.SqlAfter);

    R.SelectStatement = JoinPackageSelectStatement(FSelectLines);
    if (!FFilterLines.isEmpty())
        E.FFilter = JoinPackageFilter(FFilterLines);
    if (R.LineTerminator.isEmpty())
        R.LineTerminator = QStringLiteral("{CR}+{LF}");
    if (R.ConnectionType == dsInterbase || R.ConnectionType == dsSqLite || R.ConnectionType == dsSqlServerCE)
        R.SourceFile = R.DataBase;

    ReadTargetFields();
    E.RefreshSourceFieldNames();
    E.SetRConnection(E.GetRConnection());
    LoadSource();
    E.CurrentRow = E.FieldsList.empty() ? -1 : 0;
}

} // namespace

void ParseScript(TImpEdModel &Editor, const QStringList &AScript)
{
    // The script may be the editor's own text view, which the steps after the line pass read again.
    const QStringList Lines = AScript;
    TScriptReader(Editor).Run(Lines);
}

} // namespace ferrolin
