#pragma once

// The web-service sources whose client pushes every row it reads into a handler (Salesforce,
// OData): the client kept across reads, the handler, and the read of a whole table.

#include "reader/SourceRead.h"

namespace ferrolin {

// The family object of a pushing client of type T.
template<class T>
struct TPushingClient : TSourceClient
{
    T API;
};

// The reader's client of type T, kept across reads, logged on as configured.
template<class T>
T &LoggedOnClient(TSourceRead &Source)
{
    T &api = Source.Client<TPushingClient<T>>().API;
    const TReaderConnection &connection = Source.Connection();
    api.Username = connection.Logon.UserName;
    api.Password = connection.Logon.Password;
    return api;
}

// The row handler. RunningNo is the client's number of the row (1 for the first of the read),
// Total its count of rows (0 when not known yet). At the first row it defines the columns from the
// row when the source is a query, and sets the progress maximum to the rows that will be
// delivered; rows numbered below HeaderLines are skipped. Stop is set when the read is to end.
void DeliverPushedRow(TSourceRead &Source, const TTrValues &Values, qint32 RunningNo, qint64 Total,
                      bool &Stop);

// Starts a read through Api: the counters reset, and each row Api pushes goes to DeliverPushedRow
// with the count Total() knows at that row.
template<class T, class TTotal>
void StartPushedRead(TSourceRead &Source, T &Api, TTotal Total)
{
    Source.ResetCounters();
    Api.onSetData = [&Source, &Api, Total](const TTrValues &Row, bool &Stop) {
        DeliverPushedRow(Source, Row, Api.CurRecNo(), Total(), Stop);
    };
}

// Defines the columns of a table from the fields the service describes it with: their names
// upper-cased, their types and lengths the service's.
void DefinePushedColumns(TSourceRead &Source, const TZELFieldDefs &Fields);

// Reads Table through Api, its columns defined first.
template<class T>
void ReadPushedTable(TSourceRead &Source, T &Api, const QString &Table)
{
    DefinePushedColumns(Source, Api.GetFieldsForTable(Table));
    Api.GetTableRecords(Table);
}

} // namespace ferrolin
