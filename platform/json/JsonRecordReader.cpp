#include "platform/json/JsonRecordReader.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsStrings.h"
#include "platform/json/JsonElementStream.h"

#include <QFile>
#include <QLocale>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace ferrolin {

namespace {

using TJson = nlohmann::json;

// The parser holds the bytes from the start of the last string or number until the next one starts:
// that token and the run after it (white space, brackets, separators, true, false and null). Both are
// capped, so that no more than the caps is ever in memory; more is no data a row can take.
constexpr qint64 MaxTextToken = qint64(JsonMaxTextToken);
constexpr qint64 MaxBareToken = qint64(JsonMaxBareToken);

// Measures each token in the bytes before the parser sees them, so that one that grows past its
// cap is refused while only the cap is in memory.
class TTokenCaps
{
public:
    // The bytes of Data up to the one that crosses a cap (all of them when none does).
    size_t Admit(const char *Data, size_t Size)
    {
        for (size_t i = 0; i < Size; ++i) {
            const Cap crossed = Step(static_cast<unsigned char>(Data[i]));
            if (crossed != Cap::None) {
                FFault = Fault(crossed, FOffset + qint64(i) + 1);
                return i;
            }
        }
        FOffset += qint64(Size);
        return Size;
    }
    const QString &FaultText() const { return FFault; }

private:
    enum class Token
    {
        // Also before the first byte and after a string's closing quote.
        Between,
        String,
        Bare
    };
    enum class Cap
    {
        None,
        String,
        Bare,
        Run
    };

    Cap Step(unsigned char C)
    {
        if (FToken == Token::String) {
            if (++FLength > MaxTextToken)
                return Cap::String;
            if (FEscape)
                FEscape = false;
            else if (C == '\\')
                FEscape = true;
            else if (C == '"')
                FToken = Token::Between;
            return Cap::None;
        }
        if (C == '"') {
            // The parser starts its token afresh here, letting go of the run before it.
            FToken = Token::String;
            FLength = 1;
            FRun = 0;
            return Cap::None;
        }
        const bool between = C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '[' || C == ']' ||
                             C == '{' || C == '}' || C == ',' || C == ':';
        if (between) {
            FToken = Token::Between;
        } else {
            if (FToken != Token::Bare) {
                FToken = Token::Bare;
                FLength = 0;
                // A number starts the parser's token afresh too; true, false and null join the run.
                FNumber = C == '-' || (C >= '0' && C <= '9');
                if (FNumber)
                    FRun = 0;
            }
            if (++FLength > MaxBareToken)
                return Cap::Bare;
            if (FNumber)
                return Cap::None;
        }
        return ++FRun > MaxTextToken ? Cap::Run : Cap::None;
    }

    static QString Fault(Cap Crossed, qint64 Position)
    {
        const QString what =
            Crossed == Cap::String ? QStringLiteral("a string is longer than 16 MiB")
            : Crossed == Cap::Bare
                ? QStringLiteral("a number or literal is longer than %1 characters").arg(MaxBareToken)
                : QStringLiteral("more than 16 MiB of white space and brackets stand between two values, "
                                 "counting true, false and null with them");
        return QStringLiteral("%1 (at byte %2)").arg(what).arg(Position);
    }

    Token FToken = Token::Between;
    // The bytes of the string or bare token being read.
    qint64 FLength = 0;
    bool FNumber = false;
    // The bytes since the last string or number ended.
    qint64 FRun = 0;
    bool FEscape = false;
    qint64 FOffset = 0;
    QString FFault;
};

// The file in blocks; the bytes just before the read position stay in memory, so that the text of
// the number the parser has just read can be taken from there.
class TFileBuffer : public std::streambuf
{
public:
    static constexpr size_t Keep = 64;

