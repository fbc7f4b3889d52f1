// The key table of the package text: every key of the description line and of the "Datasource" and
// "DataTarget" sections, with the field it carries and how it is written and read. The package writer
// writes the table in order; both readers look each key line up in it, so a key, its field and its
// form exist once.

#include "engine/ZelPackageText.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionText.h"
#include "foundation/ZelToolsStrings.h"
#include "foundation/ZelTypesConnectionFields.h"

#include <QHash>

#include <map>
#include <set>
#include <type_traits>

namespace ferrolin {

// One reading of a package text.
struct TPackageReading
{
    // Holds pointers to the caller's objects, so a copy of it still writes into them. Reader,
    // Writer and the package's own settings are dereferenced without a check, so each must point
    // to a live object for the whole reading.
    TPackageRecords Records;
    TPackageReaderKind Reader;
    // When false, the keys with a logon rule are passed over, apart from the event-log and
    // BrightPearl cases in PackageKeyIsRead, and the logon fields keep what the host put there.
    bool ParseConnection;
    // The lines of the multi-line values read so far.
    std::map<const TPackageKey *, QStringList> Lines;
    // The keys written only where they differ from the default that the text carried.
    std::set<const TPackageKey *> Seen;
};

// One key line being read: the key it matched, its key copy and its value as stored.
struct TPackageKeyLine
{
    // Must refer to the entry in PackageKeyTable itself. Its address is the map key in Lines and
    // Seen, so a copied entry would collect lines that no Finish step finds again.
    const TPackageKey &Key;
    // The whole line, key and value, in upper case. Keywords, flags and numbers are parsed from
    // it, which makes them independent of case; texts that must keep their case come from Value
    // instead.
    const QString &KeyCopy;
    QString Value;
    TPackageReading &Reading;
};

namespace {

using R = TReaderConnection;
using W = TWriterConnection;
using P = TPackageRecords;

// The field that a member pointer (or In<Sub, Field>) names: one of the reader or writer configuration,
// or one of the package's own settings, which TPackageRecords points to.
template<auto Member>
auto &FieldOf(const TPackageRecords &Records)
{
    using C = FieldClass<Member>;
    // The class that owns the member picks the object at compile time. A member of TPackageRecords
    // is itself a pointer, so the last branch dereferences twice: once to get the pointer and once
    // to reach the setting it points to.
    if constexpr (std::is_same_v<C, TReaderConnection>)
        return FieldIn<Member>(*Records.Reader);
    else if constexpr (std::is_same_v<C, TWriterConnection>)
        return FieldIn<Member>(*Records.Writer);
    else
        return *(Records.*Member);
}

template<auto Member>
auto &FieldOf(const TPackageKeyLine &Line)
{
    return FieldOf<Member>(Line.Reading.Records);
}

// How one kind of value is written and read.
struct TValue
{
    // Goes into the table entry for users of PackageKeys(). ReadPackageText never looks at it:
    // what happens to a line is decided by Read and Finish alone.
    TPackageValueKind Kind;
    // A plain function pointer, so the lambdas given here can't capture anything. The field
    // reaches them as a template argument, which is what allows the whole table to be constexpr.
    void (*Write)(TPackageTextWriter &Out, const char *Key, const P &Records);
    void (*Read)(const TPackageKeyLine &Line);
    // Runs once after the last line, whether or not the key occurred in the text. It is for values
    // that depend on several lines or on a key being absent; null means that Read has already done
    // everything.
    void (*Finish)(TPackageReading &Reading, const TPackageKey &Key) = nullptr;
};

// Flattens a value form into a table entry. Name must be a string literal that ends in "=",
// because FindKey cuts off the last character, and must be Latin-1, because it is converted as
// such.
constexpr TPackageKey Key(TPackageSection Section, const char *Name, TPackageKeyRule Rule, TValue Value)
{
    return {Section, Name, Rule, Value.Kind, Value.Write, Value.Read, Value.Finish};
}

// There is no Finish step, so a text without the key leaves the field as it was, while a key with
// an empty value empties it.
template<auto Member>
constexpr TValue Text()
{
    return {pvText,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddKey(Key, FieldOf<Member>(Records));
            },
            [](const TPackageKeyLine &Line) { FieldOf<Member>(Line) = Line.Value; }};
}

template<auto Member>
constexpr TValue TrimmedText()
{
    // Writing is the same as for Text; only reading depends on the reader. A Value of one space
    // becomes empty in the editor but stays one space for any other reader, which can then use it
    // as a delimiter.
    return {pvTrimmedText, Text<Member>().Write, [](const TPackageKeyLine &Line) {
                FieldOf<Member>(Line) = Line.Reading.Reader == prEditor ? Line.Value.trimmed() : Line.Value;
            }};
}

// AddEscaped and UnescapeText must stay exact opposites, or a value changes with each save and
// load. The value is taken from the stored line and not from the key copy, which would upper-case
// SQL, XML and node names.
template<auto Member>
constexpr TValue Escaped()
{
    return {pvEscaped,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddEscaped(Key, FieldOf<Member>(Records));
            },
            [](const TPackageKeyLine &Line) { FieldOf<Member>(Line) = UnescapeText(Line.Value); }};
}

