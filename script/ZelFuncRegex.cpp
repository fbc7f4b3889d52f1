/*
 * Tests texts against Perl-compatible expressions through PCRE2. A call goes to its thread's
 * TExpressionCache, which finds or compiles the expression and then runs the match under limits
 * held in one shared match context. Faults in compiling and matching come out as EZelError; a text
 * that merely does not match gives false.
 */
#include "script/ZelFuncRegex.h"

#include "script/ZelFunctionSupport.h"

#include <QHash>

// Must stand before the include: it maps the generic pcre2 names to the 16-bit functions, so that
// QString's UTF-16 data is passed without conversion.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>
#include <unordered_map>

namespace ferrolin {

namespace {

QString pcreMessage(int Code)
{
    PCRE2_UCHAR16 buffer[256];
    // The buffer size is given in code units, not bytes. A negative length means PCRE2 has no text
    // for the code or the buffer is too small, and the number is shown instead.
    const int length = pcre2_get_error_message(Code, buffer, sizeof buffer / sizeof buffer[0]);
    return length < 0 ? QStringLiteral("error %1").arg(Code)
                      : QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

// One compiled expression with the match data its matches fill.
class TCompiledExpression
{
public:
    explicit TCompiledExpression(const QString &Expression)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // Texts may hold a lone surrogate: it simply matches nothing instead of failing the match.
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(Expression.utf16()), Expression.size(),
                              PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        // Throwing here skips the destructor, which is harmless because nothing has been allocated
        // when FCode is null.
        if (!FCode)
            throw EZelError(QStringLiteral("Error in regular expression at offset %1: %2")
                                .arg(offset)
                                .arg(pcreMessage(error)));
        FMatch = pcre2_match_data_create_from_pattern(FCode, nullptr);
    }
    ~TCompiledExpression()
    {
        pcre2_match_data_free(FMatch);
        pcre2_code_free(FCode);
    }
    // The object owns both PCRE2 pointers, so a copy would free them twice.
    TCompiledExpression(const TCompiledExpression &) = delete;
    TCompiledExpression &operator=(const TCompiledExpression &) = delete;

    bool Matches(const QString &S, pcre2_match_context *Context) const
    {
        // PCRE2_NOTEMPTY rejects empty matches: "a*" fails on "bbb" but matches the "a" in "bab".
        // FMatch is overwritten by each call even though the method is const, so one object must
        // not match in two threads at once.
        const int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR16>(S.utf16()), S.size(), 0,
                                   PCRE2_NOTEMPTY, FMatch, Context);
        // Zero is a match too: it only says that the match data had no room for all the groups.
        if (rc >= 0)
            return true;
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
            throw EZelError(
                QStringLiteral("The regular expression needs more work than one match may take (%1)")
                    .arg(pcreMessage(rc)));
        throw EZelError(QStringLiteral("Regular expression match failed: %1").arg(pcreMessage(rc)));
    }

private:
    pcre2_code *FCode = nullptr;
    pcre2_match_data *FMatch = nullptr;
};

// The expressions this thread has compiled. A calculation uses a few, so a full cache (a script
// that builds its expressions per row) is simply emptied.
class TExpressionCache
{
public:
    TExpressionCache()
        : FContext(pcre2_match_context_create(nullptr))
    {
        pcre2_set_match_limit(FContext, ZelRegexMatchLimit);
        pcre2_set_depth_limit(FContext, ZelRegexDepthLimit);
        pcre2_set_heap_limit(FContext, ZelRegexHeapLimitKiB);
    }
    ~TExpressionCache() { pcre2_match_context_free(FContext); }
    TExpressionCache(const TExpressionCache &) = delete;
    TExpressionCache &operator=(const TExpressionCache &) = delete;

    bool Matches(const QString &S, const QString &Expression)
    {
        auto found = FCompiled.find(Expression);
        if (found == FCompiled.end()) {
            // Compiled before the cache is touched, so a faulty expression raises without emptying
            // it or leaving an entry behind.
            auto compiled = std::make_unique<TCompiledExpression>(Expression);
            // With 64 expressions held, a 65th empties the map and becomes its only entry. The old
            // iterator is not used again, since emplace supplies a new one.
            if (FCompiled.size() >= MaxEntries)
                FCompiled.clear();
            found = FCompiled.emplace(Expression, std::move(compiled)).first;
        }
        return found->second->Matches(S, FContext);
    }

private:
    static constexpr size_t MaxEntries = 64;
    struct THash
    {
        size_t operator()(const QString &Text) const { return qHash(Text); }
    };
    pcre2_match_context *FContext;
    std::unordered_map<QString, std::unique_ptr<TCompiledExpression>, THash> FCompiled;
};

} // namespace

bool ZelRegularExpressionMatches(const QString &S, const QString &Expression)
{
    // One cache per thread keeps the match data and the context unshared, so no lock is needed.
    thread_local TExpressionCache cache;
    return cache.Matches(S, Expression);
}

void RegisterZelRegexFunctions(TScriptAdapter &Adapter)
{
    AddZelFunction(Adapter, "RegularExpression", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = ZelRegularExpressionMatches(Args[0].toText(), Args[1].toText());
    });
}

} // namespace ferrolin