    explicit TFileBuffer(const QString &FileName)
    {
        FHandle = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
        if (FHandle < 0)
            throw EZelError(QStringLiteral("Cannot open the JSON file \"%1\": %2")
                                .arg(FileName, QString::fromLocal8Bit(std::strerror(errno))));
        FBuffer.resize(Keep + JsonReadBlock(FHandle));
        setg(FBuffer.data() + Keep, FBuffer.data() + Keep, FBuffer.data() + Keep);
    }
    ~TFileBuffer() override { ::close(FHandle); }
    TFileBuffer(const TFileBuffer &) = delete;
    TFileBuffer &operator=(const TFileBuffer &) = delete;

    // The bytes read so far that are still in memory, the last one first at End - 1.
    const char *Begin() const { return eback(); }
    const char *End() const { return gptr(); }
    bool Failed() const { return FFailed; }
    // Why the bytes were cut short: a token past its cap; empty when they were not.
    const QString &TooLong() const { return FCaps.FaultText(); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const size_t kept = std::min<size_t>(Keep, size_t(gptr() - eback()));
        std::memmove(FBuffer.data() + Keep - kept, gptr() - kept, kept);
        if (!FCaps.FaultText().isEmpty())
            return traits_type::eof();
        ssize_t read = 0;
        do {
            read = ::read(FHandle, FBuffer.data() + Keep, FBuffer.size() - Keep);
        } while (read < 0 && errno == EINTR);
        if (read <= 0) {
            FFailed = read < 0;
            return traits_type::eof();
        }
        read = ssize_t(FCaps.Admit(FBuffer.data() + Keep, size_t(read)));
        if (read == 0)
            return traits_type::eof();
        setg(FBuffer.data() + Keep - kept, FBuffer.data() + Keep, FBuffer.data() + Keep + read);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::vector<char> FBuffer;
    int FHandle = -1;
    bool FFailed = false;
    TTokenCaps FCaps;
};

// The parser's message quotes the token it stopped at, which may be megabytes long: the log gets
// its start only.
QString ShortenedQuote(const QString &Message)
{
    static const QString quote = QStringLiteral("; last read: '");
    const qsizetype start = Message.indexOf(quote);
    if (start < 0)
        return ValueForLog(Message);
    QString token = Message.mid(start + quote.size());
    if (token.endsWith(QLatin1Char('\'')))
        token.chop(1);
    return Message.left(start) + quote + ValueForLog(token) + QLatin1Char('\'');
}

QString tooManyColumns()
{
    return QStringLiteral("its objects have more than %1 member names (columns), the most read")
        .arg(QLocale(QLocale::English).toString(JsonMaxColumns));
}

// Follows the parser's events: finds the array, counts its elements or builds each element's texts.
class TRecordEvents : public nlohmann::json_sax<TJson>
{
public:
    // Counting (no OnRecord) collects the columns into Names and Columns; reading matches the
    // members to them.
    TRecordEvents(const TFileBuffer &Buffer, const std::optional<QString> &RootNode,
                  const std::function<bool(const TJsonRecord &)> *OnRecord, QStringList &Names,
                  std::unordered_map<std::string, qsizetype> &Columns)
        : FBuffer(Buffer)
        , FOnRecord(OnRecord)
        , FNames(Names)
        , FColumns(Columns)
    {
        if (RootNode)
            FRootNode = RootNode->toStdString();
        FHasRoot = RootNode.has_value();
        if (!Counting())
            FRecord.Values.resize(size_t(FNames.size()));
    }

    qint64 Elements = 0;
    QString Fault;
    bool Stopped = false;
    bool Found() const { return FArrayDepth > 0; }

    bool null() override { return Primitive(Literal::Null, "null"); }
    bool boolean(bool Value) override
    {
        return Primitive(Value ? Literal::True : Literal::False, Value ? "true" : "false");
    }
    bool number_integer(number_integer_t) override { return Number(); }
    bool number_unsigned(number_unsigned_t) override { return Number(); }
    bool number_float(number_float_t, const string_t &Text) override
    {
        FToken = Text;
        return Primitive(Literal::Number, FToken.c_str());
    }
    bool string(string_t &Value) override
    {
        FString = &Value;
        const bool result = Primitive(Literal::String, nullptr);
        FString = nullptr;
        return result;
    }
    bool binary(binary_t &) override { return Fail(QStringLiteral("binary values are not JSON text")); }

