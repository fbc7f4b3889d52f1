#include "foundation/ZelTypesConnections.h"

namespace ferrolin {

TReaderConnection WriterToReaderConnection(const TWriterConnection &Writer, TReaderConnection Reader)
{
    Reader.Description = Writer.Description;
    Reader.SourceFile = Writer.TargetFile;
    Reader.Directory = Writer.TargetDirectory;
    Reader.Table = Writer.TargetTable;
    Reader.Tables = Reader.Table;
    Reader.IsTable = true;
    Reader.Delimited = Writer.Delimited;
    Reader.Quote = Writer.Quote;
    Reader.Delimiter = Writer.Delimiter;
    Reader.Server = Writer.ServerName;
    Reader.DataBase = Writer.Database;
    Reader.UserName = Writer.UserName;
    Reader.Password = Writer.Password;
    Reader.FileEncoding = Writer.FileEncoding;
    Reader.ExcelVersion = Writer.ExcelVersion;
    Reader.AccessVersion = Writer.AccessVersion;
    Reader.ConnectionType = static_cast<TDataSourceType>(static_cast<int>(Writer.ConnectionType));
    Reader.Port = Writer.Port;
    Reader.ReadAllTables = true;
    Reader.ReadAllData = true;
    Reader.TLS = Writer.TLS;
    Reader.XMLTableTag = Writer.XMLTableTag;
    Reader.XMLRecordTag = Writer.XMLRecordTag;
    Reader.UseUnicode = Writer.UseUnicode;
    Reader.LoginRequired = Writer.LoginRequired;
    Reader.SQL_SEPARATOR = Writer.SQL_SEPARATOR;
    Reader.SqlBefore = Writer.SqlBefore;
    Reader.SqlAfter = Writer.SqlAfter;
    Reader.Compress = Writer.Compress;
    Reader.TextMode = Writer.TextMode;
    Reader.SSLCACert = Writer.SSLCACert;
    Reader.SSLCert = Writer.SSLCert;
    Reader.SSLKey = Writer.SSLKey;
    Reader.TimeOut = Writer.TimeOut;
    Reader.OraConnectAs = Writer.OraConnectAs;
    Reader.GoogleSpreadSheetNo = Writer.GoogleSpreadSheetNo;
    Reader.Client_id = Writer.Client_id;
    Reader.Client_Secret = Writer.Client_Secret;
    Reader.Security_Token = Writer.Security_Token;
    Reader.Email = Writer.Email;
    Reader.TableType = Writer.TableType;
    Reader.XMLIgnoreTags = true;
    Reader.BDEDriver = Writer.BDEDriver;
    Reader.BDEParameters = Writer.BDEParameters;
    Reader.Environment = Writer.Environment;
    Reader.BasicAuthentication = Writer.BasicAuthentication;
    Reader.ProxyPort = Writer.ProxyPort;
    Reader.ProxyServer = Writer.ProxyServer;
    Reader.ProxyUserName = Writer.ProxyUserName;
    Reader.ProxyPassword = Writer.ProxyPassword;
    Reader.ConnectionID = Writer.ConnectionID;
    Reader.SOAPInterface = Writer.SOAPInterface;
    Reader.SOAPUrl = Writer.SOAPUrl;
    Reader.LineTerminator = Writer.EOL;
    Reader.AnsiDriver = Writer.AnsiDriver;
    Reader.HasRootNode = Writer.HasRootNode;
    Reader.RootNode = Writer.RootNode;
    return Reader;
}

} // namespace ferrolin
