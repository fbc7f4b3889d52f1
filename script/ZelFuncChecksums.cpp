/*
 * Turns each algorithm number into two script functions of two arguments, one for a text and one
 * for a file. Both take their names from one table, built at the first lookup, and hand the second
 * argument on as an integer.
 */
#include "script/ZelFuncChecksums.h"

#include "foundation/ZelSettings.h"
#include "script/ScriptInterpreter.h"
#include "script/ZelFunctionSupport.h"
#include "script/ZelToolsCRC.h"

#include <array>

namespace ferrolin {

namespace {

// The registered names must outlive the registration: the errors of a call quote them.
struct TChecksumNames
{
    QByteArray Text;
    QByteArray File;
};

const TChecksumNames &namesOf(TZelChecksum Algorithm)
{
    // Built once and kept until the program ends, so the constData pointers given to
    // AddZelFunction stay valid.
    static const auto names = [] {
        std::array<TChecksumNames, ZelChecksumCount> all;
        for (int i = 0; i < ZelChecksumCount; ++i) {
            // The enum value is the array index, so the algorithms must run from 0 to
            // ZelChecksumCount - 1 without gaps.
            all[i].Text = ZelChecksumName(TZelChecksum(i));
            all[i].File = "File" + all[i].Text;
        }
        return all;
    }();
    return names[Algorithm];
}

} // namespace

void RegisterZelChecksumFunctions(TScriptAdapter &Adapter)
{
    for (int i = 0; i < ZelChecksumCount; ++i) {
        const TZelChecksum algorithm = TZelChecksum(i);
        // The algorithm is captured by value because the call comes after this loop variable is
        // gone.
        AddZelFunction(Adapter, namesOf(algorithm).Text.constData(), 2,
                       [algorithm](TScriptValue &Result, const TScriptArgs &Args) {
                           Result = ZelChecksumOfBytes(algorithm, StringToAnsi(Args[0].toText()),
                                                       Args[1].toInteger());
                       });
    }
    for (int i = 0; i < ZelChecksumCount; ++i) {
        const TZelChecksum algorithm = TZelChecksum(i);
        AddZelFunction(Adapter, namesOf(algorithm).File.constData(), 2,
                       [algorithm](TScriptValue &Result, const TScriptArgs &Args) {
                           Result = ZelChecksumOfFile(algorithm, ScriptAbsolutePath(Args[0].toText()),
                                                      Args[1].toInteger());
                       });
    }
}

} // namespace ferrolin