    bool key(string_t &Name) override
    {
        if (FDepth == 1 && FHasRoot && !Found() && FArrayDepth == 0)
            FRootPending = !FRootSeen && Name == FRootNode;
        if (FCapture > 0) {
            Separate();
            FText += TJson(Name).dump();
            FText += ':';
            FAfterKey = true;
        } else if (InRecord() && FDepth == FArrayDepth + 1) {
            if (Counting()) {
                if (FColumns.try_emplace(Name, FNames.size()).second) {
                    if (FNames.size() == JsonMaxColumns)
                        return Fail(tooManyColumns());
                    FNames.append(QString::fromStdString(Name));
                }
            } else {
                const auto column = FColumns.find(Name);
                FMember = column == FColumns.end() ? -1 : column->second;
                if (FMember >= 0) {
                    FRecord.Members.push_back(FMember);
                    FRecord.Values[size_t(FMember)].clear();
                }
            }
        }
        return true;
    }

    bool start_object(std::size_t) override
    {
        if (!Seeking() && !Structure(true))
            return false;
        if (Seeking()) {
            if (FDepth == 0 && !FHasRoot)
                return Fail(QStringLiteral("the document is no array"));
            if (FRootPending && FDepth == 1)
                return Fail(
                    QStringLiteral("the member \"%1\" is no array").arg(QString::fromStdString(FRootNode)));
        }
        ++FDepth;
        return true;
    }
    bool end_object() override
    {
        --FDepth;
        return EndStructure(true);
    }
    bool start_array(std::size_t) override
    {
        if (Seeking()) {
            if (FDepth == 0 && FHasRoot)
                return Fail(QStringLiteral("the document is no object"));
            if ((FDepth == 0 && !FHasRoot) || (FDepth == 1 && FRootPending)) {
                FArrayDepth = FDepth + 1;
                FRootSeen = true;
                FRootPending = false;
            }
        } else if (!Structure(false)) {
            return false;
        }
        ++FDepth;
        return true;
    }
    bool end_array() override
    {
        --FDepth;
        if (Found() && !FDone && FDepth == FArrayDepth - 1) {
            FDone = true;
            return true;
        }
        return EndStructure(false);
    }

    bool parse_error(std::size_t Position, const std::string &,
                     const nlohmann::detail::exception &Error) override
    {
        if (!Stopped && Fault.isEmpty())
            Fault = QStringLiteral("%1 (at byte %2)")
                        .arg(ShortenedQuote(QString::fromUtf8(Error.what())))
                        .arg(Position);
        return false;
    }

    // After the document: the array must have been there.
    void Finish()
    {
        if (Fault.isEmpty() && !Found())
            Fault = FHasRoot ? QStringLiteral("the top-level object has no member \"%1\"")
                                   .arg(QString::fromStdString(FRootNode))
                             : QStringLiteral("the document is no array");
    }

private:
    enum class Literal
    {
        Null,
        True,
        False,
        Number,
        String
    };

    bool Seeking() const { return !Found() || FDone; }
    bool InRecord() const { return FInRecord; }
    bool Counting() const { return FOnRecord == nullptr; }

    bool Fail(const QString &What)
    {
        Fault = What;
        return false;
    }

    // Integers come without their text: it is taken from the bytes just read (the parser has read
    // one character past the number).
    bool Number()
    {
        const char *end = FBuffer.End() - 1;
        const char *start = end;
        while (start > FBuffer.Begin() && ((start[-1] >= '0' && start[-1] <= '9') || start[-1] == '-'))
            --start;
        FToken.assign(start, end);
        return Primitive(Literal::Number, FToken.c_str());
    }

    void Separate()
    {
        if (FAfterKey) {
            FAfterKey = false;
            return;
        }
        if (FNeedComma.back())
            FText += ',';
        FNeedComma.back() = true;
    }

