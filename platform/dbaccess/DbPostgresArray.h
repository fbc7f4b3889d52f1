#pragma once

// The batch's values of one parameter as one PostgreSQL array, for the statements that run a batch
// of keyed rows as a whole: in the array's binary form where every value is already of the
// element type's own kind (the server then reads no text for it), else in its text form.

#include "platform/dbaccess/DbBatch.h"

namespace ferrolin {

// The numbers of PostgreSQL's built-in types (pg_type.oid) whose binary form the arrays use.
namespace PgType {
constexpr quint32 Bytea = 17;
constexpr quint32 Int8 = 20;
constexpr quint32 Int2 = 21;
constexpr quint32 Int4 = 23;
constexpr quint32 Text = 25;
constexpr quint32 Float8 = 701;
constexpr quint32 Varchar = 1043;
} // namespace PgType

// The element types an array of the batch's values takes in the binary form; None: text form only.
enum class TPgElement : char
{
    None,
    Int2,
    Int4,
    Int8,
    Float8,
    Text,
    Bytea
};

TPgElement PgElementOf(quint32 TypeOid);

// The array text of parameter P of Rows: {"text",12,NULL,"\\x00ff"}.
void AppendPgTextArray(QByteArray &Array, const std::deque<TDbRowBatch::TRow> &Rows, int P);

// The binary array of parameter P of Rows (dimensions, null flag, element type, length, lower bound,
// then each element's length and bytes), when every value is one Element takes in that form; false,
// with nothing written, otherwise.
bool AppendPgBinaryArray(QByteArray &Array, const std::deque<TDbRowBatch::TRow> &Rows, int P,
                         TPgElement Element, quint32 ElementOid);

} // namespace ferrolin
