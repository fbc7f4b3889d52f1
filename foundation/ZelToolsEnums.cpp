/*
 * Turns enumeration values into fixed English texts and reads some of them back, using one
 * constant table per enumeration, indexed by the value's ordinal. Mapping kinds, null policies and
 * error policies go both ways: displayText picks an entry by ordinal and parseText searches the
 * same table by text. Transformation, field and source types are only written. Entries must stay
 * in ordinal order, and rewording an entry of a two-way table makes a text stored earlier read
 * back as the first value. Nothing here reports an unknown ordinal or text; the lookups answer
 * with a fallback instead.
 */
#include "foundation/ZelToolsEnums.h"

#include <array>

namespace ferrolin {

namespace {

// The text of Value in Texts; ordinals outside the table give its last text.
template<typename E, size_t N>
QString displayText(const std::array<const char *, N> &Texts, E Value)
{
    // With the four texts of IfNullTexts, ordinal 2 gives "Reject", while 9 and -1 both give index
    // 3, "Abort". An entry added at the end of a table therefore also changes what ordinals
    // outside it show.
    const int ordinal = static_cast<int>(Value);
    const size_t index = ordinal >= 0 && static_cast<size_t>(ordinal) < N ? ordinal : N - 1;
    return QString::fromLatin1(Texts[index]);
}

// The first value whose upper-case text equals the upper-cased Value; the first value when none does.
// Upper-casing is locale-independent so that package files read the same under every locale.
template<typename E, size_t N>
E parseText(const std::array<const char *, N> &Texts, const QString &Value)
{
    // Case is the only difference ignored. Blanks are not trimmed, so "reject" finds "Reject", but
    // the same word with a trailing blank finds nothing.
    const QString upper = Value.toUpper();
    for (size_t i = 0; i < N; ++i) {
        // The table texts are in mixed case, so they are upper-cased too. For "sql function" in
        // MappingTexts, entries 0 and 1 fail and entry 2 matches, which returns the value with
        // ordinal 2. Of two texts that differ only in case the later could never be returned, so a
        // table parsed here needs distinct texts.
        if (upper == QString::fromLatin1(Texts[i]).toUpper())
            return static_cast<E>(i);
    }
    // This fallback is the first entry, whereas displayText falls back to the last. An error
    // policy with an ordinal outside its table is written as "Abort", but an unknown text is read
    // as "Reject".
    return static_cast<E>(0);
}

// No routine here parses these texts, so the table is free of the distinctness rule that parseText
// puts on the two-way tables.
constexpr auto TransformationTexts = EnumTable<TTransformationType, const char *>(
    {"ADD Records", "ADD New Records", "ADD New and UPDATE Old Records", "UPDATE Records", "DELETE Records"});

// The first entry is also the answer for text that cannot be matched, so whatever stands at
// ordinal 0 must suit an empty or misspelt mapping.
constexpr auto MappingTexts = EnumTable<TFieldMapingType, const char *>(
    {"Not Mapped", "Mapped To", "Sql Function", "Calculated", "Script"});

constexpr auto IfNullTexts =
    EnumTable<TIfNull, const char *>({"Ignore", "Set To Default", "Reject", "Abort"});

// oeSetToSysdate and oeDiscard get texts of their own, so that writing and reading a policy back never
// turns it into another one.
constexpr auto OnErrorTexts = EnumTable<TOnErrorType, const char *>(
    {"Reject", "Set To Null", "Set To Default", "Set To Sysdate", "Discard", "Abort"});

// "Unknown" stands at ordinals 0, 36 and 38. The two later ones hold places, keeping "HTTP" at 37
// and "SMS" at 39; dropping one would shift the names after it. The repeats do no harm because
// this table is never searched by text.
constexpr auto SourceTypeNames = EnumTable<TDataSourceType, const char *>({"Unknown",
                                                                           "Text",
                                                                           "ODBC",
                                                                           "Dbf",
                                                                           "MS Access",
                                                                           "Excel",
                                                                           "MS Sql Server",
                                                                           "Oracle",
                                                                           "Entered by the User",
                                                                           "MySql",
                                                                           "PostgreSQL",
                                                                           "Interbase",
                                                                           "OleDB",
                                                                           "Insert",
                                                                           "File System",
                                                                           "Email",
                                                                           "SqLite",
                                                                           "XML",
                                                                           "MS Sql Server Compact Edition",
                                                                           "IMAP",
                                                                           "HL7",
                                                                           "Twitter",
                                                                           "RSS",
                                                                           "Google Spreadsheet",
                                                                           "FTP",
                                                                           "SMTP",
                                                                           "POP3",
                                                                           "QVX",
                                                                           "Event Log",
                                                                           "Sales Force",
                                                                           "JDBC",
                                                                           "Clarion",
                                                                           "Bright Pearl",
                                                                           "Sugar CRM",
                                                                           "QVD",
                                                                           "BDE",
                                                                           "Unknown",
                                                                           "HTTP",
                                                                           "Unknown",
                                                                           "SMS",
                                                                           "MSMQ",
                                                                           "Tableau",
                                                                           "Slemma",
                                                                           "ActiveDirectory",
                                                                           "JSON"});

// Empty where a type has no name ("DISCPATCH" is the name the writers compare with).
constexpr auto FieldTypeNames = EnumTable<TFieldType, const char *>(
    {"UNKNOWN",    "STRING",    "SMALLINT",  "INTEGER",  "WORD",  "BOOLEAN",  "FLOAT",      "CURRENCY",
     "BCD",        "DATE",      "TIME",      "DATETIME", "BYTES", "VARBYTES", "AUTOINC",    "BLOB",
     "MEMO",       "GRAPHIC",   "MEMO",      "OLE",      "OLE",   "BINARY",   "CURSOR",     "FIXEDCHAR",
     "WIDESTRING", "LARGEINT",  "ADT",       "ARRAY",    "",      "DATASET",  "BLOB",       "",
     "VARIANT",    "INTERFACE", "DISCPATCH", "GUID",     "",      "FMTBCD",   "WIDECHAR",   "WIDEMEMO",
     "TIMESTAMP",  "INTERVAL",  "",          "SHORTINT", "BYTE",  "EXTENDED", "CONNECTION", "",
     "STREAM",     "TIMESTAMP", "",          "SINGLE"});

} // namespace

QString TransformationTypeToStr(TTransformationType Value)
{
    return displayText(TransformationTexts, Value);
}

QString MappingTypeToStr(TFieldMapingType Value)
{
    return displayText(MappingTexts, Value);
}

// An empty or unrecognised text gives the value shown as "Not Mapped", without any error, so a
// caller that must tell the two apart has to check the text itself.
TFieldMapingType StrToMappingType(const QString &Value)
{
    return parseText<TFieldMapingType>(MappingTexts, Value);
}

QString IfNullToStr(TIfNull Value)
{
    return displayText(IfNullTexts, Value);
}

// An unrecognised text gives the value shown as "Ignore", the first of IfNullTexts.
TIfNull StrToIfNull(const QString &Value)
{
    return parseText<TIfNull>(IfNullTexts, Value);
}

QString OnErrorToStr(TOnErrorType Value)
{
    return displayText(OnErrorTexts, Value);
}

TOnErrorType StrToOnError(const QString &Value)
{
    return parseText<TOnErrorType>(OnErrorTexts, Value);
}

QString BoolToText(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

QString FieldTypeToStr(TFieldType Value)
{
    // The range check is done here rather than through displayText, whose fallback would name an
    // unknown ordinal "SINGLE", a real type.
    const int ordinal = static_cast<int>(Value);
    if (ordinal < 0 || ordinal >= EnumCount<TFieldType>)
        return QString();
    // Some entries inside the range are empty as well, so an empty result does not prove that the
    // ordinal was invalid.
    return QString::fromLatin1(FieldTypeNames[ordinal]);
}

QString DataSourceTypeName(TDataSourceType Value)
{
    // displayText would not do here either: its fallback is the last entry, "JSON", which is a
    // real source kind. An ordinal such as 200 has to read as the name of dsNone instead.
    const int ordinal = static_cast<int>(Value);
    const char *name = ordinal >= 0 && ordinal < EnumCount<TDataSourceType> ? SourceTypeNames[ordinal]
                                                                            : SourceTypeNames[dsNone];
    return QString::fromLatin1(name);
}

QString DataSourceTypeToStr(const TReaderConnection &Connection)
{
    return QStringLiteral("Connection Type is: ") + DataSourceTypeName(Connection.ConnectionType);
}

} // namespace ferrolin