    bool Primitive(Literal Kind, const char *Json)
    {
        if (Seeking()) {
            if (FDepth == 0)
                return Fail(FHasRoot ? QStringLiteral("the document is no object")
                                     : QStringLiteral("the document is no array"));
            if (FRootPending && FDepth == 1)
                return Fail(
                    QStringLiteral("the member \"%1\" is no array").arg(QString::fromStdString(FRootNode)));
            return true;
        }
        if (FDepth == FArrayDepth) {
            // An element that is no object.
            if (!Counting())
                FRecord.Text = Kind == Literal::String ? QString::fromStdString(TJson(*FString).dump())
                                                       : QString::fromLatin1(Json);
            return Element(false);
        }
        if (Counting() || FSkip > 0)
            return true;
        if (FCapture > 0) {
            Separate();
            if (Kind == Literal::String)
                FText += TJson(*FString).dump();
            else
                FText += Json;
            return true;
        }
        if (InRecord() && FDepth == FArrayDepth + 1 && FMember >= 0) {
            QString &text = FRecord.Values[size_t(FMember)];
            switch (Kind) {
            case Literal::Null:
                text = QStringLiteral("null");
                break;
            case Literal::True:
                text = QStringLiteral("True");
                break;
            case Literal::False:
                text = QStringLiteral("False");
                break;
            case Literal::Number:
                text = QString::fromLatin1(Json);
                break;
            case Literal::String:
                text = QString::fromStdString(*FString);
                break;
            }
        }
        return true;
    }

    // The start of an object (Object) or an array inside the records array.
    bool Structure(bool Object)
    {
        if (FDepth == FArrayDepth) {
            if (Object) {
                FInRecord = true;
                if (!Counting())
                    FRecord.Members.clear();
                return true;
            }
            // An array as an element: no object; its text is kept for the rejected row.
            FInRecord = false;
            if (Counting()) {
                ++FSkip;
                return true;
            }
            FText = '[';
            FNeedComma.assign(1, false);
            FCapture = 1;
            FElementCapture = true;
            return true;
        }
        if (Counting() || FSkip > 0) {
            if (FSkip > 0)
                ++FSkip;
            return true;
        }
        if (FCapture > 0) {
            Separate();
            FText += Object ? '{' : '[';
            FNeedComma.push_back(false);
            ++FCapture;
            return true;
        }
        if (InRecord() && FDepth == FArrayDepth + 1) {
            if (Object || FMember < 0) {
                // A member holding an object gives an empty text; one of no column is passed over.
                ++FSkip;
            } else {
                FText = '[';
                FNeedComma.assign(1, false);
                FCapture = 1;
            }
        }
        return true;
    }

    bool EndStructure(bool Object)
    {
        if (Seeking())
            return true;
        if (FSkip > 0) {
            --FSkip;
            if (FSkip == 0 && FDepth == FArrayDepth)
                return Element(false);
            return true;
        }
        if (FCapture > 0) {
            FText += Object ? '}' : ']';
            FNeedComma.pop_back();
            if (--FCapture == 0) {
                if (FElementCapture) {
                    FElementCapture = false;
                    FRecord.Text = QString::fromStdString(FText);
                    return Element(false);
                }
                FRecord.Values[size_t(FMember)] = QString::fromStdString(FText);
            }
            return true;
        }
        if (Object && FDepth == FArrayDepth && FInRecord) {
            FInRecord = false;
            return Element(true);
        }
        return true;
    }

    bool Element(bool IsObject)
    {
        const qint64 index = Elements++;
        if (Counting())
            return true;
        FRecord.Index = index;
        FRecord.IsObject = IsObject;
        const bool more = (*FOnRecord)(FRecord);
        if (!more)
            Stopped = true;
        return more;
    }

