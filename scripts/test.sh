#!/usr/bin/env bash
# Builds the project and runs the whole suite on SQLite and, through a PostgreSQL 15 server
# started here on loopback, on PostgreSQL too. The server is stopped on every exit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

pgbin=/usr/lib/postgresql/15/bin
pgroot=$(mktemp -d /tmp/qorx-pg.XXXXXX)
chmod 755 "$pgroot"
pguser=qorx
pgpass=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_pg() {
  as_pg "$pgbin/pg_ctl" -D "$pgroot/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgroot"
}
trap stop_pg EXIT
trap 'exit 130' INT TERM

if [ "$(id -u)" -eq 0 ]; then chown postgres "$pgroot"; fi
printf '%s\n' "$pgpass" > "$pgroot/pwfile"
if [ "$(id -u)" -eq 0 ]; then chown postgres "$pgroot/pwfile"; fi
as_pg "$pgbin/initdb" -D "$pgroot/data" -U "$pguser" --pwfile="$pgroot/pwfile" -A scram-sha-256 \
  -E UTF8 --locale=C >/dev/null
# Several suites may run at once on one machine: try ports until one is free.
started=
for _ in 1 2 3 4 5 6 7 8; do
  pgport=${QORX_PG_PORT:-$((20000 + RANDOM % 30000))}
  if as_pg "$pgbin/pg_ctl" -D "$pgroot/data" -l "$pgroot/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $pgport -k $pgroot -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start >/dev/null; then
    started=1; break
  fi
done
[ -n "$started" ] || { echo "test: could not start PostgreSQL"; cat "$pgroot/server.log"; exit 1; }
PGPASSWORD="$pgpass" createdb -h 127.0.0.1 -p "$pgport" -U "$pguser" qorx_test
export QORX_TEST_PG="Provider=PostgreSQL;Data Source=127.0.0.1:$pgport;Initial Catalog=qorx_test;User ID=$pguser;Password=$pgpass"

# Every program and data set the tests need is installed from scripts/packages.txt: a test that
# finds one missing (Xvfb, the time-zone database, sqlite3, python3-pyftpdlib) fails, not skips.
export QORX_REQUIRE_TOOLS=1

cd build
# A fresh run: the list of failed tests is written only when a test fails.
rm -f Testing/Temporary/LastTestsFailed.log
ctest --output-on-failure -j "$(nproc)" --timeout 600 || {
  rc=$?
  bash ../scripts/failed-output.sh .
  exit "$rc"
}
cd ..

# The whole suite again under AddressSanitizer and UBSan, and the fuzz targets
# (scripts/sanitize.sh); QORX_SANITIZE=0 leaves them out of a quick local run.
if [ "${QORX_SANITIZE:-1}" != 0 ]; then
  bash scripts/sanitize.sh
fi
