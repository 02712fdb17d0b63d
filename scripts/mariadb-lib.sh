# Shell functions shared by scripts/mariadb and scripts/galera: making a
# data folder, starting a mariadbd by hand (no service manager), waiting for
# it, asking it something over its socket, and stopping it by its PID.
# Sourced, not run.

MARIADB_ODBC_DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so
[ -f "$MARIADB_ODBC_DRIVER" ] || MARIADB_ODBC_DRIVER="{MariaDB Unicode}"

command -v mariadbd >/dev/null 2>&1 || PATH=$PATH:/usr/sbin
command -v mariadbd >/dev/null 2>&1 || { echo "MariaDB is not installed (scripts/deps installs it)" >&2; exit 1; }

# mariadbd refuses to run as root unless told a user; as root it runs as
# mysql, which must own its folder.
maria_user_args() { if [ "$(id -u)" -eq 0 ]; then echo "--user=mysql"; fi; }
maria_own() { if [ "$(id -u)" -eq 0 ]; then chown -R mysql:mysql "$@"; fi; }

# A socket path short enough for the system (108 bytes with its end).
maria_socket_for() {
  local dir=$1
  if [ ${#dir} -lt 90 ]; then echo "$dir/sock"; else mktemp -u /tmp/sqldb-maria.XXXXXX.sock; fi
}

# A password made for one throwaway server: letters and digits only, so that
# it needs no quoting in an ODBC string or in SQL.
maria_new_password() { head -c 48 /dev/urandom | base64 -w0 | LC_ALL=C tr -dc 'A-Za-z0-9' | cut -c1-20; }

# maria_install DATADIR LOG: an empty data folder with the system tables.
maria_install() {
  local data=$1 log=$2
  mkdir -p "$data"
  maria_own "$data"
  mariadb-install-db --no-defaults --datadir="$data" $(maria_user_args) \
      --auth-root-authentication-method=normal --skip-test-db >"$log" 2>&1
}

# maria_sql SOCKET SQL...: runs statements as root over the socket.
maria_sql() {
  local sock=$1; shift
  mariadb --no-defaults -S "$sock" -uroot --batch --skip-column-names -e "$*"
}

# maria_wait SOCKET PIDFILE LOG SECONDS: waits until the server answers;
# fails when its process ended or the time ran out.
maria_wait() {
  local sock=$1 pidfile=$2 log=$3 seconds=$4 i
  for ((i = 0; i < seconds * 10; i++)); do
    if [ -S "$sock" ] && maria_sql "$sock" "SELECT 1" >/dev/null 2>&1; then return 0; fi
    if [ -f "$pidfile" ] && ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "mariadbd did not start; the end of its log ($log):" >&2
  tail -30 "$log" >&2 || true
  return 1
}

# maria_stop PIDFILE: SIGTERM, then waits for the process to end (SIGKILL
# after a minute).
maria_stop() {
  local pidfile=$1 pid i
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || { rm -f "$pidfile"; return 0; }
  for ((i = 0; i < 600; i++)); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$pidfile"; return 0; }
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$pidfile"
}

# The test user: every right, over TCP from 127.0.0.1, with its password.
maria_create_user() {
  local sock=$1 password=$2
  maria_sql "$sock" "CREATE USER 'sqldbtest'@'127.0.0.1' IDENTIFIED BY '$password';
    GRANT ALL PRIVILEGES ON *.* TO 'sqldbtest'@'127.0.0.1';
    CREATE DATABASE sqldbtest CHARACTER SET utf8mb4;"
}

# Options every test server here runs with: UTF-8 texts, no name lookups,
# fast and unsafe flushing (a throwaway server), room for many connections.
MARIA_COMMON_OPTIONS=(
  --bind-address=127.0.0.1 --skip-name-resolve
  --character-set-server=utf8mb4
  --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0
  --innodb-buffer-pool-size=128M --innodb-log-file-size=48M
  --max-connections=1000
)