    const TFileBuffer &FBuffer;
    const std::function<bool(const TJsonRecord &)> *FOnRecord;
    QStringList &FNames;
    std::unordered_map<std::string, qsizetype> &FColumns;
    std::string FRootNode;
    bool FHasRoot = false;
    bool FRootPending = false;
    bool FRootSeen = false;
    int FDepth = 0;
    // Depth inside the records array (1 for the document's own array); 0 until it is found.
    int FArrayDepth = 0;
    bool FDone = false;
    bool FInRecord = false;
    TJsonRecord FRecord;
    // The column of the member being read; -1 for a name of no column.
    qsizetype FMember = -1;
    int FSkip = 0;
    int FCapture = 0;
    // The text being captured is an element of the array (no object), not a member's value.
    bool FElementCapture = false;
    bool FAfterKey = false;
    std::vector<bool> FNeedComma;
    std::string FText;
    std::string FToken;
    string_t *FString = nullptr;
};

void run(const QString &FileName, const std::optional<QString> &RootNode,
         const std::function<bool(const TJsonRecord &)> *OnRecord, qint64 *Count, QStringList &Names,
         std::unordered_map<std::string, qsizetype> &Columns)
{
    TFileBuffer buffer(FileName);
    std::istream stream(&buffer);
    TRecordEvents events(buffer, RootNode, OnRecord, Names, Columns);
    TJson::sax_parse(stream, &events);
    if (events.Stopped)
        return;
    if (buffer.Failed())
        events.Fault = QStringLiteral("the file cannot be read");
    if (!buffer.TooLong().isEmpty())
        events.Fault = buffer.TooLong();
    events.Finish();
    if (!events.Fault.isEmpty())
        throw EZelError(
            QStringLiteral("The JSON file \"%1\" cannot be read: %2").arg(FileName, events.Fault));
    if (Count)
        *Count = events.Elements;
}

// The fast reading: the elements cut out of the file by TJsonElementStream, each parsed by simdjson.
// It gives the texts the careful reading above gives; where it cannot vouch for a document, that one
// reads it.

namespace sj = simdjson;

std::optional<std::string> rootName(const std::optional<QString> &RootNode)
{
    return RootNode ? std::optional<std::string>(RootNode->toStdString()) : std::nullopt;
}

bool parsesWhole(void *Parser, const char *Text, size_t Size)
{
    return static_cast<sj::dom::parser *>(Parser)->parse(Text, Size, false).error() == sj::SUCCESS;
}

bool checkedBefore(void *, const char *, size_t)
{
    return true;
}

// The member names of the last object with their columns: the objects of a file mostly have the same
// names in the same order, which then need no look-up.
class TNameCache
{
public:
    // The column of the I-th member named Name; Find looks up one not cached.
    template<typename F>
    qsizetype Column(size_t I, std::string_view Name, F Find)
    {
        if (I < FNames.size() && FNames[I].first == Name)
            return FNames[I].second;
        if (I >= FNames.size())
            FNames.resize(I + 1);
        FNames[I].first.assign(Name);
        FNames[I].second = Find();
        return FNames[I].second;
    }

private:
    std::vector<std::pair<std::string, qsizetype>> FNames;
};

bool fastCount(const QString &FileName, const std::optional<QString> &RootNode, qint64 &Count,
               QStringList &Names, std::unordered_map<std::string, qsizetype> &Columns)
{
    sj::dom::parser parser;
    TJsonElementStream stream(FileName, rootName(RootNode), sj::SIMDJSON_PADDING, &parsesWhole, &parser);
    TNameCache cache;
    qint64 count = 0;
    for (;;) {
        const TJsonElementStream::TNext next = stream.Next();
        if (next == TJsonElementStream::TNext::Unsure)
            return false;
        if (next == TJsonElementStream::TNext::End)
            break;
        const std::string_view text = stream.Text();
        sj::dom::element element;
        if (parser.parse(text.data(), text.size(), false).get(element) != sj::SUCCESS)
            return false;
        ++count;
        sj::dom::object object;
        if (element.get_object().get(object) != sj::SUCCESS)
            continue;
        size_t i = 0;
        for (const sj::dom::key_value_pair member : object) {
            cache.Column(i++, member.key, [&] {
                const auto added = Columns.try_emplace(std::string(member.key), Names.size());
                if (added.second) {
                    if (Names.size() == JsonMaxColumns)
                        throw EZelError(QStringLiteral("The JSON file \"%1\" cannot be read: %2")
                                            .arg(FileName, tooManyColumns()));
                    Names.append(QString::fromUtf8(member.key.data(), qsizetype(member.key.size())));
                }
                return added.first->second;
            });
        }
    }
    Count = count;
    return true;
}

[[noreturn]] void changedWhileRead(const QString &FileName)
{
    throw EZelError(
        QStringLiteral("The JSON file \"%1\" cannot be read: it changed while it was read").arg(FileName));
}

// Reads the element a fast count has checked: a fault means the file changed since.
class TFastElement
{
public:
    explicit TFastElement(const QString &FileName)
        : FFileName(FileName)
    {}

