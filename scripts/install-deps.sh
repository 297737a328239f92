#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
# Idempotent: a second run with everything present only checks and exits.
# Package scripts are kept from starting database servers: the tests start
# their own throw-away servers on loopback ports.
set -euo pipefail

PACKAGES=(
    # toolchain and tests
    build-essential cmake ninja-build pkg-config git ca-certificates clang-format
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # Qt 6 with SQL drivers
    qt6-base-dev qt6-base-dev-tools
    # Portuguese texts of Qt's own dialogs and buttons (qtbase_pt_BR)
    qt6-translations-l10n
    libqt6sql6-ibase libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc libqt6sql6-sqlite
    # screens without a display; xcb headers for the compositor check of the modal backdrop
    xvfb xauth imagemagick x11-apps fonts-dejavu-core tzdata libxcb1-dev
    # Firebird 3 (embedded engine, server, tools, headers)
    libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev
    # PostgreSQL, MariaDB, SQLite
    postgresql postgresql-client libpq-dev
    mariadb-server mariadb-client libmariadb-dev
    sqlite3 libsqlite3-dev
    # SQL Server client path
    unixodbc unixodbc-dev odbcinst tdsodbc freetds-bin
    # SOCI (needs the Boost headers, which it does not pull in)
    libsoci-dev libsoci-core4.0 libsoci-firebird4.0 libsoci-postgresql4.0 libsoci-mysql4.0
    libsoci-sqlite3-4.0 libsoci-odbc4.0 libboost-dev
    # XML, signatures, TLS
    libxml2-dev libxml2-utils libxmlsec1-dev libxmlsec1-openssl xmlsec1 libssl-dev openssl
    # HTTPS and SMTP, SMTP sink
    libcurl4-openssl-dev curl python3-aiosmtpd
    # ZIP
    libquazip1-qt6-dev
    # barcode and PDF checks
    libzint-dev zint poppler-utils zbar-tools
    # fonts of the printed documents (Arial metrics)
    fonts-liberation2
    # PKCS#11 tokens
    softhsm2 libengine-pkcs11-openssl libp11-dev opensc p11-kit gnutls-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: todos os pacotes já estão instalados."
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "install-deps: instalando ${#missing[@]} pacote(s): ${missing[*]}"

# Keep package scripts from starting servers (ports 3050/3306/5432 stay free).
policy=/usr/sbin/policy-rc.d
created_policy=0
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod +x "$policy"
    created_policy=1
fi
cleanup() {
    if [ "$created_policy" -eq 1 ]; then
        $SUDO rm -f "$policy"
    fi
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