// Both flag forms write the same text. Exact changes only the kind in the table and how strictly
// ReadPackageFlag treats the value, so switching a key from one to the other leaves the written
// package unchanged.
template<auto Member, bool Exact>
constexpr TValue FlagOf()
{
    return {Exact ? pvExactFlag : pvFlag,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddFlag(Key, FieldOf<Member>(Records));
            },
            [](const TPackageKeyLine &Line) { ReadPackageFlag(Line.KeyCopy, Exact, FieldOf<Member>(Line)); }};
}

template<auto Member>
constexpr TValue Flag()
{
    return FlagOf<Member, false>();
}

template<auto Member>
constexpr TValue ExactFlag()
{
    return FlagOf<Member, true>();
}

// "True" only for a TLS of 1; reads back as 1 or 0.
template<auto Member>
constexpr TValue Tls()
{
    return {pvTLS,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                // A mode of 2 to 4 is written as false here. For a source, mode 3 therefore gives
                // a false "USESSL=" followed by "TLS=3", and the second line restores the mode on
                // reading.
                Out.AddFlag(Key, FieldOf<Member>(Records) == 1);
            },
            [](const TPackageKeyLine &Line) {
                // Starts from the present mode and stores a result only if ReadPackageFlag reports
                // one. Otherwise the field isn't touched, so a mode such as 3 isn't flattened to 0
                // by a value that could not be read.
                bool on = FieldOf<Member>(Line) == 1;
                if (ReadPackageFlag(Line.KeyCopy, true, on))
                    FieldOf<Member>(Line) = on ? 1 : 0;
            }};
}

// The TLS modes that "USESSL=" cannot carry (2 to 4: implicit TLS, required STARTTLS, explicit FTPS,
// SFTP) have a key of their own, written after it only for those modes; it wins over "USESSL="
// wherever it stands. A mode no source knows would connect without protection: refused.
template<auto Member>
constexpr TValue TlsMode()
{
    return {pvSigned,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                const qint32 mode = FieldOf<Member>(Records);
                if (mode != 0 && mode != 1)
                    Out.AddNumber(Key, mode);
            },
            [](const TPackageKeyLine &Line) {
                const qint32 mode = PackageIntValue(Line.KeyCopy);
                // Modes 0 and 1 are accepted although the writer leaves them to "USESSL=", so
                // "TLS=0" is valid input. "TLS=5" and "TLS=-1" raise the error before anything is
                // stored for this key.
                if (mode < 0 || mode > 4)
                    throw EZelError(QStringLiteral("\"%1\": %2 is not a TLS mode (0 to 4)")
                                        .arg(ValueForLog(Line.KeyCopy))
                                        .arg(mode));
                // The mode is set aside and not assigned yet, because a "USESSL=" line further
                // down would overwrite it. With "TLS=3" and then "USESSL=False", Tls sets 0 and
                // the Finish step puts 3 back. Assigning a new list, not appending, makes the last
                // of several "TLS=" lines count.
                Line.Reading.Lines[&Line.Key] = QStringList{QString::number(mode)};
            },
            [](TPackageReading &Reading, const TPackageKey &Key) {
                // Without a "TLS=" line there is no entry, and the mode that "USESSL=" set stands.
                // The text came from QString::number, so toInt can't fail here.
                if (const auto found = Reading.Lines.find(&Key); found != Reading.Lines.end())
                    FieldOf<Member>(Reading.Records) = found->second.last().toInt();
            }};
}

template<auto Member>
bool HoldsDefault(const P &Records)
{
    // A whole default-constructed configuration, made once per member, serves as the reference, so
    // the default stays defined in the configuration class alone. Changing a default there also
    // changes which packages carry the key, and what a text without it means.
    static const FieldClass<Member> fresh{};
    return FieldOf<Member>(Records) == FieldIn<Member>(fresh);
}

// A setting that packages of older versions do not carry: written only where it differs from a new
// configuration's value, so those packages keep their text; a text without it gives that value back,
// so nothing of the package read before stays behind.
template<auto Member, TValue (*Form)()>
constexpr TValue Optional()
{
    // Form is a template argument and is called again in each lambda, since these can't capture a
    // TValue. Only its Kind, Write and Read are used: a form with a Finish step of its own, such
    // as TlsMode, would lose that step when wrapped here.
    return {Form().Kind,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                if (!HoldsDefault<Member>(Records))
                    Form().Write(Out, Key, Records);
            },
            [](const TPackageKeyLine &Line) {
                // Marks the key as present whatever its value turns out to be, so the Finish step
                // won't replace what Read has just stored.
                Line.Reading.Seen.insert(&Line.Key);
                Form().Read(Line);
            },
            [](TPackageReading &Reading, const TPackageKey &Key) {
                using C = FieldClass<Member>;
                static const C fresh{};
                // The default is restored only for a key that this reading would have accepted.
                // Without the second test, a reading with ParseConnection off would skip
                // "ProxyServer=" and then wipe the proxy that the host had set. The source kind
                // used here is the final one, as all lines have been read.
                if (!Reading.Seen.count(&Key) &&
                    PackageKeyIsRead(Key, Reading.Reader, Reading.ParseConnection,
                                     Reading.Records.Reader->ConnectionType))
                    FieldOf<Member>(Reading.Records) = FieldIn<Member>(fresh);
            }};
}

