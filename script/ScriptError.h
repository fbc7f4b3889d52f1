#pragma once

// An error of a script with the place it was found: line and column from 1.

#include "foundation/ZelException.h"

#include <QString>

namespace ferrolin {

class EScriptError : public EZelError
{
public:
    EScriptError(const QString &Reason, int Line, int Column);

    const QString &Reason() const { return FReason; }
    int Line() const { return FLine; }
    int Column() const { return FColumn; }

private:
    QString FReason;
    int FLine;
    int FColumn;
};

} // namespace ferrolin
