/*
 * Joins the reason and its place into the message and keeps each part readable separately.
 */
#include "script/ScriptError.h"

namespace ferrolin {

EScriptError::EScriptError(const QString &Reason, int Line, int Column)
    : EZelError(QStringLiteral("%1 at line %2, column %3").arg(Reason).arg(Line).arg(Column))
    , FReason(Reason)
    , FLine(Line)
    , FColumn(Column)
{}

} // namespace ferrolin
