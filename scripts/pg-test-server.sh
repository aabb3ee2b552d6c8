#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests.
#
#   scripts/pg-test-server.sh start DIR   initdb in DIR/data (when missing), start, and
#                                         create the database "vigorant_test"
#   scripts/pg-test-server.sh stop DIR    stop it and remove DIR
#
# The server listens on a Unix socket in DIR only (no TCP), trusts local
# connections and writes without fsync: for tests, never for a club's data.
# With VIGORANT_PG_DURABLE=1 in the environment it flushes every commit as a
# club's server does (the benchmarks' durable figures).
# Its superuser role is "vigorant". The server refuses to run as root: when
# started by root it runs as the "postgres" system user, which then owns DIR.
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

bindir=""
for d in /usr/lib/postgresql/*/bin; do
    if [ -x "$d/initdb" ]; then bindir="$d"; fi
done
if [ -z "$bindir" ]; then
    echo "PostgreSQL server binaries not found (Debian package postgresql)" >&2
    exit 1
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    as_owner=(runuser -u postgres --)
fi

case "$cmd" in
start)
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    chmod 700 "$dir"
    # A server left running by an interrupted run is stopped first.
    if [ -f "$dir/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    if [ ! -f "$dir/data/PG_VERSION" ]; then
        rm -rf "$dir/data"
        "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U vigorant --auth=trust -E UTF8 --locale=C \
            >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    writes="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    if [ "${VIGORANT_PG_DURABLE:-0}" = 1 ]; then writes=""; fi
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' $writes -c max_connections=200" \
        start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    if ! "$bindir/psql" -h "$dir" -U vigorant -d postgres -tAc "SELECT 1 FROM pg_database WHERE datname = 'vigorant_test'" | grep -q 1; then
        "$bindir/createdb" -h "$dir" -U vigorant vigorant_test
    fi
    ;;
stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
