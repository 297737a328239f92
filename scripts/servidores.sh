#!/usr/bin/env bash
# Starts and stops throw-away database servers for the test suite.
#
#   scripts/servidores.sh iniciar DIR   Firebird 3, PostgreSQL 15, MariaDB, an
#                                       SMTP sink, the SEFAZ simulator and the
#                                       lookup services' stand-in on free
#                                       loopback ports, fresh data every time;
#                                       writes DIR/ambiente.sh.
#   scripts/servidores.sh parar DIR     stops what was started in DIR.
#
# Everything lives under DIR (usually build/servidores): configuration, data,
# logs and one pid file per server. Only when the postgres/mysql system users
# cannot reach DIR (a checkout under a private home folder) or its path has
# spaces do the PostgreSQL and MariaDB data folders go to a temporary folder,
# recorded in DIR and removed by "parar".
#
# Tests read DIR/ambiente.sh, which exports KARDO_TESTE_{FB,PG,MY}_* with host,
# port, user, password (random per run) and database (or, for Firebird, the
# folder where the server may create database files), and KARDO_TESTE_SMTP_*
# with host, port and the folder where the sink saves each message as a file.
# When build/bin/kardo-sefaz-sim exists (KARDO_SEFAZ_SIM names another one), it
# runs with a throw-away CA, server certificate and client PFX, and the file
# exports KARDO_TESTE_SEFAZ_* (URL, address table, CA, PFX and its password).
# The lookup services' stand-in (scripts/consultas-fake.py, answers from
# tests/registers/dados/consultas) runs with its own throw-away CA: the file
# exports KARDO_TESTE_CONSULTAS_URL, _CA and _LOG (one line per request). The
# same server stands for the update server's downloads: the shared IBPT tables
# (KARDO_SHARED_DATA/ibpt) under /atualizacao/ibpt/TabelaIBPTax<UF>.csv.
#
# Runs as root: the servers drop to their system users (PostgreSQL refuses
# root), and Firebird runs as root from its own private configuration folder.
set -euo pipefail
umask 022

readonly FB_SERVIDOR=/usr/sbin/firebird
readonly FB_ISQL=/usr/bin/isql-fb
readonly MY_SERVIDOR=/usr/sbin/mariadbd
readonly MY_INSTALAR=/usr/bin/mariadb-install-db
readonly MY_CLIENTE=/usr/bin/mariadb
# Debian's interpreter: another python3 earlier on PATH may lack python3-aiosmtpd.
readonly SMTP_PYTHON=/usr/bin/python3
SMTP_SINK=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)/smtp-sink.py
readonly SMTP_SINK
RAIZ=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
readonly RAIZ
readonly CONSULTAS_FAKE=$RAIZ/scripts/consultas-fake.py
readonly CONSULTAS_DADOS=$RAIZ/tests/registers/dados/consultas
readonly IBPT_DADOS=${KARDO_SHARED_DATA:-$RAIZ/../shared/data}/ibpt
readonly SEFAZ_SIM=${KARDO_SEFAZ_SIM:-$RAIZ/build/bin/kardo-sefaz-sim}
# The official schemas, found as CMake finds the shared data.
readonly SEFAZ_SCHEMAS=${KARDO_SHARED_DATA:-$RAIZ/../shared/data}/nfe-schemas/PL_010_consolidado

readonly PG_USUARIO=kardo
readonly PG_BANCO=kardo_teste
readonly MY_USUARIO=kardo
readonly MY_BANCO=kardo_teste

# Seconds to wait for a server to accept connections / to exit after the
# polite signal before SIGKILL. Firebird 3.0.11 sometimes ignores SIGTERM for
# good, so it gets only a short grace period.
readonly ESPERA_INICIO=40
readonly ESPERA_FB=5
readonly ESPERA_PG=15
readonly ESPERA_MY=20
readonly ESPERA_SMTP=5
readonly ESPERA_SEFAZ=5
readonly ESPERA_CONSULTAS=5

# Client settings from the caller's environment must not redirect our own
# administrative connections.
unset PGHOST PGHOSTADDR PGPORT PGUSER PGPASSWORD PGDATABASE PGSERVICE PGSERVICEFILE \
      PGOPTIONS PGPASSFILE PGSSLMODE MYSQL_HOST MYSQL_TCP_PORT MYSQL_UNIX_PORT MYSQL_PWD \
      ISC_USER ISC_PASSWORD FIREBIRD FIREBIRD_LOCK FIREBIRD_MSG FIREBIRD_TMP

msg() { printf 'servidores: %s\n' "$*" >&2; }