template<auto Member>
constexpr TValue Number()
{
    using T = FieldType<Member>;
    // The signedness of the field's type chooses both the kind and the parser, so changing a field
    // from signed to unsigned also changes how existing packages are read. Enumerations don't
    // count as signed in std::is_signed_v and belong in Ordinal.
    return {std::is_signed_v<T> ? pvSigned : pvUnsigned,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddNumber(Key, FieldOf<Member>(Records));
            },
            [](const TPackageKeyLine &Line) {
                if constexpr (std::is_signed_v<T>)
                    FieldOf<Member>(Line) = PackageIntValue(Line.KeyCopy);
                else
                    FieldOf<Member>(Line) = PackageUIntValue(Line.KeyCopy);
            }};
}

template<auto Member>
constexpr TValue Ordinal()
{
    using E = FieldType<Member>;
    return {
        pvOrdinal,
        [](TPackageTextWriter &Out, const char *Key, const P &Records) {
            // The enumerator's number goes into the package, so these numbers are part of the
            // format. Inserting or reordering enumerators would make existing packages select
            // another value.
            Out.AddNumber(Key, int(FieldOf<Member>(Records)));
        },
        [](const TPackageKeyLine &Line) { FieldOf<Member>(Line) = PackageOrdinalValue<E>(Line.KeyCopy); }};
}

template<auto Member>
constexpr TValue OptionalText()
{
    return Optional<Member, &Text<Member>>();
}

// Builds on ExactFlag and not on Flag, so optional flags are read by the exact rule.
template<auto Member>
constexpr TValue OptionalFlag()
{
    return Optional<Member, &ExactFlag<Member>>();
}

template<auto Member>
constexpr TValue OptionalNumber()
{
    return Optional<Member, &Number<Member>>();
}

// The statement separator is read from the key copy, so it comes back trimmed and upper-cased.
template<auto Member>
constexpr TValue Separator()
{
    // Written as it stands but read in upper case: a separator "go" in the text arrives in the
    // field as "GO".
    return {pvSeparator, Text<Member>().Write, [](const TPackageKeyLine &Line) {
                FieldOf<Member>(Line) = PackageLineValue(Line.KeyCopy).trimmed();
            }};
}

// A keyword value that names nothing this program knows.
[[noreturn]] void RaiseUnknownKeyword(const TPackageKeyLine &Line, const char *What)
{
    // Takes the value as stored, so the message shows the user's own spelling and not the
    // upper-cased copy. An empty value is put into words, because the message would otherwise have
    // a gap.
    const QString value = Line.Value.trimmed();
    // The three-argument arg() fills all places in one pass, so a "%3" inside the value remains
    // plain text.
    throw EZelError(QStringLiteral("\"%1\": %2 is not a known %3")
                        .arg(ValueForLog(Line.KeyCopy),
                             value.isEmpty() ? QStringLiteral("an empty value") : ValueForLog(value),
                             QLatin1String(What)));
}

// The Read step of the multi-line values. The first line creates the entry, even when its value is
// empty, and later ones are appended in the order of the text; the field itself changes only in
// the Finish step.
void CollectLine(const TPackageKeyLine &Line)
{
    Line.Reading.Lines[&Line.Key].append(Line.Value);
}

// Null means that the key did not occur in the text, which differs from a list holding one empty
// line. MultiLine relies on this to keep an existing filter but clear one that was written empty.
const QStringList *CollectedLines(const TPackageReading &Reading, const TPackageKey &Key)
{
    const auto found = Reading.Lines.find(&Key);
    return found == Reading.Lines.end() ? nullptr : &found->second;
}

// A value of several lines, one key line per line. The select statement writes no line when it is
// empty and reads back empty from a text without its lines; the filter always writes one line, so that
// a one-line filter stands as it always did, and a text without the key keeps the filter it had.
template<auto Member, bool IsFilter>
constexpr TValue MultiLine()
{
    return {pvLines,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddMultiLine(Key, FieldOf<Member>(Records), IsFilter);
            },
            CollectLine,
            [](TPackageReading &Reading, const TPackageKey &Key) {
                const QStringList *lines = CollectedLines(Reading, Key);
                // The select statement is assigned even when no line was collected, and without
                // asking PackageKeyIsRead. That fits because its key has the rule krBoth; under a
                // logon rule, a reading that skips the key would empty the field.
                if (!IsFilter)
                    FieldOf<Member>(Reading.Records) =
                        JoinPackageSelectStatement(lines ? *lines : QStringList());
                else if (lines)
                    FieldOf<Member>(Reading.Records) = JoinPackageFilter(*lines);
            }};
}

