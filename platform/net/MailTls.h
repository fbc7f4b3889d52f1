#pragma once

// How a mail client protects its connection (the configuration's TLS value for POP3 and IMAP4).

namespace ferrolin {

enum class TMailTls
{
    None,
    // STARTTLS when the server offers it, else the plain connection.
    Explicit,
    // TLS from the first byte.
    Implicit,
    // STARTTLS, and the session fails when the server does not offer it.
    Required
};

// 1 explicit, 2 implicit, 3 required; every other value none.
TMailTls MailTlsFromSetting(int Value);

} // namespace ferrolin
