// The routines of the source kinds and client families that this build does not contain. Each one
// fails with an error that names what is missing, so a run of such a source never ends quietly
// without rows. A source file that brings a kind in replaces its routine here.

#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"

namespace ferrolin {

namespace {

// The noreturn mark lets the estimate routines below, which return int, end with this call and
// have no return statement.
[[noreturn]] void NotAvailable(const QString &What)
{
    throw EZelError(What + QStringLiteral(" is not available in this build"));
}

// The display name of the configured kind, as the connection-type log line gives it.
QString KindName(const TReaderConnection &Connection)
{
    // The text up to and including the first colon and space is a label, and only what follows it
    // is kept for the error message.
    QString Name = DataSourceTypeToStr(Connection);
    return Name.mid(Name.indexOf(QLatin1String(": ")) + 2);
}

// A family setter of a family not built in: there is nothing to release, and nothing to create.
void SetUnavailableFamily(bool &Flag, bool Value, const char *Family)
{
    // Flag is a reference to the family's member but is never written: an equal value returns and
    // a different one throws. Clearing a flag that is already false therefore passes, which lets
    // clean-up code call these setters freely.
    if (Value == Flag)
        return;
    NotAvailable(QLatin1String(Family));
}

} // namespace

// The message takes its name from the configuration at run time, unlike the routines with a fixed
// name. The error passes through the handler in ReadData, which closes the rejected file and
// throws it on.
void TDataReader::ReadODBC()
{
    NotAvailable(QStringLiteral("The source kind ") + KindName(FConnection));
}

void TDataReader::ReadADO()
{
    NotAvailable(QStringLiteral("The OLE DB source"));
}
void TDataReader::ReadOracle()
{
    NotAvailable(QStringLiteral("The Oracle source"));
}
void TDataReader::ReadUniDAC()
{
    NotAvailable(QStringLiteral("The source kind ") + KindName(FConnection));
}

// Failure is reported by false and a text instead of an exception. Where such a routine serves as
// the Connect of a source kind, ReadSource logs the text after "Could not connect: " and the read
// returns false.
bool TDataReader::OpenOracleSession(QString &Error)
{
    Error = QStringLiteral("The Oracle source is not available in this build");
    return false;
}

bool TDataReader::OpenUniConnection(QString &Error)
{
    Error = QStringLiteral("The source kind ") + KindName(FConnection) +
            QStringLiteral(" is not available in this build");
    return false;
}

// Error is set before the return, because a caller that sees false has no other source for the
// reason.
bool TDataReader::OpenAdoConnection(QString &Error)
{
    Error = QStringLiteral("The OLE DB source is not available in this build");
    return false;
}

void TDataReader::GetTablesList(QStringList &)
{
    NotAvailable(QStringLiteral("The table list of the source kind ") + KindName(FConnection));
}

// Has to stay free of exceptions, unlike its neighbours. ReadData calls it at the end of a
// successful read, and CheckSourceReachable calls it from a scope guard, where an exception
// leaving the destructor would terminate the program.
void TDataReader::CloseConnections()
{
    // No database family is built in, so no connection can be open.
}

void TDataReader::ReadExcel()
{
    NotAvailable(QStringLiteral("The Excel source"));
}
void TDataReader::ReadGoogleSpreadsheet()
{
    NotAvailable(QStringLiteral("The Google spreadsheet source"));
}
void TDataReader::ReadSlemma()
{
    NotAvailable(QStringLiteral("The Slemma source"));
}
void TDataReader::ReadHL7()
{
    NotAvailable(QStringLiteral("The HL7 listener source"));
}
void TDataReader::ReadHTTP()
{
    NotAvailable(QStringLiteral("The HTTP listener source"));
}
void TDataReader::ReadJDBC()
{
    NotAvailable(QStringLiteral("The JDBC source"));
}
void TDataReader::ReadMSMQ()
{
    NotAvailable(QStringLiteral("The MSMQ source"));
}
void TDataReader::ReadSalesForce()
{
    NotAvailable(QStringLiteral("The Salesforce source"));
}
void TDataReader::ReadBrightPearl()
{
    NotAvailable(QStringLiteral("The BrightPearl source"));
}
void TDataReader::ReadClarion()
{
    NotAvailable(QStringLiteral("The Clarion source"));
}
void TDataReader::ReadFTP()
{
    NotAvailable(QStringLiteral("The FTP source"));
}
void TDataReader::ReadActiveDirectory()
{
    NotAvailable(QStringLiteral("The Active Directory source"));
}
void TDataReader::ReadXML()
{
    NotAvailable(QStringLiteral("The XML source"));
}
void TDataReader::ReadOData()
{
    NotAvailable(QStringLiteral("The OData source"));
}
void TDataReader::ReadQVX()
{
    NotAvailable(QStringLiteral("The QVX source"));
}
void TDataReader::ReadQVD()
{
    NotAvailable(QStringLiteral("The QVD source"));
}
void TDataReader::ReadRSS()
{
    NotAvailable(QStringLiteral("The RSS source"));
}
void TDataReader::ReadEventLog()
{
    NotAvailable(QStringLiteral("The event log source"));
}
void TDataReader::ReadJSON()
{
    NotAvailable(QStringLiteral("The JSON source"));
}
void TDataReader::SetFileSystemFieldDefs()
{
    NotAvailable(QStringLiteral("The file system source"));
}
// The parameter has no name because it is not used, which avoids a compiler warning.
void TDataReader::ReadFileSystemEntry(const QString &)
{
    NotAvailable(QStringLiteral("The file system source"));
}
// Throws, unlike the Open routines above, which return false. Reached through a kind's Connect,
// the error is logged as a failed connection by CheckSourceReachable, but in a read it leaves
// ReadData as an exception.
void TDataReader::ConnectPOP3()
{
    NotAvailable(QStringLiteral("The POP3 source"));
}
void TDataReader::ConnectIMAP()
{
    NotAvailable(QStringLiteral("The IMAP source"));
}
void TDataReader::ReadMessages()
{
    NotAvailable(QStringLiteral("The mail sources"));
}

// EstimateNumberOfDelimiters does not catch this error, so a caller asking for the column count
// gets the exception and not the default count. EstimateTextColumns differs: it returns 0 for a
// file it cannot open.
int TDataReader::EstimateXMLColumns()
{
    NotAvailable(QStringLiteral("The XML source"));
}
int TDataReader::EstimateGoogleColumns()
{
    NotAvailable(QStringLiteral("The Google spreadsheet source"));
}
int TDataReader::EstimateSlemmaColumns()
{
    NotAvailable(QStringLiteral("The Slemma source"));
}
int TDataReader::EstimateExcelColumns()
{
    NotAvailable(QStringLiteral("The Excel source"));
}
int TDataReader::EstimateQVXColumns()
{
    NotAvailable(QStringLiteral("The QVX source"));
}
int TDataReader::EstimateQVDColumns()
{
    NotAvailable(QStringLiteral("The QVD source"));
}

// With FAdoPrepared false, passing false does nothing, and passing true throws "The OLE DB family
// is not available in this build" and leaves the flag false. The setters below work the same way
// on their own flags.
void TDataReader::SetAdoPrepared(bool Value)
{
    SetUnavailableFamily(FAdoPrepared, Value, "The OLE DB family");
}
void TDataReader::SetXMLPrepared(bool Value)
{
    SetUnavailableFamily(FXMLPrepared, Value, "The XML family");
}
void TDataReader::SetOraclePrepared(bool Value)
{
    SetUnavailableFamily(FOraclePrepared, Value, "The Oracle family");
}
void TDataReader::SetHL7Prepared(bool Value)
{
    SetUnavailableFamily(FHL7Prepared, Value, "The HL7 family");
}
void TDataReader::SetUniPrepared(bool Value)
{
    SetUnavailableFamily(FUniPrepared, Value, "The database-access family");
}
void TDataReader::SetHTTPPrepared(bool Value)
{
    SetUnavailableFamily(FHTTPPrepared, Value, "The HTTP family");
}
void TDataReader::SetBPAPIPrepared(bool Value)
{
    SetUnavailableFamily(FBPAPIPrepared, Value, "The BrightPearl family");
}
void TDataReader::SetQVDPrepared(bool Value)
{
    SetUnavailableFamily(FQVDPrepared, Value, "The QVD family");
}
void TDataReader::SetQVXPrepared(bool Value)
{
    SetUnavailableFamily(FQVXPrepared, Value, "The QVX family");
}
void TDataReader::SetSFAPIPrepared(bool Value)
{
    SetUnavailableFamily(FSFAPIPrepared, Value, "The Salesforce family");
}
void TDataReader::SetEMAILPrepared(bool Value)
{
    SetUnavailableFamily(FEMAILPrepared, Value, "The mail family");
}
void TDataReader::SetClarionPrepared(bool Value)
{
    SetUnavailableFamily(FClarionPrepared, Value, "The Clarion family");
}
void TDataReader::SetActiveDirectoryPrepared(bool Value)
{
    SetUnavailableFamily(FActiveDirectoryPrepared, Value, "The Active Directory family");
}
// A setter that replaces one of these has to store the new value itself, since the shared helper
// never changes the flag.
void TDataReader::SetFTPPrepared(bool Value)
{
    SetUnavailableFamily(FFTPPrepared, Value, "The FTP family");
}

} // namespace ferrolin