// A source keyword that this program does not know leaves the kind as it was, as it always has.
constexpr TValue SourceKind()
{
    return {pvKeyword,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddKey(Key, SourceTypeKeyword(Records.Reader->ConnectionType));
            },
            [](const TPackageKeyLine &Line) {
                // The kind takes effect at once, and PackageKeyIsRead looks at it for each
                // following line. "DataSourceType=" therefore has to stand before "OdbcDsnName="
                // and "Database=", whose rules depend on the kind.
                ReadSourceTypeKeyword(Line.KeyCopy, Line.Reading.Records.Reader->ConnectionType);
            }};
}

// "UNKNOWN", written for a package without a target, is no target for the editor; the engine keeps the
// kind its host gave it. Any other word that names no target would run the package against a target
// that nobody chose: it is refused.
constexpr TValue TargetKind()
{
    return {pvKeyword,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddKey(Key, TargetTypeKeyword(Records.Writer->ConnectionType));
            },
            [](const TPackageKeyLine &Line) {
                TDataTargetType &kind = Line.Reading.Records.Writer->ConnectionType;
                // Tested before the keyword lookup, which would otherwise lead to the error below.
                // Only the start is compared, so text after the word doesn't matter.
                if (PackageLineValue(Line.KeyCopy).startsWith(QLatin1String("UNKNOWN"))) {
                    if (Line.Reading.Reader == prEditor)
                        kind = dtNone;
                    return;
                }
                if (!ReadTargetTypeKeyword(Line.KeyCopy, false, kind))
                    RaiseUnknownKeyword(Line, "target type");
            }};
}

// A transformation that is not one of the five would run as another (MERGE ran as ADD): refused.
constexpr TValue Transformation()
{
    return {pvKeyword,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                Out.AddKey(Key, TransformationKeyword(Records.Writer->TransformationType));
            },
            [](const TPackageKeyLine &Line) {
                // The result is checked, unlike that of the source keyword, so an unknown word
                // ends the reading with an error. The list of words in the message is written by
                // hand and has to follow any change to the keywords.
                if (!ReadTransformationKeyword(Line.KeyCopy, Line.Reading.Records.Writer->TransformationType))
                    RaiseUnknownKeyword(Line,
                                        "transformation type (ADD, ADDONLY, ADDUPDATE, UPDATE or DELETE)");
            }};
}

constexpr TValue ObjectType()
{
    return {pvObjectType,
            [](TPackageTextWriter &Out, const char *Key, const P &Records) {
                // Every table type other than ttTable is written as "Procedure", so a third type
                // would need its own word here and in the Read step.
                Out.AddKey(Key, Records.Writer->TableType == ttTable ? QStringLiteral("Table")
                                                                     : QStringLiteral("Procedure"));
            },
            [](const TPackageKeyLine &Line) {
                const QString value = PackageLineValue(Line.KeyCopy);
                // The comparison is with upper-case words because the value comes from the key
                // copy: "Table" in the package arrives as "TABLE". Any other word leaves the type
                // as it was.
                if (value == QLatin1String("TABLE"))
                    Line.Reading.Records.Writer->TableType = ttTable;
                else if (value == QLatin1String("PROCEDURE"))
                    Line.Reading.Records.Writer->TableType = ttStoredProcedure;
            }};
}

constexpr TValue RejectedDelimiter()
{
    // An empty value is replaced by the word "TAB", so the setting is never left empty by a line
    // that was read. When such a package is written again, the line carries "TAB".
    return {pvText, Text<&P::RejectedDelimiter>().Write, [](const TPackageKeyLine &Line) {
                *Line.Reading.Records.RejectedDelimiter =
                    Line.Value.isEmpty() ? QStringLiteral("TAB") : Line.Value;
            }};
}

// The target's database is also its file (SQLite, Firebird, SQL Server CE).
constexpr TValue TargetDatabase()
{
    return {pvText, Text<In<&W::Logon, &TConnectionLogon::Database>>().Write,
            [](const TPackageKeyLine &Line) {
                // Only Logon.Database is written, so both fields are filled from the one line on
                // reading. The key has a logon rule: without ParseConnection neither of them
                // changes.
                Line.Reading.Records.Writer->Logon.Database = Line.Value;
                Line.Reading.Records.Writer->TargetFile = Line.Value;
            }};
}