    template<typename T>
    T Got(sj::simdjson_result<T> &&Result) const
    {
        T value;
        if (std::move(Result).get(value) != sj::SUCCESS)
            changedWhileRead(FFileName);
        return value;
    }

    // The JSON text of a number as written.
    static std::string_view Written(std::string_view Token)
    {
        while (!Token.empty() &&
               (Token.back() == ' ' || Token.back() == '\t' || Token.back() == '\n' || Token.back() == '\r'))
            Token.remove_suffix(1);
        return Token;
    }

    // A string as the careful reading writes it: quoted, with the quote, the backslash and the
    // control characters escaped.
    static void AppendQuoted(std::string &Out, std::string_view Text)
    {
        Out += '"';
        for (const char ch : Text) {
            switch (ch) {
            case '"':
                Out += "\\\"";
                break;
            case '\\':
                Out += "\\\\";
                break;
            case '\b':
                Out += "\\b";
                break;
            case '\f':
                Out += "\\f";
                break;
            case '\n':
                Out += "\\n";
                break;
            case '\r':
                Out += "\\r";
                break;
            case '\t':
                Out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    Out += "\\u00";
                    Out += hex[(ch >> 4) & 0xF];
                    Out += hex[ch & 0xF];
                } else {
                    Out += ch;
                }
            }
        }
        Out += '"';
    }

    // The compact JSON text of an array or object.
    void AppendCompact(std::string &Out, sj::ondemand::value &Value)
    {
        switch (Got(Value.type())) {
        case sj::ondemand::json_type::array: {
            Out += '[';
            bool first = true;
            for (auto item : Got(Value.get_array())) {
                sj::ondemand::value v = Got(std::move(item));
                if (!first)
                    Out += ',';
                first = false;
                AppendCompact(Out, v);
            }
            Out += ']';
            break;
        }
        case sj::ondemand::json_type::object: {
            Out += '{';
            bool first = true;
            for (auto member : Got(Value.get_object())) {
                sj::ondemand::field f = Got(std::move(member));
                if (!first)
                    Out += ',';
                first = false;
                AppendQuoted(Out, Got(f.unescaped_key()));
                Out += ':';
                sj::ondemand::value v = f.value();
                AppendCompact(Out, v);
            }
            Out += '}';
            break;
        }
        case sj::ondemand::json_type::string:
            AppendQuoted(Out, Got(Value.get_string()));
            break;
        case sj::ondemand::json_type::number:
            Out += Written(Value.raw_json_token());
            break;
        case sj::ondemand::json_type::boolean:
            Out += Got(Value.get_bool()) ? "true" : "false";
            break;
        case sj::ondemand::json_type::null:
            Out += "null";
            break;
        }
    }

    // A member's text: strings unescaped, numbers as written, True, False, null, an array as its
    // compact text, an object as an empty text.
    void MemberText(sj::ondemand::value &Value, QString &Text)
    {
        switch (Got(Value.type())) {
        case sj::ondemand::json_type::string: {
            const std::string_view s = Got(Value.get_string());
            Text = QString::fromUtf8(s.data(), qsizetype(s.size()));
            break;
        }
        case sj::ondemand::json_type::number: {
            const std::string_view n = Written(Value.raw_json_token());
            Text = QString::fromLatin1(n.data(), qsizetype(n.size()));
            break;
        }
        case sj::ondemand::json_type::boolean:
            Text = Got(Value.get_bool()) ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case sj::ondemand::json_type::null:
            Text = QStringLiteral("null");
            break;
        case sj::ondemand::json_type::object:
            Text.clear();
            break;
        case sj::ondemand::json_type::array:
            FText.clear();
            AppendCompact(FText, Value);
            Text = QString::fromStdString(FText);
            break;
        }
    }

