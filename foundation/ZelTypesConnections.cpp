/*
 * Presents a writer's target as a source to read, by overlaying the writer's settings on a reader
 * configuration passed by value, so the caller's own record stays unchanged.
 */
#include "foundation/ZelTypesConnections.h"

namespace ferrolin {

TReaderConnection WriterToReaderConnection(const TWriterConnection &Writer, TReaderConnection Reader)
{
    Reader.Description = Writer.Description;
    Reader.ConnectionID = Writer.ConnectionID;
    // Relies on both enumerations having the same ordinals: dtOracle and dsOracle are both 7.
    Reader.ConnectionType = static_cast<TDataSourceType>(static_cast<int>(Writer.ConnectionType));
    Reader.Logon = Writer.Logon;
    Reader.Tls = Writer.Tls;
    Reader.Proxy = Writer.Proxy;
    Reader.Service = Writer.Service;
    Reader.Driver = Writer.Driver;
    Reader.TextLayout = Writer.TextLayout;
    Reader.Sql = Writer.Sql;
    Reader.Xml = Writer.Xml;
    // Must follow the copy of Xml, which would otherwise overwrite it with the writer's setting.
    Reader.Xml.IgnoreTags = true;
    Reader.SourceFile = Writer.TargetFile;
    Reader.Directory = Writer.TargetDirectory;
    Reader.Table = Writer.TargetTable;
    Reader.Tables = Reader.Table;
    Reader.IsTable = true;
    Reader.LineTerminator = Writer.EOL;
    Reader.ExcelVersion = Writer.ExcelVersion;
    Reader.AccessVersion = Writer.AccessVersion;
    Reader.ReadAllTables = true;
    Reader.ReadAllData = true;
    Reader.GoogleSpreadSheetNo = Writer.GoogleSpreadSheetNo;
    Reader.Email = Writer.Email;
    Reader.TableType = Writer.TableType;
    return Reader;
}

} // namespace ferrolin