// The order of the rows is the order of the written lines and of the Finish steps. A name may
// occur once per section, compared without case, since a second row would replace the first in the
// index of FindKey; "Database=" can stand in both sections. Pointers to the rows identify keys
// during a reading, so the table needs static storage.
constexpr TPackageKey PackageKeyTable[] = {
    Key(psHeader, "Description=", krEditor, Text<&W::Description>()),

    Key(psSource, "DataSourceType=", krBoth, SourceKind()),
    Key(psSource, "SourceConnectionID=", krBoth, Number<&R::ConnectionID>()),
    Key(psSource, "OdbcDsnName=", krLogonServer, Text<In<&R::Logon, &TConnectionLogon::Server>>()),
    Key(psSource, "Database=", krLogonDatabase, Text<In<&R::Logon, &TConnectionLogon::Database>>()),
    Key(psSource, "QueueName=", krLogon, Text<&R::QueueName>()),
    Key(psSource, "UserName=", krLogon, Text<In<&R::Logon, &TConnectionLogon::UserName>>()),
    Key(psSource, "Password=", krLogon, Text<In<&R::Logon, &TConnectionLogon::Password>>()),
    Key(psSource, "Port=", krLogon, Number<In<&R::Logon, &TConnectionLogon::Port>>()),
    Key(psSource, "Timeout=", krBoth, Number<In<&R::Logon, &TConnectionLogon::TimeOut>>()),
    Key(psSource, "Email=", krLogon, Text<&R::Email>()),
    Key(psSource, "BDEDriver=", krLogon, Text<In<&R::Driver, &TDriverOptions::BDEDriver>>()),
    Key(psSource, "BDEParameters=", krLogon, Text<In<&R::Driver, &TDriverOptions::BDEParameters>>()),
    Key(psSource, "Client_id=", krLogon, Text<In<&R::Service, &TServiceCredentials::Client_id>>()),
    Key(psSource, "Client_Secret=", krLogon, Text<In<&R::Service, &TServiceCredentials::Client_Secret>>()),
    Key(psSource, "Security_Token=", krLogon, Text<In<&R::Service, &TServiceCredentials::Security_Token>>()),
    Key(psSource, "Environment=", krLogon, Text<In<&R::Service, &TServiceCredentials::Environment>>()),
    Key(psSource, "SearchString=", krBoth, Text<&R::SearchString>()),
    Key(psSource, "SourceIsTable=", krBoth, Flag<&R::IsTable>()),
    Key(psSource, "SourceTable=", krBoth, Text<&R::Table>()),
    Key(psSource, "SourceTables=", krBoth, Text<&R::Tables>()),
    Key(psSource, "OdbcUseMask=", krBoth, Flag<&R::UseTablesMask>()),
    Key(psSource, "OdbcMask=", krBoth, Text<&R::TablesMask>()),
    Key(psSource, "ShowSystemTables=", krEditor, Flag<&R::ShowSystemTables>()),
    Key(psSource, "DisableBulkFetch=", krBoth, Flag<&R::DisableBulkFetch>()),
    Key(psSource, "CountRecords=", krBoth, Flag<&R::CountRecords>()),
    Key(psSource, "ExcelVersion=", krBoth, Ordinal<&R::ExcelVersion>()),
    Key(psSource, "AccessVersion=", krBoth, Ordinal<&R::AccessVersion>()),
    Key(psSource, "ReadFileContent=", krBoth, Flag<&R::ReadFileContent>()),
    Key(psSource, "HasRootNode=", krBoth, Flag<In<&R::Xml, &TXmlLayout::HasRootNode>>()),
    Key(psSource, "RootNode=", krBoth, Escaped<In<&R::Xml, &TXmlLayout::RootNode>>()),
    Key(psSource, "SelectStatement=", krBoth, MultiLine<&R::SelectStatement, false>()),
    Key(psSource, "Delimited=", krBoth, ExactFlag<In<&R::TextLayout, &TTextLayout::Delimited>>()),
    Key(psSource, "Delimiter=", krBoth, TrimmedText<In<&R::TextLayout, &TTextLayout::Delimiter>>()),
    Key(psSource, "Quote=", krBoth, TrimmedText<In<&R::TextLayout, &TTextLayout::Quote>>()),
    Key(psSource, "CrossTable=", krBoth, ExactFlag<&R::CrossTable>()),
    Key(psSource, "UseQueryAll=", krBoth, ExactFlag<&R::UseQueryAll>()),
    Key(psSource, "FirstField=", krBoth, Number<&R::FirstField>()),
    Key(psSource, "Blocks=", krBoth, Number<&R::Blocks>()),
    Key(psSource, "BlockLength=", krBoth, Number<&R::BlockLength>()),
    Key(psSource, "FileEncoding=", krBoth, Ordinal<In<&R::TextLayout, &TTextLayout::FileEncoding>>()),
    Key(psSource, "HeaderLines=", krBoth, Number<&R::HeaderLines>()),
    Key(psSource, "FooterLines=", krBoth, Number<&R::FooterLines>()),
    Key(psSource, "SourceFile=", krBoth, Text<&R::SourceFile>()),
    Key(psSource, "Directory=", krBoth, Text<&R::Directory>()),
    Key(psSource, "Filter=", krBoth, MultiLine<&P::Filter, true>()),
    Key(psSource, "FileUseMask=", krBoth, Flag<&R::UseFilesMask>()),
    Key(psSource, "SEARCHINSUBDIRECTORIES=", krBoth, Flag<&R::SearchInSubdirectories>()),
    Key(psSource, "AbortOnError=", krBoth, Flag<&P::AbortOnError>()),
    Key(psSource, "WriteRejected=", krBoth, Flag<&P::WriteRejected>()),
    Key(psSource, "FileMask=", krBoth, Text<&R::FilesMask>()),
    Key(psSource, "LineTerminator=", krBoth, Text<&R::LineTerminator>()),
    Key(psSource, "ReadAllData=", krBoth, Flag<&R::ReadAllData>()),
    Key(psSource, "ReadAllTables=", krBoth, Flag<&R::ReadAllTables>()),
    Key(psSource, "NoOfTablesToRead=", krBoth, Number<&R::NoOfTablesToRead>()),
    Key(psSource, "NoOfRecordsToRead=", krBoth, Number<&R::NoOfRecordsToRead>()),
    Key(psSource, "XMLTableTag=", krBoth, Text<In<&R::Xml, &TXmlLayout::TableTag>>()),
    Key(psSource, "XMLRecordTag=", krBoth, Text<In<&R::Xml, &TXmlLayout::RecordTag>>()),
    Key(psSource, "XMLTransformationType=", krBoth, Ordinal<&R::XMLTransformationType>()),
    Key(psSource, "XMLTransformation=", krBoth, Escaped<&R::XMLTransformation>()),
    Key(psSource, "XMLIgnoreTags=", krBoth, Flag<In<&R::Xml, &TXmlLayout::IgnoreTags>>()),
    Key(psSource, "Compress=", krLogon, ExactFlag<In<&R::Driver, &TDriverOptions::Compress>>()),
    Key(psSource, "UseUnicode=", krLogon, ExactFlag<In<&R::Driver, &TDriverOptions::UseUnicode>>()),
    Key(psSource, "USESSL=", krLogon, Tls<In<&R::Tls, &TConnectionTls::Mode>>()),
    Key(psSource, "TLS=", krLogon, TlsMode<In<&R::Tls, &TConnectionTls::Mode>>()),
    Key(psSource, "SSLCACert=", krLogon, Text<In<&R::Tls, &TConnectionTls::CACert>>()),
    Key(psSource, "SSLCert=", krLogon, Text<In<&R::Tls, &TConnectionTls::Cert>>()),
    Key(psSource, "SSLKey=", krLogon, Text<In<&R::Tls, &TConnectionTls::Key>>()),
    Key(psSource, "ADSource=", krBoth, Number<&R::ADSource>()),
    Key(psSource, "ADUseMask=", krBoth, Flag<&R::ADUseMask>()),
    Key(psSource, "ADMask=", krBoth, Text<&R::ADMask>()),
    // The settings of the reader dialog that the keys above do not carry. Their names hold no other
    // key of the section, so a reader that finds keys anywhere in a line takes none of them for it.
    Key(psSource, "ReaderName=", krBoth, OptionalText<&R::Description>()),
    Key(psSource, "RIncludeReaderName=", krBoth, OptionalFlag<&R::RIncludeReaderName>()),
    Key(psSource, "DataPortNumber=", krBoth, OptionalNumber<&R::DataPort>()),
    Key(psSource, "DataPortFrom=", krBoth, OptionalNumber<&R::DataPortFrom>()),
    Key(psSource, "DataPortTo=", krBoth, OptionalNumber<&R::DataPortTo>()),
    Key(psSource, "Passive=", krBoth, OptionalFlag<&R::Passive>()),
    Key(psSource, "KeepAlive=", krBoth, OptionalFlag<&R::KeepAlive>()),
    Key(psSource, "UseHostCommand=", krBoth, OptionalFlag<&R::UseHostCommand>()),
    Key(psSource, "AutoLogin=", krBoth, OptionalFlag<&R::AutoLogin>()),
    Key(psSource, "GoogleSpreadSheetNo=", krBoth, OptionalNumber<&R::GoogleSpreadSheetNo>()),
    Key(psSource, "ResponseFile=", krBoth, OptionalText<&R::ResponseFile>()),
    Key(psSource, "BasicAuthentication=", krBoth,
        OptionalFlag<In<&R::Service, &TServiceCredentials::BasicAuthentication>>()),
    Key(psSource, "ProxyServer=", krLogon, OptionalText<In<&R::Proxy, &TConnectionProxy::Server>>()),
    Key(psSource, "ProxyPortNumber=", krLogon, OptionalNumber<In<&R::Proxy, &TConnectionProxy::Port>>()),
    Key(psSource, "ProxyUser=", krLogon, OptionalText<In<&R::Proxy, &TConnectionProxy::UserName>>()),
    Key(psSource, "ProxyPass=", krLogon, OptionalText<In<&R::Proxy, &TConnectionProxy::Password>>()),
    Key(psSource, "ReduceMemory=", krBoth, OptionalFlag<&R::ReduceMemory>()),

    Key(psTarget, "DataTargetType=", krBoth, TargetKind()),
    Key(psTarget, "TargetConnectionID=", krBoth, Number<&W::ConnectionID>()),
    Key(psTarget, "Server=", krLogon, Text<In<&W::Logon, &TConnectionLogon::Server>>()),
    Key(psTarget, "Database=", krLogon, TargetDatabase()),
    Key(psTarget, "Password=", krLogon, Text<In<&W::Logon, &TConnectionLogon::Password>>()),
    Key(psTarget, "UserName=", krLogon, Text<In<&W::Logon, &TConnectionLogon::UserName>>()),
    Key(psTarget, "Port=", krLogon, Number<In<&W::Logon, &TConnectionLogon::Port>>()),
    Key(psTarget, "TargetTable=", krBoth, Text<&W::TargetTable>()),
    Key(psTarget, "Client_id=", krLogon, Text<In<&W::Service, &TServiceCredentials::Client_id>>()),
    Key(psTarget, "Client_Secret=", krLogon, Text<In<&W::Service, &TServiceCredentials::Client_Secret>>()),
    Key(psTarget, "Security_Token=", krLogon, Text<In<&W::Service, &TServiceCredentials::Security_Token>>()),
    Key(psTarget, "Environment=", krLogon, Text<In<&W::Service, &TServiceCredentials::Environment>>()),
    Key(psTarget, "TransformationType=", krBoth, Transformation()),
    Key(psTarget, "RejectedDelimiter=", krBoth, RejectedDelimiter()),
    Key(psTarget, "RejectedQuote=", krBoth, Text<&P::RejectedQuote>()),
    Key(psTarget, "UseOracleDirectPath=", krBoth, ExactFlag<&W::USEDpl>()),
    Key(psTarget, "CommitData=", krBoth, ExactFlag<&W::CommitData>()),
    Key(psTarget, "FireTriggers=", krBoth, ExactFlag<&W::FireTriggers>()),
    Key(psTarget, "KeepIdentity=", krBoth, ExactFlag<&W::KeepIdentity>()),
    Key(psTarget, "KeepNulls=", krBoth, ExactFlag<&W::KeepNulls>()),
    Key(psTarget, "CheckConstraints=", krBoth, ExactFlag<&W::CheckConstraints>()),
    Key(psTarget, "BatchSize=", krBoth, Number<&W::BatchSize>()),
    Key(psTarget, "SQL_SEPARATOR=", krBoth, Separator<In<&W::Sql, &TSqlScripts::Separator>>()),
    Key(psTarget, "Compress=", krLogon, ExactFlag<In<&W::Driver, &TDriverOptions::Compress>>()),
    Key(psTarget, "UseUnicode=", krLogon, ExactFlag<In<&W::Driver, &TDriverOptions::UseUnicode>>()),
    Key(psTarget, "TextMode=", krEditorLogon, ExactFlag<In<&W::Driver, &TDriverOptions::TextMode>>()),
    Key(psTarget, "USESSL=", krLogon, Tls<In<&W::Tls, &TConnectionTls::Mode>>()),
    Key(psTarget, "SSLCACert=", krLogon, Text<In<&W::Tls, &TConnectionTls::CACert>>()),
    Key(psTarget, "SSLCert=", krLogon, Text<In<&W::Tls, &TConnectionTls::Cert>>()),
    Key(psTarget, "SSLKey=", krLogon, Text<In<&W::Tls, &TConnectionTls::Key>>()),
    Key(psTarget, "BDEDriver=", krLogon, Text<In<&W::Driver, &TDriverOptions::BDEDriver>>()),
    Key(psTarget, "BDEParameters=", krLogon, Text<In<&W::Driver, &TDriverOptions::BDEParameters>>()),
    Key(psTarget, "UseUserDefinedSQL=", krBoth, ExactFlag<&W::UseUserDefinedSQL>()),
    Key(psTarget, "SqlInsert=", krBoth, Escaped<&W::SqlInsert>()),
    Key(psTarget, "SqlUpdate=", krBoth, Escaped<&W::SqlUpdate>()),
    Key(psTarget, "SqlDelete=", krBoth, Escaped<&W::SqlDelete>()),
    Key(psTarget, "SqlCount=", krBoth, Escaped<&W::SqlCount>()),
    Key(psTarget, "TargetObjectType=", krBoth, ObjectType()),
};