    // An element that is no object: its compact JSON text.
    QString ElementText(sj::ondemand::document &Element)
    {
        FText.clear();
        switch (Got(Element.type())) {
        case sj::ondemand::json_type::array:
        case sj::ondemand::json_type::object: {
            sj::ondemand::value whole = Got(Element.get_value());
            AppendCompact(FText, whole);
            break;
        }
        case sj::ondemand::json_type::string:
            AppendQuoted(FText, Got(Element.get_string()));
            break;
        case sj::ondemand::json_type::number:
            FText += Written(Got(Element.raw_json_token()));
            break;
        case sj::ondemand::json_type::boolean:
            FText += Got(Element.get_bool()) ? "true" : "false";
            break;
        case sj::ondemand::json_type::null:
            FText += "null";
            break;
        }
        return QString::fromStdString(FText);
    }

private:
    QString FFileName;
    std::string FText;
};

void fastRead(const QString &FileName, const std::optional<QString> &RootNode,
              const std::function<bool(const TJsonRecord &)> &OnRecord, const QStringList &Names,
              const std::unordered_map<std::string, qsizetype> &Columns)
{
    sj::ondemand::parser parser;
    TJsonElementStream stream(FileName, rootName(RootNode), sj::SIMDJSON_PADDING, &checkedBefore, nullptr);
    TFastElement reading(FileName);
    TNameCache cache;
    TJsonRecord record;
    record.Values.resize(size_t(Names.size()));
    for (qint64 index = 0;; ++index) {
        const TJsonElementStream::TNext next = stream.Next();
        if (next == TJsonElementStream::TNext::End)
            return;
        if (next == TJsonElementStream::TNext::Unsure)
            changedWhileRead(FileName);
        const std::string_view text = stream.Text();
        sj::ondemand::document element =
            reading.Got(parser.iterate(text.data(), text.size(), text.size() + sj::SIMDJSON_PADDING));
        record.Index = index;
        record.IsObject = reading.Got(element.type()) == sj::ondemand::json_type::object;
        if (record.IsObject) {
            record.Members.clear();
            size_t i = 0;
            for (auto member : reading.Got(element.get_object())) {
                sj::ondemand::field field = reading.Got(std::move(member));
                const std::string_view name = reading.Got(field.unescaped_key());
                const qsizetype column = cache.Column(i++, name, [&] {
                    const auto found = Columns.find(std::string(name));
                    return found == Columns.end() ? qsizetype(-1) : found->second;
                });
                if (column < 0)
                    continue;
                record.Members.push_back(column);
                sj::ondemand::value value = field.value();
                reading.MemberText(value, record.Values[size_t(column)]);
            }
        } else {
            record.Text = reading.ElementText(element);
        }
        if (!OnRecord(record))
            return;
    }
}

} // namespace

TJsonRecordReader::TJsonRecordReader(const QString &FileName, std::optional<QString> RootNode)
    : FFileName(FileName)
    , FRootNode(std::move(RootNode))
{}

qint64 TJsonRecordReader::Count()
{
    qint64 count = 0;
    FNames.clear();
    FColumns.clear();
    FFast = fastCount(FFileName, FRootNode, count, FNames, FColumns);
    if (!FFast) {
        FNames.clear();
        FColumns.clear();
        run(FFileName, FRootNode, nullptr, &count, FNames, FColumns);
    }
    FCounted = true;
    return count;
}

void TJsonRecordReader::Read(const std::function<bool(const TJsonRecord &Record)> &OnRecord)
{
    FERROLIN_ASSERT(FCounted, "the records are counted before they are read");
    if (FFast)
        fastRead(FFileName, FRootNode, OnRecord, FNames, FColumns);
    else
        run(FFileName, FRootNode, &OnRecord, nullptr, FNames, FColumns);
}

} // namespace ferrolin
