#pragma once

// Target fields: one column or stored-procedure parameter with its mapping, its current value and
// the state of its date parser.

#include "foundation/ZelTypesEnumerations.h"
#include "foundation/ZelTypesValues.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

namespace ferrolin {

// State of the general date parser for one mask letter.
struct TDTItem
{
    QString StrValue;
    quint16 value = 0;
    quint8 digits = 0;
    bool parsed = false;
};

// One item per mask letter Y, M, D, H, N, S, F, T.
using DItems = std::array<TDTItem, 8>;

// One letter of a compiled date mask: the letter's number and its position in the mask from 0.
struct TDateFRecord
{
    qint32 Index = 0;
    qint32 ChacterIndex = 0;
};

using TDateFRecords = std::vector<TDateFRecord>;

struct TSQLDate
{
    qint16 Year = 0;
    quint16 Month = 0;
    quint16 Day = 0;
};

// The converted current value that the ODBC write path binds, by the field's ValueType.
union TValueArea
{
    qint32 AsInteger;
    qint64 AsInt64;
    double AsFloat;
    TSQLDate AsDate;
    TSQLTimeStamp AsTimeStamp;
    quint8 Bytes[24];
};
static_assert(sizeof(TValueArea) == 24);

// One target column or stored-procedure parameter with its mapping and current value.
struct TZELFieldDef
{
    TValueArea PValue = {};
    TDateFRecords DR;
    std::array<qint32, 8> DI = {};
    DItems Items;
    // Offsets into the writer's bound row buffer (the buffer may move when it grows): the 32-bit and
    // the 64-bit length slot of this field and the data bytes after each; -1 when not bound there.
    qint64 BindLength32 = -1;
    qint64 BindLength32S = -1;
    qint64 BindLength64 = -1;
    qint64 BindLength64S = -1;
    QVariant VarValue;
    TSQLTimeStamp TimeStampValue;
    // ODBC length or indicator of the bound value; -1 is null.
    qintptr BufferLength = 0;
    qint16 ODBCDataType = 0;
    qint32 FieldNo = 0;
    qint32 ArrayID = 0;
    qint32 Length = 0;
    qint32 Scale = 0;
    // Index of the MappedTo field in the source field list; -1 when none matches.
    qint32 MappedToId = -1;
    qint32 tag1 = 0;
    qint32 Precision = 0;
    qint32 Size = 0;
    // Position of the field's parameter in each generated statement; -1 when it takes no part.
    qint32 InsertPID = -1;
    qint32 UpdatePID = -1;
    qint32 DeletePID = -1;
    qint32 CountPID = -1;
    QString FieldName;
    QString DataType;
    QString StrValue;
    // Index in the field list of the field whose StrValue holds this field's current value; -1 none.
    qint32 PStrValue = -1;
    QString MappedTo;
    QString Expression;
    QString Format;
    QString DBDefault;
    QString Remark;
    QString Default;
    QString ErrorMessage;
    // The value in the configured 8-bit code page.
    QByteArray AnsiStrValue;
    qint16 ValueType = 0;
    qint16 ParamType = 0;
    TZelFieldType ValFieldType = zftUnknown;
    TZelFieldType FieldType = zftUnknown;
    TIfNull IfNull = inIgnore;
    TOnErrorType IfError = oeReject;
    TFieldMapingType MappingType = fmtNotMapped;
    bool PK = false;
    bool Key = false;
    bool Mandatory = false;
    bool QuoteValue = false;
    bool ValueIsNull = false;
    bool IsBlob = false;
    bool IsDate = false;
};

using TZELFieldDefs = std::vector<TZELFieldDef>;
// A writer's index of its field list by ArrayID; valid while that list is not resized.
using PZELFieldDef = TZELFieldDef *;
using TPZELFieldDefs = std::vector<PZELFieldDef>;

} // namespace ferrolin