// LineKey must be in upper case and without the "=". The section number is part of the index key,
// which keeps the "Port=" of the source apart from that of the target.
const TPackageKey *FindKey(TPackageSection Section, const QString &LineKey)
{
    // Built on the first call and only read afterwards; C++ guarantees that the initialisation of
    // a local static runs once, even with several threads.
    static const QHash<QString, const TPackageKey *> keyIndex = [] {
        QHash<QString, const TPackageKey *> index;
        // The loop variable must stay a reference, because its address is stored. A copy would
        // leave the index with pointers to a variable that is gone.
        for (const TPackageKey &key : PackageKeyTable)
            index.insert(QString::number(key.Section) + QLatin1Char(':') +
                             QString::fromLatin1(key.Key).chopped(1).toUpper(),
                         &key);
        return index;
    }();
    // QHash::value gives a null pointer for a key that isn't in the index, and this is how the
    // caller recognises an unknown line.
    return keyIndex.value(QString::number(Section) + QLatin1Char(':') + LineKey);
}

} // namespace

// The span refers to the static table, so it and pointers to its entries stay valid for the whole
// run of the program.
std::span<const TPackageKey> PackageKeys()
{
    return PackageKeyTable;
}

// Asked once for each matched line and again in the Finish step of the optional values. Both must
// get their answer from here, or a key that was skipped could be reset to its default.
bool PackageKeyIsRead(const TPackageKey &Key, TPackageReaderKind Reader, bool ParseConnection,
                      TDataSourceType SourceKind)
{
    const bool editor = Reader == prEditor;
    // The editor takes every logon key of an event-log source.
    const bool logon = ParseConnection || (editor && Key.Section == psSource && SourceKind == dsEventLog);
    // A rule without a case here falls through to the final false, so its keys would be written
    // but silently ignored on reading.
    switch (Key.Rule) {
    case krBoth:
        return true;
    case krEditor:
        return editor;
    case krLogon:
        return logon;
    case krEditorLogon:
        return editor && logon;
    case krLogonServer:
        // With ParseConnection off, a reader other than the editor still takes "OdbcDsnName=" and
        // "Database=" of an event-log source, but not its "Password=".
        return logon || SourceKind == dsEventLog;
    case krLogonDatabase:
        // BrightPearl is let through for the database only: with ParseConnection off its
        // "Database=" is read and its "OdbcDsnName=" is not.
        return logon || SourceKind == dsEventLog || SourceKind == dsBrightPearl;
    }
    return false;
}

