#!/usr/bin/env bash
# Trials of concurrent and interrupted loads through the real programs:
#   bench/load_trials.sh REPO [TRIALS]
# REPO is an empty SQLite file path (created here) or a PostgreSQL connection string of an empty
# database. Each trial starts two `load-dictionary --overwrite` of one application from two
# folders with two temporary folders at the same moment, then two `import-source` of one
# application, and checks that the repository holds wholly one load's rows (no parked rows, the
# table counts of one of the two) and which exit codes the two runs gave. Then it kills a load
# with SIGKILL after each bulk copy, reruns it, and checks the same. Prints one line per kind.
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$1
trials=${2:-20}
qorx=$PWD/build/bin/qorx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sql() {
  if [[ "$repo" == *=* ]]; then
    local info; info=$(printf '%s' "$repo" | tr ';' '\n')
    local hp db user pw
    hp=$(sed -n 's/^Data Source=//p' <<<"$info"); db=$(sed -n 's/^Initial Catalog=//p' <<<"$info")
    user=$(sed -n 's/^User ID=//p' <<<"$info"); pw=$(sed -n 's/^Password=//p' <<<"$info")
    PGPASSWORD="$pw" psql -qtA -h "${hp%:*}" -p "${hp#*:}" -U "$user" "$db" -c "$1"
  else
    sqlite3 "$repo" "$1"
  fi
}
counts() { # the seven table counts of an application code, one line
  local t out=""
  for t in zqddi100 zqddi140 zqddi150 zqddi160 zqddi200 zqddi220 zqddi230; do
    out+="$(sql "select count(*) from $t where appl = '$1'") "
  done
  echo "$out"
}

"$qorx" init --repo "$repo" >/dev/null || exit 1
mkdir -p "$work/a" "$work/b" "$work/ta" "$work/tb"
cp -r samples/dictionary/erp6/. "$work/a/"
cp -r samples/dictionary/erp6/. "$work/b/"
rm -rf "$work/b/tdsls" "$work/b/tfacp"     # b is a smaller dictionary than a
QORX_TEMP=$work/ta "$qorx" load-dictionary --repo "$repo" --application ERP6 --folder "$work/b" >/dev/null 2>&1
refB=$(counts ERP6)
QORX_TEMP=$work/ta "$qorx" load-dictionary --repo "$repo" --application ERP6 --folder "$work/a" --overwrite >/dev/null 2>&1
refA=$(counts ERP6)

whole=0; lost=0; both=0; one=0
for ((i = 1; i <= trials; i++)); do
  QORX_TEMP=$work/ta "$qorx" load-dictionary --repo "$repo" --application ERP6 --folder "$work/a" --overwrite >/dev/null 2>&1 & pa=$!
  QORX_TEMP=$work/tb "$qorx" load-dictionary --repo "$repo" --application ERP6 --folder "$work/b" --overwrite >/dev/null 2>&1 & pb=$!
  wait $pa; ra=$?; wait $pb; rb=$?
  now=$(counts ERP6); parked=$(counts '~ERP6')
  if [[ "$parked" == "0 0 0 0 0 0 0 " ]] && { [[ "$now" == "$refA" && ( $ra == 0 ) ]] || [[ "$now" == "$refB" && ( $rb == 0 ) ]]; }; then
    whole=$((whole + 1))
  else
    lost=$((lost + 1)); echo "trial $i: a=$ra b=$rb counts [$now] parked [$parked]"
  fi
  if ((ra == 0 && rb == 0)); then both=$((both + 1)); elif ((ra == 0 || rb == 0)); then one=$((one + 1)); fi
done
echo "load-dictionary, two at once: $whole of $trials wholly one load's dictionary ($lost not); both succeeded $both times (one after the other), one refused $one times"

# Two imports of one application at once, from two files folders.
src=$work/source.db
sqlite3 "$src" < samples/legacy/source.sql
tables() { echo "$(sql "select count(*) from zqlgy140 where appl = 'LEG'") $(sql "select count(*) from zqlgy150 where appl = 'LEG'") $(sql "select count(*) from zqlgy150 where appl like '~%'")"; }
QORX_TEMP=$work/ta "$qorx" import-source --repo "$repo" --application LEG --source "$src" --all --files "$work/fa" >/dev/null 2>&1
ref=$(tables)
whole=0; lost=0; one=0; both=0
for ((i = 1; i <= trials; i++)); do
  QORX_TEMP=$work/ta "$qorx" import-source --repo "$repo" --application LEG --source "$src" --all --files "$work/fa" >/dev/null 2>&1 & pa=$!
  QORX_TEMP=$work/tb "$qorx" import-source --repo "$repo" --application LEG --source "$src" --all --files "$work/fb" >/dev/null 2>&1 & pb=$!
  wait $pa; ra=$?; wait $pb; rb=$?
  now=$(tables)
  if [[ "$now" == "$ref" ]] && ((ra == 0 || rb == 0)); then whole=$((whole + 1)); else lost=$((lost + 1)); echo "import $i: a=$ra b=$rb [$now] expected [$ref]"; fi
  if ((ra == 0 && rb == 0)); then both=$((both + 1)); elif ((ra == 0 || rb == 0)); then one=$((one + 1)); fi
done
echo "import-source, two at once: $whole of $trials whole ($lost not); both succeeded $both times, one refused $one times"

# Killed after each bulk copy, then run again.
mkdir -p "$work/bin"
cat > "$work/bin/bcp" <<EOF
#!/bin/sh
"$PWD/build/bin/bcp" "\$@"; rc=\$?
n=\$(( \$(cat "$work/copies" 2>/dev/null || echo 0) + 1 )); echo \$n > "$work/copies"
if [ \$n -eq \$(cat "$work/killat") ]; then kill -9 \$PPID; fi
exit \$rc
EOF
chmod +x "$work/bin/bcp"
ok=0
for k in 1 2 3 4 5 6 7; do
  echo $k > "$work/killat"; rm -f "$work/copies"
  before=$(counts ERP6)
  QORX_BIN_PATH=$work/bin QORX_TEMP=$work/ta "$qorx" load-dictionary --repo "$repo" --application ERP6 --folder "$work/b" --overwrite >/dev/null 2>&1
  killed=$?
  QORX_TEMP=$work/ta "$qorx" load-dictionary --repo "$repo" --recover ERP6 >/dev/null 2>&1
  after=$(counts ERP6)
  QORX_TEMP=$work/ta "$qorx" load-dictionary --repo "$repo" --application ERP6 --folder "$work/a" --overwrite >/dev/null 2>&1
  again=$?
  if ((killed == 137)) && [[ "$after" == "$before" ]] && ((again == 0)) && [[ "$(counts ERP6)" == "$refA" ]]; then
    ok=$((ok + 1))
  else
    echo "killed after copy $k: exit $killed, after recovery [$after], rerun $again"
  fi
done
echo "load-dictionary killed after each of the 7 bulk copies: $ok of 7 wholly old after --recover and wholly new after a rerun"
