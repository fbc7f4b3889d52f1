#pragma once

// Settings of the network clients and listeners that no package field holds: where the trusted
// certificate authorities and the known SSH host keys are, how long a peer may stay silent, and how
// much a listener accepts from one peer.
//
// Each is read from an environment variable when first asked for (names below) and can be replaced
// by a setter, as tests do.

#include <QString>

#include <chrono>

namespace ferrolin {

struct TNetSettings
{
    // FERROLIN_CA_FILE: a PEM file of certificate authorities that TLS peers are checked against
    // in place of the system's store. Empty: the system's store.
    QString CaFile;
    // FERROLIN_SSH_KNOWN_HOSTS: the OpenSSH known-hosts file whose keys SSH servers must show.
    // Default: ~/.ssh/known_hosts.
    QString KnownHostsFile;
    // FERROLIN_NET_TIMEOUT (seconds): how long a client waits for a silent server. Default 60.
    std::chrono::milliseconds ClientTimeOut{60000};
    // FERROLIN_HL7_MAX_FRAME (bytes): the largest HL7 message a listener takes. Default 1 MiB;
    // never below 16384.
    qint64 MaxHl7Frame = 1024 * 1024;
    // FERROLIN_HL7_IDLE_TIMEOUT (seconds): how long an HL7 listener keeps a connection on which
    // nothing arrives. Default 60.
    std::chrono::milliseconds Hl7IdleTimeOut{60000};
    // FERROLIN_HTTP_MAX_BODY (bytes): the largest request body the HTTP listener takes. Default 64 MiB.
    qint64 MaxHttpBody = 64 * 1024 * 1024;
    // FERROLIN_HTTP_READ_TIMEOUT (seconds): how long the HTTP listener waits for the rest of a
    // request. Default 30.
    std::chrono::milliseconds HttpReadTimeOut{30000};
    // FERROLIN_HTTP_MAX_CONNECTIONS: how many connections the HTTP listener serves at once (each
    // may hold a body up to MaxHttpBody); others are answered 503. Default 8.
    qint64 MaxHttpConnections = 8;
};

// The current settings (read from the environment on the first call).
const TNetSettings &NetSettings();
void SetNetSettings(const TNetSettings &Value);
// The settings the environment gives, without keeping them.
TNetSettings NetSettingsFromEnvironment();

} // namespace ferrolin