// Works in two stages: each line goes to the Read step of its key, then the Finish steps settle
// what needs the whole text. Fields whose keys are missing keep their values, except for the
// select statement and the optional settings, so the records can already hold values from the
// host.
void ReadPackageText(const QStringList &Lines, TPackageReaderKind Reader, bool ParseConnection,
                     const TPackageRecords &Records, const TPackageSourceFieldEvent &OnSourceField,
                     QStringList &SqlBefore, QStringList &SqlAfter)
{
    // Lines and Seen start empty for each call, so nothing collected from one package text can
    // reach the next.
    TPackageReading reading{Records, Reader, ParseConnection, {}, {}};
    // The section names are upper-cased once here because they are compared with the section of
    // every line by a plain, case-sensitive ==.
    const QString sourceSection = QString::fromLatin1(PackageDatasource).toUpper();
    const QString fieldsSection = QString::fromLatin1(PackageSourceFields).toUpper();
    const QString targetSection = QString::fromLatin1(PackageDataTarget).toUpper();
    RunPackageLinePass(
        Lines,
        [&](const QString &Section, const QString &KeyCopy, const QString &Line) {
            const QString lineKey = PackageLineKey(KeyCopy);
            // The header key is tried first and in every section, so "DESCRIPTION" always means
            // the writer's description. A row named "Description=" in another section would never
            // be reached; the reader's description is therefore carried by "ReaderName=".
            const TPackageKey *key = FindKey(psHeader, lineKey);
            if (!key) {
                if (Section == fieldsSection) {
                    // The callback may be empty, in which case the source fields are passed over.
                    // The line is handed on in its stored form, and the return keeps field lines
                    // out of the key lookup.
                    if (OnSourceField)
                        OnSourceField(Line);
                    return;
                }
                // There is no final else: in any other section the key stays null and the line is
                // ignored.
                if (Section == sourceSection)
                    key = FindKey(psSource, lineKey);
                else if (Section == targetSection)
                    key = FindKey(psTarget, lineKey);
            }
            // The rule is tested against the source kind as read so far, not the final one.
            // Unknown keys and keys not meant for this reader are skipped without an error. The
            // value is cut from the original line to keep its case, and the key line only lives
            // for this call, so a Read step must not keep a reference to it.
            if (key && PackageKeyIsRead(*key, Reader, ParseConnection, Records.Reader->ConnectionType))
                key->Read(TPackageKeyLine{*key, KeyCopy, PackageLineValue(Line), reading});
        },
        SqlBefore, SqlAfter);
    // Has to come after the whole pass, because only then is it known which keys are absent, which
    // "TLS=" line was the last and whether a multi-line value is complete. It visits the entire
    // table, not just the keys that were found.
    for (const TPackageKey &key : PackageKeyTable)
        if (key.Finish)
            key.Finish(reading, key);
}

} // namespace ferrolin
