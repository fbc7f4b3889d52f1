#pragma once

// The protocol trace of a mail session: every line sent to and received from the server, in a
// private temporary file (mode 0600) that the caller copies into the run log and deletes. Secrets
// never reach the file: the password, its Base64 forms in SASL exchanges, and the arguments of the
// commands that carry credentials are written as asterisks.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace ferrolin {

class TProtocolTrace
{
public:
    TProtocolTrace() = default;
    // Deletes a trace still there.
    ~TProtocolTrace();
    TProtocolTrace(const TProtocolTrace &) = delete;
    TProtocolTrace &operator=(const TProtocolTrace &) = delete;

    // Starts a new trace file in the temporary folder, its name made of the program's name, Suffix
    // (such as "_pop") and a unique part; closes a trace still open. False with Error when no file
    // can be made.
    bool Open(const QString &Suffix, QString &Error);
    // Closes the file; the file stays until Remove.
    void Close();
    // Deletes the file (closing it first).
    void Remove();
    bool IsOpen() const { return FFile.isOpen(); }
    // The file's path; empty before Open.
    const QString &FileName() const { return FFileName; }

    // The logon that must not appear in the trace.
    void SetCredentials(const QString &UserName, const QString &Password);

    // Data the client sent or received; split into lines, each written with its direction.
    void Sent(const QByteArray &Data);
    void Received(const QByteArray &Data);
    // A line of the client's own (connected, closed, TLS started).
    void Note(const QString &Text);

    // The line as it goes into the trace: secrets replaced by asterisks. Sent says whether the
    // client sent it.
    QByteArray Redact(const QByteArray &Line, bool Sent);

private:
    void WriteLines(const char *Direction, const QByteArray &Data, bool Sent);

    QFile FFile;
    QString FFileName;
    QByteArray FPassword;
    // The password and its Base64 forms as SASL mechanisms send them.
    QList<QByteArray> FSecrets;
    // A SASL exchange runs: the client's answers to "+" continuations are credentials.
    bool FInAuthentication = false;
    bool FContinuationSeen = false;
};

} // namespace ferrolin
