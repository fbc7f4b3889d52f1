#pragma once

// The target writer for databases reached through an OLE DB provider (dtOleDb), over our ADO
// stand-in: the ODBC provider's connection strings are served through ODBC, other providers are
// refused. Statements use named parameters (":F" and the field number); every value is validated,
// then bound by the field's value class. There is no transaction: every statement takes effect as
// it runs, so CommitData and BatchSize play no part here.

#include "platform/ado/AdoCommand.h"
#include "writers/WriterBase.h"

#include <array>
#include <vector>

namespace ferrolin {

class TOleDBImporterDM : public TWriterBase
{
public:
    TOleDBImporterDM();

    bool AssignFieldValue(TZELFieldDef &F) override;
    void GetPKForTable(const QString &TableName, QStringList &PK) override;
    TZELFieldDefs GetFieldsForTable(const QString &TableName) override;
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    bool CheckUpdateKey() override;
    bool UpdateData() override;
    bool DeleteData() override;
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;
    bool StartSqlScript(QString &Error) override;
    bool ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage) override;
    bool EndSqlScript(QString &Error) override;

private:
    void RunScriptChunk(const QStringList &Lines) override;
    // How a field's value is bound, chosen by SetFieldsList.
    enum class TAssignment
    {
        Blob,
        WideString,
        String,
        DateTime,
        Float,
        Integer
    };

    void Reconnect();
    bool Execute(TAdoCommand &Command, const QString &Name);
    // A failed statement: the provider's message, the statement, then every parameter.
    bool Report(const TAdoCommand &Command, const QString &Name, const QString &Error);
    static TAssignment AssignmentOf(const TZELFieldDef &F);
    void SetParameterTypes(const TZELFieldDef &F);

    TAdoConnection adc;
    TAdoCommand adsInsert;
    TAdoCommand adsUpdate;
    TAdoCommand adsDelete;
    TAdoCommand adsGetCountUpdateKey;
    TAdoCommand adsSP;
    // Why the load cannot start (the connection or a statement failed in SetFieldsList).
    QString FStartError;
    // Per field (by ArrayID): its assignment and its parameter in the insert (or procedure call),
    // count, delete and update statement, null where it has none.
    std::vector<TAssignment> FAssignments;
    std::vector<std::array<TAdoParameter *, 4>> FParameters;
};

} // namespace ferrolin
