/*
 * Maps the configuration's integer to a TLS mode; zero, negative and unlisted numbers all become
 * None instead of an error.
 */
#include "platform/net/MailTls.h"

namespace ferrolin {

TMailTls MailTlsFromSetting(int Value)
{
    switch (Value) {
    case 1:
        return TMailTls::Explicit;
    case 2:
        return TMailTls::Implicit;
    case 3:
        return TMailTls::Required;
    default:
        return TMailTls::None;
    }
}

} // namespace ferrolin