uso() {
    cat >&2 <<'EOF'
uso: servidores.sh iniciar PASTA   inicia Firebird, PostgreSQL, MariaDB, SMTP, o simulador da SEFAZ e o servidor de consultas de teste
     servidores.sh parar PASTA     encerra os servidores iniciados em PASTA
EOF
    exit 2
}

# --- processes -------------------------------------------------------------

# True while the process exists and is not a zombie (a container without a
# reaping init keeps killed servers around as zombies).
vivo() {
    local pid=$1 stat
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat:0:1}" != Z ]
}

# True when pid runs binary $2 on folder $3, so a recycled pid is never taken
# for ours: PostgreSQL and MariaDB work from their data folder; Firebird moves
# to /tmp, but its FIREBIRD variable names its configuration folder.
e_nosso() {
    local pid=$1 exe cwd ambiente
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || return 1
    [ "${exe% (deleted)}" = "$(readlink -f "$2")" ] || return 1
    cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null) || return 1
    [ "${cwd% (deleted)}" = "$3" ] && return 0
    ambiente=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null) || return 1
    grep -qxF "FIREBIRD=$3" <<<"$ambiente"
}

# encerrar NOME ARQUIVO_PID SINAL ESPERA
encerrar() {
    local nome=$1 arquivo=$2 sinal=$3 espera=$4
    local pid exe cwd filhos limite
    [ -f "$arquivo" ] || return 0
    read -r pid exe cwd <"$arquivo" || true
    if [[ ! "$pid" =~ ^[0-9]+$ ]] || ! vivo "$pid" || ! e_nosso "$pid" "$exe" "$cwd"; then
        rm -f "$arquivo"
        return 0
    fi
    # PostgreSQL children would outlive a killed postmaster: note them now.
    filhos=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null ||
             pgrep -P "$pid" 2>/dev/null || true)
    kill "-$sinal" "$pid" 2>/dev/null || true
    limite=$((SECONDS + espera))
    while vivo "$pid" && [ "$SECONDS" -lt "$limite" ]; do
        sleep 0.2
    done
    if vivo "$pid"; then
        msg "$nome (pid $pid) não encerrou em ${espera}s com SIG$sinal; enviando SIGKILL."
        kill -KILL "$pid" 2>/dev/null || true
        local f
        for f in $filhos; do
            kill -KILL "$f" 2>/dev/null || true
        done
        limite=$((SECONDS + 5))
        while vivo "$pid" && [ "$SECONDS" -lt "$limite" ]; do
            sleep 0.1
        done
        if vivo "$pid"; then
            msg "$nome (pid $pid) continua em execução mesmo após SIGKILL."
            return 1
        fi
    fi
    rm -f "$arquivo"
    msg "$nome encerrado (pid $pid)."
}

parar() {
    local dir=$1 falhou=0
    [ -d "$dir" ] || return 0
    rm -f "$dir/ambiente.sh"
    encerrar Firebird "$dir/firebird.pid" TERM "$ESPERA_FB" || falhou=1
    # SIGINT is PostgreSQL's fast shutdown; SIGTERM would wait for every client.
    encerrar PostgreSQL "$dir/postgresql.pid" INT "$ESPERA_PG" || falhou=1
    encerrar MariaDB "$dir/mariadb.pid" TERM "$ESPERA_MY" || falhou=1
    encerrar SMTP "$dir/smtp.pid" TERM "$ESPERA_SMTP" || falhou=1
    encerrar kardo-sefaz-sim "$dir/sefaz.pid" TERM "$ESPERA_SEFAZ" || falhou=1
    encerrar consultas "$dir/consultas.pid" TERM "$ESPERA_CONSULTAS" || falhou=1
    if [ "$falhou" -eq 0 ]; then
        remover_dados_externos "$dir"
    fi
    return "$falhou"
}

# The temporary data folder used when DIR is out of reach of the server users
# goes with the servers; data inside DIR stays for inspection until the next run.
remover_dados_externos() {
    local dir=$1 externa
    [ -f "$dir/dados-externos" ] || return 0
    externa=$(cat "$dir/dados-externos")
    if [ -n "$externa" ] && [ -f "$externa/.kardo-servidores" ]; then
        rm -rf -- "$externa"
    fi
    rm -f "$dir/dados-externos"
}

# --- helpers for iniciar ---------------------------------------------------

