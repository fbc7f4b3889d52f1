#!/usr/bin/env bash
# Installs the Debian 12 packages that Ferrolin's build and tests need. Idempotent, non-interactive.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh must run as root (it calls apt-get)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# Keep package scripts from starting services: tests start their own servers on 127.0.0.1.
if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d
fi

packages=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git
    # the layer check and the test servers' helpers
    python3
    # test and benchmark frameworks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # runtime library of the whole system
    qt6-base-dev
    # foundation
    libbz2-dev libgcrypt20-dev libxml2-dev
    # ODBC driver manager and the drivers the tests use
    unixodbc unixodbc-dev libsqliteodbc odbc-postgresql odbc-mariadb tdsodbc
    # the Access source's driver (MDBTools: reads .mdb and .accdb files, never writes them)
    odbc-mdbtools
    # databases for the tests and benchmarks
    sqlite3 libsqlite3-dev postgresql-15 postgresql-client-15 libpq-dev
    mariadb-server mariadb-client
    # client libraries of the database-access layer, the Firebird 3 test server and its tools
    libmariadb-dev firebird-dev firebird3.0-server firebird3.0-utils
    # benchmark peer of the PostgreSQL loader
    pgloader
    # script language and its checksum functions; the time-zone database of its date functions; the
    # embedded Python runner
    libpcre2-dev zlib1g-dev tzdata python3.11-dev
    # web-service clients and their HTTPS test servers
    libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev libxslt1-dev qt6-networkauth-dev
    # document sources: workbooks, XML with XSLT, JSON, RSS feeds over HTTPS, and their test fixtures
    libzip-dev libgsf-1-dev libxlsxwriter-dev python3-xlwt python3-xlrd libxslt1-dev nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev python3 openssl
    # directory and system sources: the journal (and the tool that makes test journals), LDAP with a
    # test slapd, the JVM of the JDBC bridge with the JDBC drivers of the tests
    libsystemd-dev systemd-journal-remote libldap-dev slapd ldap-utils openjdk-17-jdk-headless
    libxerial-sqlite-jdbc-java libh2-java
    # network sources: mail, FTP and SFTP clients, MIME, and their test servers
    libgmime-3.0-dev libssh2-1-dev dovecot-imapd dovecot-pop3d vsftpd openssh-server openssh-client
    # the libraries of ProFTPD (FTP's HOST command tests), which is unpacked below
    libacl1 libcap2 libhiredis0.14 libidn2-0 libmemcached11 libmemcachedutil2 libncursesw6 libpam0g
    libpcre2-posix3 libsodium23
    # message queues: the AMQP client library and the test broker
    librabbitmq-dev rabbitmq-server
    # desktop program: text and SQL editors, icons, fonts for offscreen screenshots, support mail
    libqscintilla2-qt6-dev tango-icon-theme fonts-dejavu-core xdg-utils
    # the text of printed PDF pages, read back by the printing tests
    poppler-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    # Several builds may install at once: wait for the package lock instead of failing.
    apt-get -o DPkg::Lock::Timeout=900 update -q
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi
# ProFTPD and its TLS module for the tests of FTP's HOST command. As Debian packages they conflict
# with vsftpd (both are the system's "ftp-server"), so they are unpacked into a folder of their own
# instead of installed; the test server runs the binary from there.
proftpd_dir=/opt/ferrolin-proftpd
if [ ! -x "$proftpd_dir/usr/sbin/proftpd" ] || [ ! -e "$proftpd_dir/usr/lib/proftpd/mod_tls.so" ]; then
    work=$(mktemp -d)
    download() { (cd "$work" && apt-get -o APT::Sandbox::User=root -o DPkg::Lock::Timeout=900 download -q proftpd-core proftpd-mod-crypto); }
    if ! download; then
        apt-get -o DPkg::Lock::Timeout=900 update -q
        download
    fi
    rm -rf "$proftpd_dir.tmp"
    mkdir -p "$proftpd_dir.tmp"
    for deb in "$work"/*.deb; do
        dpkg-deb -x "$deb" "$proftpd_dir.tmp"
    done
    rm -rf "$work" "$proftpd_dir"
    mv "$proftpd_dir.tmp" "$proftpd_dir"
fi
# The Access driver under the name that Access connection strings give it.
access_driver="Microsoft Access Driver (*.mdb, *.accdb)"
if ! odbcinst -q -d -n "$access_driver" >/dev/null 2>&1; then
    multiarch=$(gcc -print-multiarch)
    printf '[%s]\nDescription=MDBTools (read-only)\nDriver=/usr/lib/%s/odbc/libmdbodbcW.so\n' \
        "$access_driver" "$multiarch" | odbcinst -i -d -r >/dev/null
fi
echo "install-deps: all packages present"
