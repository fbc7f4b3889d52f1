#pragma once

// The client object of a source family: what the source kinds of one family share and keep across
// reads (a database connection and its query, a mail client, an XML document pair, a file codec,
// a web-service client). The reader owns one object per family, created by the first routine that
// asks for it (TDataReader::Client), kept while the reader lives, and freed by the reader's
// destructor; CloseConnections calls Close on every object it holds.

namespace ferrolin {

class TSourceClient
{
public:
    virtual ~TSourceClient() = default;

    // Ends what the client holds open to its source (a database connection logs off), keeping the
    // object for the next read. Runs at the end of every ReadData unless the reader keeps its
    // connections open, and before the object is freed. Must not raise.
    virtual void Close() {}
};

} // namespace ferrolin
