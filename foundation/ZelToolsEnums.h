#pragma once

// Text forms of the shared enumerations: the texts the editor's field grid shows, that package files
// store and that the run log prints. Display routines accept any ordinal; parse routines read any text.

#include "foundation/ZelTypes.h"

#include <QString>

namespace ferrolin {

QString TransformationTypeToStr(TTransformationType Value);

QString MappingTypeToStr(TFieldMapingType Value);
TFieldMapingType StrToMappingType(const QString &Value);

QString IfNullToStr(TIfNull Value);
TIfNull StrToIfNull(const QString &Value);

QString OnErrorToStr(TOnErrorType Value);
TOnErrorType StrToOnError(const QString &Value);

QString BoolToText(bool Value);

// Upper-case name of a data set field type; empty for the types without one.
QString FieldTypeToStr(TFieldType Value);

// The display name of a source kind ("ODBC", "Text"); ordinal n of TDataTargetType names the same
// kind. An ordinal outside the enumeration gives the name of dsNone.
QString DataSourceTypeName(TDataSourceType Value);

// "Connection Type is: " followed by the display name of Connection's ConnectionType.
QString DataSourceTypeToStr(const TReaderConnection &Connection);

} // namespace ferrolin
