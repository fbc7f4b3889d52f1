#pragma once

// An error that the Oracle client reported: the message as the client gives it ("ORA-nnnnn: ...")
// and the Oracle error number.

#include "foundation/ZelException.h"

namespace ferrolin {

class EOracleError : public EZelError
{
public:
    EOracleError(const QString &Message, int ErrorCode)
        : EZelError(Message)
        , FErrorCode(ErrorCode)
    {}

    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode = 0;
};

} // namespace ferrolin