senha_aleatoria() {
    local s=""
    while [ "${#s}" -lt 24 ]; do
        s+=$(head -c 256 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')
    done
    printf '%s' "${s:0:24}"
}

# Prints N distinct ports that can be bound on 127.0.0.1, picked at random
# from 20000-29999 so concurrent runs and stale servers rarely collide.
portas_livres() {
    local n=$1
    if command -v python3 >/dev/null 2>&1; then
        python3 - "$n" <<'EOF'
import random, socket, sys
n = int(sys.argv[1])
portas = list(range(20000, 30000))
random.shuffle(portas)
achadas = []
for p in portas:
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.bind(("127.0.0.1", p))
    except OSError:
        continue
    finally:
        s.close()
    achadas.append(p)
    if len(achadas) == n:
        break
if len(achadas) < n:
    sys.exit(1)
print(" ".join(map(str, achadas)))
EOF
    else
        local achadas=() p tentativas=0
        while [ "${#achadas[@]}" -lt "$n" ] && [ "$tentativas" -lt 1000 ]; do
            tentativas=$((tentativas + 1))
            p=$((20000 + RANDOM % 10000))
            [[ " ${achadas[*]} " == *" $p "* ]] && continue
            if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
                achadas+=("$p")
            fi
        done
        [ "${#achadas[@]}" -eq "$n" ] || return 1
        echo "${achadas[*]}"
    fi
}

porta_aceita() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Logs shown on failure besides the one named by the caller: the Firebird
# server writes its own messages to the system log folder only.
LOGS_EXTRAS=()

# Any failure from here on stops what was already started (see ao_sair).
falhar() {
    local texto=$1 log
    shift
    msg "ERRO: $texto"
    for log in "$@" "${LOGS_EXTRAS[@]}"; do
        if [ -s "$log" ]; then
            msg "últimas linhas de $log:"
            tail -n 30 "$log" | sed 's/^/    /' >&2
        fi
    done
    exit 1
}

# esperar NOME PID LOG COMANDO...: polls COMANDO until it succeeds, failing
# early if the server process dies.
esperar() {
    local nome=$1 pid=$2 log=$3
    shift 3
    local limite=$((SECONDS + ESPERA_INICIO))
    until "$@" >/dev/null 2>&1; do
        vivo "$pid" || falhar "$nome terminou durante a inicialização." "$log"
        [ "$SECONDS" -lt "$limite" ] ||
            falhar "$nome não aceitou conexões em ${ESPERA_INICIO}s." "$log"
        sleep 0.2
    done
}

registrar_pid() { # ARQUIVO PID BINARIO PASTA
    printf '%s %s %s\n' "$2" "$3" "$4" >"$1"
}

# The server users only need to reach the folder; their data folders below
# it are created by root and handed over.
acessivel_por() { # USUARIO PASTA
    setpriv --reuid="$1" --regid="$1" --init-groups -- test -x "$2" 2>/dev/null
}

pasta_pg_bin() {
    local d
    for d in /usr/lib/postgresql/15/bin $(printf '%s\n' /usr/lib/postgresql/*/bin | sort -rV); do
        if [ -x "$d/postgres" ] && [ -x "$d/initdb" ]; then
            echo "$d"
            return 0
        fi
    done
    return 1
}

# --- Firebird --------------------------------------------------------------

iniciar_firebird() {
    local pasta=$DIR/firebird porta=$1 senha=$2
    local log=$pasta/servidor.log f
    mkdir -p "$pasta/lock" "$pasta/bancos"
    # FIREBIRD moves the whole root: besides the configuration, the server
    # looks there for firebird.msg and for intl/, which holds every character
    # set other than UTF8/ASCII (ISO8859_1, WIN1252, collation PT_BR...). The
    # intl module must be a real copy: through a symbolic link the engine
    # loads it but still reports "CHARACTER SET ... is not installed".
    local raiz="" r
    for r in /usr/lib/*/firebird/3.0; do
        if [ -f "$r/intl/libfbintl.so" ] && [ -f "$r/firebird.msg" ]; then
            raiz=$r
            break
        fi
    done
    [ -n "$raiz" ] || falhar "instalação do Firebird 3 incompleta (intl/libfbintl.so ou firebird.msg ausente)."
    mkdir -p "$pasta/intl"
    cp "$raiz/intl/libfbintl.so" "$(readlink -f "$raiz/intl/fbintl.conf")" "$pasta/intl/"
    ln -s "$(readlink -f "$raiz/firebird.msg")" "$pasta/firebird.msg"
    for f in plugins.conf fbtrace.conf; do
        if [ -e "$raiz/$f" ]; then
            cp "$(readlink -f "$raiz/$f")" "$pasta/$f"
        fi
    done
    cat >"$pasta/firebird.conf" <<EOF
# Throw-away test server: loopback only, own security database, Srp only.
RemoteServicePort = $porta
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $pasta/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Enabled
DatabaseAccess = Restrict $pasta/bancos
UdfAccess = None
EOF
    cat >"$pasta/databases.conf" <<EOF
security.db = $pasta/security3.fdb
{
	RemoteAccess = false
}
EOF
    # New security database over an embedded connection; the Srp plugin
    # creates its tables on the first CREATE USER.
    if ! FIREBIRD=$pasta FIREBIRD_LOCK=$pasta/lock "$FB_ISQL" -q -b -user SYSDBA \
            >"$pasta/seguranca.log" 2>&1 <<EOF
CREATE DATABASE '$pasta/security3.fdb';
CREATE USER SYSDBA PASSWORD '$senha' USING PLUGIN Srp;
COMMIT;
EOF
    then
        falhar "não foi possível criar a base de segurança do Firebird." "$pasta/seguranca.log"
    fi

    LOGS_EXTRAS=(/var/log/firebird/*.log)
    # The server stays in the foreground, so $! is its own pid.
    FIREBIRD=$pasta FIREBIRD_LOCK=$pasta/lock "$FB_SERVIDOR" </dev/null >"$log" 2>&1 &
    local pid=$!
    disown "$pid"
    registrar_pid "$DIR/firebird.pid" "$pid" "$FB_SERVIDOR" "$pasta"
    esperar Firebird "$pid" "$log" porta_aceita "$porta"
    LOGS_EXTRAS=()
    msg "Firebird pronto em 127.0.0.1:$porta (pid $pid)."
}

# --- PostgreSQL ------------------------------------------------------------

iniciar_postgresql() {
    local dados=$BASE/postgresql porta=$1 senha=$2
    local pasta=$DIR/postgresql log=$DIR/postgresql/servidor.log
    local super locale locales
    super=$(senha_aleatoria)
    mkdir -p "$pasta" "$dados"
    chown postgres:postgres "$dados"
    chmod 700 "$dados"

    # initdb runs as postgres and must be able to read this file.
    local arq_senha=$BASE/postgresql-superusuario
    (umask 077 && printf '%s\n' "$super" >"$arq_senha")
    chown postgres "$arq_senha"
    locale=--no-locale
    locales=$(locale -a 2>/dev/null || true)
    if grep -qix 'c\.utf-\?8' <<<"$locales"; then
        locale=--locale=C.UTF-8
    fi
    if ! setpriv --reuid=postgres --regid=postgres --init-groups -- \
            "$PG_BIN/initdb" -D "$dados" -U postgres --pwfile="$arq_senha" \
            --auth=scram-sha-256 -E UTF8 "$locale" --no-sync \
            </dev/null >"$pasta/initdb.log" 2>&1; then
        rm -f "$arq_senha"
        falhar "initdb do PostgreSQL falhou." "$pasta/initdb.log"
    fi
    rm -f "$arq_senha"
    # TCP only: a Unix socket path under a deep build folder can exceed the
    # 107-byte limit, and every connection here goes through 127.0.0.1.
    cat >>"$dados/postgresql.conf" <<EOF

# throw-away test server
listen_addresses = '127.0.0.1'
unix_socket_directories = ''
fsync = off
synchronous_commit = off
full_page_writes = off
EOF

    setpriv --reuid=postgres --regid=postgres --init-groups -- \
        "$PG_BIN/postgres" -D "$dados" -p "$porta" </dev/null >"$log" 2>&1 &
    local pid=$!
    disown "$pid"
    registrar_pid "$DIR/postgresql.pid" "$pid" "$PG_BIN/postgres" "$dados"
    esperar PostgreSQL "$pid" "$log" "$PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$porta" -t 1

    # pg_signal_backend: DROP DATABASE ... WITH (FORCE) of a test database
    # must also end an autovacuum worker that happens to be inside it.
    if ! PGPASSWORD=$super PGCONNECT_TIMEOUT=10 "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 \
            -h 127.0.0.1 -p "$porta" -U postgres -d postgres \
            >"$pasta/preparo.log" 2>&1 <<EOF
CREATE ROLE $PG_USUARIO LOGIN CREATEDB PASSWORD '$senha';
CREATE DATABASE $PG_BANCO OWNER $PG_USUARIO;
GRANT pg_signal_backend TO $PG_USUARIO;
EOF
    then
        falhar "não foi possível criar o usuário e o banco de teste no PostgreSQL." "$pasta/preparo.log"
    fi
    if ! PGPASSWORD=$senha PGCONNECT_TIMEOUT=10 "$PG_BIN/psql" -X -q -At -v ON_ERROR_STOP=1 \
            -h 127.0.0.1 -p "$porta" -U "$PG_USUARIO" -d "$PG_BANCO" -c 'SELECT 1' \
            >>"$pasta/preparo.log" 2>&1; then
        falhar "o usuário de teste não conseguiu entrar no PostgreSQL." "$pasta/preparo.log"
    fi
    msg "PostgreSQL pronto em 127.0.0.1:$porta (pid $pid)."
}

# --- MariaDB ---------------------------------------------------------------

iniciar_mariadb() {
    local dados=$BASE/mariadb porta=$1 senha=$2
    local pasta=$DIR/mariadb log=$DIR/mariadb/servidor.log
    mkdir -p "$pasta" "$dados"
    chown mysql:mysql "$dados"
    chmod 700 "$dados"

    # Users are created while the system tables are built; FLUSH PRIVILEGES
    # turns the grant tables on inside the bootstrap session.
    local extra=$pasta/usuarios.sql u
    (umask 077 && {
        echo "FLUSH PRIVILEGES;"
        for u in 127.0.0.1 localhost; do
            echo "CREATE USER '$MY_USUARIO'@'$u' IDENTIFIED BY '$senha';"
            echo "GRANT ALL PRIVILEGES ON *.* TO '$MY_USUARIO'@'$u' WITH GRANT OPTION;"
        done
        echo "CREATE DATABASE $MY_BANCO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;"
    } >"$extra")
    local opcoes=(--innodb-log-file-size=16M --innodb-buffer-pool-size=64M)
    if ! "$MY_INSTALAR" --no-defaults --user=mysql --datadir="$dados" --skip-test-db \
            --skip-name-resolve --extra-file="$extra" "${opcoes[@]}" \
            </dev/null >"$pasta/instalacao.log" 2>&1; then
        rm -f "$extra"
        falhar "mariadb-install-db falhou." "$pasta/instalacao.log"
    fi
    rm -f "$extra"

    # The socket path is relative to the data folder (the server's working
    # folder) so it never exceeds the 107-byte limit; clients use TCP.
    "$MY_SERVIDOR" --no-defaults --user=mysql --datadir="$dados" \
        --port="$porta" --bind-address=127.0.0.1 --socket=mariadb.sock \
        --pid-file=mariadbd.pid --skip-name-resolve --skip-log-bin \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0 "${opcoes[@]}" \
        </dev/null >"$log" 2>&1 &
    local pid=$!
    disown "$pid"
    registrar_pid "$DIR/mariadb.pid" "$pid" "$MY_SERVIDOR" "$dados"
    esperar MariaDB "$pid" "$log" env MYSQL_PWD="$senha" "$MY_CLIENTE" --no-defaults \
        --protocol=tcp -h 127.0.0.1 -P "$porta" -u "$MY_USUARIO" --connect-timeout=2 \
        -e 'SELECT 1' "$MY_BANCO"
    msg "MariaDB pronto em 127.0.0.1:$porta (pid $pid)."
}

# --- SMTP sink -------------------------------------------------------------

iniciar_smtp() {
    local pasta=$DIR/smtp porta=$1
    local log=$pasta/servidor.log
    mkdir -p "$pasta/mensagens"
    # Started from its own folder so that "parar" recognises the pid by it.
    (cd "$pasta" && exec "$SMTP_PYTHON" "$SMTP_SINK" --host 127.0.0.1 --porta "$porta" \
        --pasta "$pasta/mensagens") </dev/null >"$log" 2>&1 &
    local pid=$!
    disown "$pid"
    registrar_pid "$DIR/smtp.pid" "$pid" "$SMTP_PYTHON" "$pasta"
    esperar SMTP "$pid" "$log" porta_aceita "$porta"
    msg "SMTP de teste pronto em 127.0.0.1:$porta (pid $pid); mensagens em $pasta/mensagens."
}

# --- SEFAZ simulator -------------------------------------------------------

# Throw-away certificates with the openssl command: a CA whose key is deleted
# once it has issued the server certificate (127.0.0.1/localhost) and the
# client PFX of the test issuer. Sets SEFAZ_SENHA.
certificados_sefaz() {
    local pasta=$1
    local log=$pasta/certificados.log
    SEFAZ_SENHA=$(senha_aleatoria)
    (
        set -e
        umask 077
        cd "$pasta"
        printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' >servidor.ext
        printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment\nextendedKeyUsage=clientAuth\n' >cliente.ext
        openssl req -x509 -newkey rsa:2048 -nodes -days 7 -keyout ca.key -out ca.pem \
            -subj "/O=Kardo testes/CN=AC TESTE KARDO-SEFAZ-SIM" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
        openssl req -new -newkey rsa:2048 -nodes -keyout servidor.key -out servidor.csr -subj "/CN=127.0.0.1"
        openssl x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -set_serial 2 -days 7 \
            -extfile servidor.ext -out servidor.pem
        openssl req -new -newkey rsa:2048 -nodes -keyout cliente.key -out cliente.csr \
            -subj "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:12345678000195"
        openssl x509 -req -in cliente.csr -CA ca.pem -CAkey ca.key -set_serial 3 -days 7 \
            -extfile cliente.ext -out cliente.pem
        # The password goes through the environment, never the command line.
        KARDO_SENHA_PFX=$SEFAZ_SENHA openssl pkcs12 -export -in cliente.pem -inkey cliente.key \
            -certfile ca.pem -name "EMPRESA TESTE LTDA" -passout env:KARDO_SENHA_PFX -out cliente.pfx
        rm -f ca.key cliente.key servidor.csr cliente.csr servidor.ext cliente.ext
        chmod 644 ca.pem servidor.pem cliente.pem
    ) >"$log" 2>&1 || falhar "não foi possível gerar os certificados do simulador da SEFAZ." "$log"
}

# Sets SEFAZ_INICIADO=1 when the simulator runs; without the binary or the
# schemas it is skipped with a warning.
SEFAZ_INICIADO=0
iniciar_sefaz() {
    local pasta=$DIR/sefaz porta=$1
    local log=$pasta/servidor.log
    if [ ! -x "$SEFAZ_SIM" ]; then
        msg "AVISO: $SEFAZ_SIM não encontrado (compile o alvo kardo-sefaz-sim); simulador da SEFAZ não iniciado."
        return 0
    fi
    if [ ! -f "$SEFAZ_SCHEMAS/enviNFe_v4.00.xsd" ]; then
        msg "AVISO: schemas da NF-e não encontrados em $SEFAZ_SCHEMAS (defina KARDO_SHARED_DATA); simulador da SEFAZ não iniciado."
        return 0
    fi
    command -v openssl >/dev/null 2>&1 || falhar "openssl não encontrado; rode scripts/install-deps.sh."
    mkdir -p "$pasta/dados"
    certificados_sefaz "$pasta"
    if ! "$SEFAZ_SIM" servicos --url-base "https://127.0.0.1:$porta" >"$pasta/MotorNFeServicos.ini" 2>"$log"; then
        falhar "kardo-sefaz-sim servicos falhou." "$log"
    fi
    # Started from its own folder so that "parar" recognises the pid by it.
    (cd "$pasta" && exec "$SEFAZ_SIM" --porta "$porta" --cert servidor.pem --chave servidor.key \
        --ca-clientes ca.pem --schemas "$SEFAZ_SCHEMAS" --dados "$pasta/dados") </dev/null >"$log" 2>&1 &
    local pid=$!
    disown "$pid"
    registrar_pid "$DIR/sefaz.pid" "$pid" "$SEFAZ_SIM" "$pasta"
    esperar kardo-sefaz-sim "$pid" "$log" grep -q "ouvindo em https://127.0.0.1:$porta" "$log"
    SEFAZ_INICIADO=1
    msg "simulador da SEFAZ pronto em https://127.0.0.1:$porta (pid $pid)."
}

# --- lookup services' stand-in -------------------------------------------

# A throw-away CA (its key deleted once it signed) and the server certificate
# for 127.0.0.1/localhost, with the openssl command.
certificados_consultas() {
    local pasta=$1
    local log=$pasta/certificados.log
    (
        set -e
        umask 077
        cd "$pasta"
        printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' >servidor.ext
        openssl req -x509 -newkey rsa:2048 -nodes -days 7 -keyout ca.key -out ca.pem \
            -subj "/O=Kardo testes/CN=AC TESTE KARDO-CONSULTAS" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
        openssl req -new -newkey rsa:2048 -nodes -keyout servidor.key -out servidor.csr -subj "/CN=127.0.0.1"
        openssl x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -set_serial 2 -days 7 \
            -extfile servidor.ext -out servidor.pem
        rm -f ca.key servidor.csr servidor.ext
        chmod 644 ca.pem servidor.pem
    ) >"$log" 2>&1 || falhar "não foi possível gerar os certificados do servidor de consultas." "$log"
}

iniciar_consultas() {
    local pasta=$DIR/consultas porta=$1
    local log=$pasta/servidor.log
    command -v openssl >/dev/null 2>&1 || falhar "openssl não encontrado; rode scripts/install-deps.sh."
    mkdir -p "$pasta"
    certificados_consultas "$pasta"
    : >"$pasta/pedidos.log"
    chmod 644 "$pasta/pedidos.log"
    # The update server's IBPT tables, one per state, named as the program asks for them.
    mkdir -p "$pasta/ibpt"
    local tabela uf
    for tabela in "$IBPT_DADOS"/TabelaIBPTax??*.csv; do
        [ -f "$tabela" ] || continue
        uf=$(basename "$tabela")
        uf=${uf:12:2}
        ln -sf "$tabela" "$pasta/ibpt/TabelaIBPTax$uf.csv"
    done
    # Started from its own folder so that "parar" recognises the pid by it.
    (cd "$pasta" && exec "$SMTP_PYTHON" "$CONSULTAS_FAKE" --host 127.0.0.1 --porta "$porta" \
        --cert servidor.pem --chave servidor.key --dados "$CONSULTAS_DADOS" \
        --log "$pasta/pedidos.log" --arquivos "/atualizacao/ibpt/=$pasta/ibpt") </dev/null >"$log" 2>&1 &
    local pid=$!
    disown "$pid"
    registrar_pid "$DIR/consultas.pid" "$pid" "$SMTP_PYTHON" "$pasta"
    esperar consultas "$pid" "$log" grep -q "ouvindo em https://127.0.0.1:$porta" "$log"
    msg "servidor de consultas (CEP/CNPJ) pronto em https://127.0.0.1:$porta (pid $pid)."
}

# --- iniciar ---------------------------------------------------------------

INICIADO=0
ao_sair() {
    local rc=$?
    if [ "$INICIADO" -eq 0 ]; then
        trap - EXIT INT TERM
        msg "encerrando os servidores já iniciados."
        parar "$DIR" || true
        [ "$rc" -ne 0 ] || rc=1
    fi
    exit "$rc"
}

iniciar() {
    local f
    for f in "$FB_SERVIDOR" "$FB_ISQL" "$MY_SERVIDOR" "$MY_INSTALAR" "$MY_CLIENTE" "$SMTP_PYTHON"; do
        [ -x "$f" ] || falhar "$f não encontrado; rode scripts/install-deps.sh."
    done
    [ -f "$SMTP_SINK" ] || falhar "$SMTP_SINK não encontrado."
    [ -f "$CONSULTAS_FAKE" ] || falhar "$CONSULTAS_FAKE não encontrado."
    [ -f "$CONSULTAS_DADOS/rotas.json" ] || falhar "$CONSULTAS_DADOS/rotas.json não encontrado."
    "$SMTP_PYTHON" -c 'import aiosmtpd' 2>/dev/null ||
        falhar "python3-aiosmtpd não instalado; rode scripts/install-deps.sh."
    PG_BIN=$(pasta_pg_bin) || falhar "PostgreSQL não encontrado em /usr/lib/postgresql; rode scripts/install-deps.sh."
    id postgres >/dev/null 2>&1 || falhar "usuário de sistema postgres não existe."
    id mysql >/dev/null 2>&1 || falhar "usuário de sistema mysql não existe."

    # Stale servers from an earlier run in the same folder go first.
    parar "$DIR" || falhar "servidores antigos em $DIR não encerraram."

    trap ao_sair EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    rm -rf -- "$DIR/firebird" "$DIR/postgresql" "$DIR/mariadb" "$DIR/smtp" "$DIR/sefaz" "$DIR/consultas" \
        "$DIR/dados"
    chmod 755 "$DIR"

    # mariadb-install-db splits its data folder on spaces, and the server users
    # need to reach it: otherwise the data goes to a temporary folder.
    BASE=$DIR/dados
    mkdir -p "$BASE"
    if [[ ! "$BASE" =~ ^[A-Za-z0-9._/+-]+$ ]] ||
            ! acessivel_por postgres "$BASE" || ! acessivel_por mysql "$BASE"; then
        rmdir "$BASE"
        BASE=$(mktemp -d "${TMPDIR:-/tmp}/kardo-servidores.XXXXXX")
        BASE=$(cd "$BASE" && pwd -P)
        chmod 755 "$BASE"
        touch "$BASE/.kardo-servidores"
        echo "$BASE" >"$DIR/dados-externos"
        if ! acessivel_por postgres "$BASE" || ! acessivel_por mysql "$BASE"; then
            falhar "os usuários postgres e mysql não têm acesso a $DIR nem a $BASE."
        fi
        msg "dados do PostgreSQL e do MariaDB em $BASE ($DIR tem espaços ou caracteres especiais, ou não é acessível aos usuários postgres/mysql)."
    fi

    local portas fb_porta pg_porta my_porta smtp_porta sefaz_porta consultas_porta
    portas=$(portas_livres 6) || falhar "não há portas livres em 127.0.0.1 (20000-29999)."
    read -r fb_porta pg_porta my_porta smtp_porta sefaz_porta consultas_porta <<<"$portas"

    local fb_senha pg_senha my_senha
    fb_senha=$(senha_aleatoria)
    pg_senha=$(senha_aleatoria)
    my_senha=$(senha_aleatoria)

    iniciar_firebird "$fb_porta" "$fb_senha"
    iniciar_postgresql "$pg_porta" "$pg_senha"
    iniciar_mariadb "$my_porta" "$my_senha"
    iniciar_smtp "$smtp_porta"
    iniciar_sefaz "$sefaz_porta"
    iniciar_consultas "$consultas_porta"

    local ambiente=$DIR/ambiente.sh
    (umask 077 && cat >"$ambiente.tmp" <<EOF
# Throw-away test servers started by scripts/servidores.sh; stop them with
#   scripts/servidores.sh parar $(printf '%q' "$DIR")
export KARDO_TESTE_FB_HOST=127.0.0.1
export KARDO_TESTE_FB_PORTA=$fb_porta
export KARDO_TESTE_FB_USUARIO=SYSDBA
export KARDO_TESTE_FB_SENHA=$fb_senha
export KARDO_TESTE_FB_PASTA=$(printf '%q' "$DIR/firebird/bancos")
export KARDO_TESTE_PG_HOST=127.0.0.1
export KARDO_TESTE_PG_PORTA=$pg_porta
export KARDO_TESTE_PG_USUARIO=$PG_USUARIO
export KARDO_TESTE_PG_SENHA=$pg_senha
export KARDO_TESTE_PG_BANCO=$PG_BANCO
export KARDO_TESTE_MY_HOST=127.0.0.1
export KARDO_TESTE_MY_PORTA=$my_porta
export KARDO_TESTE_MY_USUARIO=$MY_USUARIO
export KARDO_TESTE_MY_SENHA=$my_senha
export KARDO_TESTE_MY_BANCO=$MY_BANCO
export KARDO_TESTE_SMTP_HOST=127.0.0.1
export KARDO_TESTE_SMTP_PORTA=$smtp_porta
export KARDO_TESTE_SMTP_PASTA=$(printf '%q' "$DIR/smtp/mensagens")
export KARDO_TESTE_CONSULTAS_URL=https://127.0.0.1:$consultas_porta
export KARDO_TESTE_CONSULTAS_CA=$(printf '%q' "$DIR/consultas/ca.pem")
export KARDO_TESTE_CONSULTAS_LOG=$(printf '%q' "$DIR/consultas/pedidos.log")
EOF
    )
    if [ "$SEFAZ_INICIADO" -eq 1 ]; then
        (umask 077 && cat >>"$ambiente.tmp" <<EOF
export KARDO_TESTE_SEFAZ_URL=https://127.0.0.1:$sefaz_porta
export KARDO_TESTE_SEFAZ_SERVICOS=$(printf '%q' "$DIR/sefaz/MotorNFeServicos.ini")
export KARDO_TESTE_SEFAZ_CA=$(printf '%q' "$DIR/sefaz/ca.pem")
export KARDO_TESTE_SEFAZ_PFX=$(printf '%q' "$DIR/sefaz/cliente.pfx")
export KARDO_TESTE_SEFAZ_SENHA=$SEFAZ_SENHA
EOF
        )
    fi
    # Under sudo, the invoking user runs the tests and must read the file.
    if [ -n "${SUDO_UID:-}" ] && [ -n "${SUDO_GID:-}" ]; then
        chown "$SUDO_UID:$SUDO_GID" "$ambiente.tmp"
        if [ "$SEFAZ_INICIADO" -eq 1 ]; then
            chown "$SUDO_UID:$SUDO_GID" "$DIR/sefaz/cliente.pfx"
        fi
    fi
    mv -f "$ambiente.tmp" "$ambiente"

    INICIADO=1
    msg "servidores prontos; variáveis em $ambiente"
}

# --- main ------------------------------------------------------------------

[ "$#" -eq 2 ] || uso
ACAO=$1
[ -n "$2" ] || uso
case "$ACAO" in
    iniciar | parar) ;;
    *) uso ;;
esac

if [ "$(id -u)" -ne 0 ]; then
    msg "ERRO: precisa rodar como root (os servidores trocam para os usuários postgres e mysql)."
    exit 1
fi

if [ "$ACAO" = parar ]; then
    [ -d "$2" ] || exit 0
    DIR=$(cd "$2" && pwd -P)
    parar "$DIR" || { msg "ERRO: algum servidor não encerrou."; exit 1; }
    exit 0
fi

mkdir -p "$2"
DIR=$(cd "$2" && pwd -P)
[ "$DIR" != / ] || { msg "ERRO: a pasta não pode ser /."; exit 1; }
iniciar
