#!/usr/bin/env bash
# The main road on an embedded SQLite repository, step by step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

qorx=build/bin/qorx
work=build/demo
rm -rf "$work"; mkdir -p "$work"
export QORX_TEMP="$work/temp" QORX_EXPORT_ROOT="$work/ImpExpMR"

step() { echo; echo "== $*"; }

step "Create the repository"
"$qorx" init --repo "$work/qorx.db"
# The demo's migration profile (a user's working profile must exist) and mapping objects.
sqlite3 "$work/qorx.db" < samples/mappingobjects/demo.sql

step "Components are created by class name"
"$qorx" invoke QorxSample.Greeter Name=Demo Greet Hello --print Name

step "Conversion functions: legacy day numbers, UTC and minimum dates"
"$qorx" invoke Qorx20Convdll.ClsConvdll PelvarToDate 429
TZ=UTC "$qorx" invoke Qorx20Convdll.ClsConvdll PelvarToUTC 429 93000
"$qorx" invoke Qorx20Convdll.ClsConvdll TargetDb=2 to_date 0

step "Users: add one, check the password, change it"
printf 'Start#1\n' | "$qorx" user add jane --profile 1 --name "Jane Doe" --password-stdin --repo "$work/qorx.db"
printf 'Start#1\n' | "$qorx" user check jane --password-stdin --repo "$work/qorx.db"
printf 'Start#1\nNext#2\n' | "$qorx" user passwd jane --password-stdin --repo "$work/qorx.db"
printf 'Start#1\n' | "$qorx" user check jane --password-stdin --repo "$work/qorx.db" || echo "(the old password is refused)"

step "Mapping objects: read one as XML, save it unchanged, change a rule, save it, read it again"
mo=(--repo "$work/qorx.db" --profile 1 --object tdsls400 --user demo)
"$qorx" mo read "${mo[@]}" > "$work/tdsls400.xml"
cat "$work/tdsls400.xml"
# An unchanged save stores every row back as it was; only the time of the save is new.
mo_rows() {
  sqlite3 "$work/qorx.db" "select mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, comt, txtn, isms, logn from zqmap120;
    select * from zqmap130 order by scpac, scmod, sflno, icod; select * from zqmap140 order by dnum, fdnm; select * from zqmap160;"
}
mo_rows > "$work/rows-read"
"$qorx" mo save "${mo[@]}" "$work/tdsls400.xml"
"$qorx" mo read "${mo[@]}" > "$work/tdsls400-again.xml"
mo_rows > "$work/rows-saved"
diff "$work/tdsls400.xml" "$work/tdsls400-again.xml" && diff "$work/rows-read" "$work/rows-saved" \
  && echo "Unchanged save: the document and every row are as they were"
sed -i 's|<ORNO TYPE="0" TEXT="">a.code</ORNO>|<ORNO TYPE="0" TEXT="">str$(a.code)</ORNO>|' "$work/tdsls400.xml"
"$qorx" mo save "${mo[@]}" "$work/tdsls400.xml"
"$qorx" mo read "${mo[@]}" | grep -o '<ORNO[^/]*/ORNO>'

step "Mapping editor: the demo object on its two pages, pictured without a display"
QT_QPA_PLATFORM=offscreen build/bin/qorx-editor "${mo[@]}" --screenshot "$work/editor-condition.png"
QT_QPA_PLATFORM=offscreen build/bin/qorx-editor "${mo[@]}" --page rules --screenshot "$work/editor-rules.png"

step "Object browsers: the demo profile's conversion objects and includes, pictured without a display"
sqlite3 "$work/qorx.db" "insert into zqlib100 (mprf, vers, rele, cust, fnam, dsca, lurn, ldat, fdef, curn, stat, comt)
  values (1, 'B61U', 'a7', 'demo', 'calc.total', 'Order total', 'demo', '1/5/2027 10:00:00 AM', '', '', 'M', 'Sums lines')"
QT_QPA_PLATFORM=offscreen build/bin/qorx-editor --repo "$work/qorx.db" --user demo --screenshot "$work/browser-objects.png"
QT_QPA_PLATFORM=offscreen build/bin/qorx-editor --repo "$work/qorx.db" --user demo --includes \
  --screenshot "$work/browser-functions.png"

step "Dictionary import: a target ERP's run-time dictionary and a legacy source database"
cp -r samples/dictionary/erp6 "$work/erp6"
"$qorx" load-dictionary --repo "$work/qorx.db" --application ERP6 --folder "$work/erp6" --description "Sample ERP 6"
"$qorx" load-dictionary --repo "$work/qorx.db" --application ERP6 --folder "$work/erp6" --overwrite 2>/dev/null
sqlite3 "$work/legacy.db" < samples/legacy/source.sql
sqlite3 "$work/legacy.db" ".import --csv samples/legacy/item_prices.csv item_prices"
"$qorx" import-source --repo "$work/qorx.db" --application LEGACY --source "$work/legacy.db" --all --files "$work"
"$qorx" invoke Qorx20SourceDbase.QorxSourceDbase OpenConnection="$work/qorx.db" PrpApplication=LEGACY \
  GetFieldDetails customers false

step "XML generation: the sample profile's conversion objects, each checked by an XML parser"
sqlite3 "$work/qorx.db" < samples/xmlgenerator/demo.sql
mkdir -p "$work/xml"
"$qorx" generate-xml --repo "$work/qorx.db" --profile 1 --range td aaa 000 tz zzz 999 --option 5 --traverse \
  --out "$work/xml" --clear --include-2gb-check --log "$work/xml-generation.log"
cat "$work/xml-generation.log"
find "$work/xml" -name '*.XML' -print0 | xargs -0 build/bin/xmlcheck --encoding ISO-8859-1
head -c 600 "$work/xml/tdsls/xtdsls4000.XML"; echo

step "Script generation: the generated XML and the sample conversion object become target-ERP library scripts"
"$qorx" generate-scripts --xml "$work/xml" --out "$work/scripts-from-xml" --split-2gb --log "$work/scripts.log"
ls -R "$work/scripts-from-xml"
"$qorx" generate-scripts --xml samples/conversion-objects --out "$work/scripts" --objects tdsls400 --profile 1 \
  --driver SQL_L1 --l1-driver --replace-select-star --split-2gb --log "$work/scripts.log"
cat "$work/scripts.log"
tr -d '\r' < "$work/scripts/1/tdsls/pdllftdsls4000"
"$qorx" generate-scripts --xml samples/conversion-objects --out "$work/counting" --count
ls "$work/counting/tdsls"

step "Dictionary comparison: the sample dictionary against a changed copy, and two legacy imports"
# The copy: one table less, one more, one domain longer and one constant more (the files end in CR LF).
cp -r samples/dictionary/erp6 "$work/erp6b"
rm "$work/erp6b/tdpur/dtdpur401"
sed 's/tcibd002/tcibd003/g' "$work/erp6b/tcibd/dtcibd002" > "$work/erp6b/tcibd/dtcibd003"
sed -i 's/^tc:CLEN:35\r$/tc:CLEN:40\r/; s/^tc:BSET:3\r$/tc:BSET:4\r/; s/^X030closed~Closed~\r$/&\nX040archived~Archived~\r/' \
  "$work/erp6b/dtc.pd/dtc.pd"
"$qorx" load-dictionary --repo "$work/qorx.db" --application ERP6B --folder "$work/erp6b" 2>/dev/null
mkdir -p "$work/compare"
"$qorx" compare-dictionaries --repo "$work/qorx.db" --source ERP6 --target ERP6B --folder "$work/compare"
ls "$work/compare/DDCRuns/1-ERP6-ERP6B"
tr -d '\r' < "$work/compare/DDCRuns/1-ERP6-ERP6B/LogFileDDC.txt"
sqlite3 "$work/qorx.db" "select ctyp, cpac, cmod, flno from zqddc140 where runn = 1 and ctyp <> 'U'"
# A second legacy source: the same database with one column more and one table less. Legacy
# applications are named in zqddi100 (extn 0), which the import leaves to its host.
sqlite3 "$work/legacy2.db" < samples/legacy/source.sql
sqlite3 "$work/legacy2.db" ".import --csv samples/legacy/item_prices.csv item_prices"
sqlite3 "$work/legacy2.db" "alter table customers add column email text; drop table order_lines"
"$qorx" import-source --repo "$work/qorx.db" --application LEGACY2 --source "$work/legacy2.db" --all --files "$work"
sqlite3 "$work/qorx.db" "insert into zqddi100 (appl, dsca, extn) values ('LEGACY', 'Order entry', 0), ('LEGACY2', 'Order entry, changed', 0)"
"$qorx" compare-dictionaries --repo "$work/qorx.db" --source LEGACY --target LEGACY2 --legacy --folder "$work/compare"
ls "$work/compare/DDCRuns/2-LEGACY-LEGACY2/2-LEGACY-LEGACY2"

step "Target server: a new environment, a client configuration, the scripts compiled on the server"
# The environment and the target server are folders here: <root>/bin/rq is the client stand-in, the
# server "erp1" lies under \$QORX_TARGET_ROOT and knows one account.
envroot="$PWD/$work/target-env"
mkdir -p "$envroot/Lib/User" "$envroot/bin" "$work/servers/erp1"
ln -sf "$PWD/build/bin/rq" "$envroot/bin/rq"
printf 'service=demo\r\nprotocol=EXEC\r\nportnumber=512\r\n' > "$envroot/Lib/User/empty.txt"
export QORX_REGISTRY="$PWD/$work/registry.ini" QORX_TARGET_ROOT="$PWD/$work/servers"
printf '[HKEY_LOCAL_MACHINE\\Software\\Tarvo\\demo]\nDXR=%s\n' "$envroot" > "$QORX_REGISTRY"
printf 'erpuser:%s\n' "$(printf 'Target#7' | sha256sum | cut -d' ' -f1)" > "$QORX_TARGET_ROOT/erp1/.accounts"
printf 'Target#7\n' | "$qorx" target kqc create --env demo --file demo.kqc --host erp1 --user erpuser --password-stdin
"$qorx" target list
printf 'Target#7\n' | "$qorx" target compile --repo "$work/qorx.db" --env demo --kqc demo.kqc --scripts "$work/scripts/1" \
  --target /u/conv --profile 1 --package-comb pc1 --flag N --split-info --password-stdin
for f in ListOfScripts mscripts splitinfo; do echo "-- $f"; tr -d '\r' < "$work/scripts/1/$f"; done
echo "-- compile log on the server"; cat "$QORX_TARGET_ROOT/erp1/u/conv/1/ozqgctobjectgen.log"
echo "-- client log on the server"; cat "$QORX_TARGET_ROOT/erp1/.rq.log"
step "Rule printing: a mapping object's rules as a listing (current, revision 1, checked out, M-script), HTML and PDF"
sqlite3 "$work/qorx.db" < samples/printrules/demo.sql
pr=(--repo "$work/qorx.db" --profile 23)
"$qorx" print-rules "${pr[@]}" --object tdsls410 --docs | tr -d '\r'
echo "-- revision 1: dumps"
"$qorx" print-rules "${pr[@]}" --object tdsls410 --revision 1 | tr -d '\r' | sed -n '/Dumps Section/,/Functions Section/p'
echo "-- the checked-out copy: dumps"
"$qorx" print-rules "${pr[@]}" --object tdsls410 --revision checkout | tr -d '\r' | sed -n '/Dumps Section/,/Functions Section/p'
echo "-- tdsls421 belongs to the M-script of tdsls420"
"$qorx" print-rules "${pr[@]}" --object tdsls421 --mscript | tr -d '\r' | sed -n '/target table/p;/Dumps Section/,/Functions Section/p'
"$qorx" print-rules "${pr[@]}" --object tdsls410 --docs --format html --out "$work/tdsls410.html"
"$qorx" print-rules "${pr[@]}" --object tdsls410 --docs --format pdf --out "$work/tdsls410.pdf"
pdfinfo "$work/tdsls410.pdf" | grep -E '^(Title|Pages):'
pdftoppm -r 100 -f 1 -l 1 -png "$work/tdsls410.pdf" "$work/tdsls410"
ls "$work"/tdsls410.html "$work"/tdsls410*.png

step "Legacy XML generation: a legacy profile's enciphered documents and side files, checked and one deciphered"
sqlite3 "$work/qorx.db" < samples/legacyxml/demo.sql
"$qorx" generate-legacy-xml --repo "$work/qorx.db" --profile 2 --objects tcibd001,tdsls040,tdsls041 \
  --out "$work/legacy-xml" --clear --split --log "$work/legacy-xml.log"
cat "$work/legacy-xml.log"
ls -R "$work/legacy-xml"
"$qorx" legacy-file check "$work"/legacy-xml/*/x* "$work/legacy-xml/xConversionCodes"
"$qorx" legacy-file decipher "$work/legacy-xml/tcibd/xtcibd0010" | tr -d '\r'; echo
tr -d '\r' < "$work/legacy-xml/Schema.ini"

step "Legacy conversion scripts: the documents become scripts, checked by the script runner and run"
"$qorx" generate-legacy-scripts --xml "$work/legacy-xml" --out "$work/legacy-scripts" --log "$work/legacy-scripts.log"
cat "$work/legacy-scripts.log"
for f in "$work"/legacy-scripts/*.vbs; do "$qorx" run-script "$f" --check --target "$work/unused.db"; done
tr -d '\r' < "$work/legacy-scripts/tdsls040.vbs" | sed -n '1,40p'
# Data-file lines (driver SQLL2) instead of the target loader: the runner writes one file per table.
# The items come from the database table, their prices from the flat file through the text driver
# (its Schema.ini lies beside the documents, where the scripts look for the file).
cp samples/legacy/item_prices.csv "$work/legacy-xml/"
"$qorx" generate-legacy-scripts --xml "$work/legacy-xml" --out "$work/legacy-sqll2" --driver SQLL2 > /dev/null
for f in "$work"/legacy-sqll2/*.vbs; do "$qorx" run-script "$f" --data "$work/legacy-xml" --out "$work/legacy-run"; done
for f in "$work"/legacy-run/*.dat; do echo "-- $f"; tr -d '\r' < "$f"; done
# The rows the conversion must give: every item with its latest price, every order and order line,
# dates in the form of the target load (an empty date its least one, an empty UTC time its first).
diff <(cat "$work"/legacy-run/tcibd001.dat "$work"/legacy-run/tdsls040.dat "$work"/legacy-run/tdsls041.dat | tr -d '\r') - <<'ROWS'
      BOLT-M8-40|Hex bolt M8 x 40, zinc|PCS|0.021|10|0001-01-01 00:00:00|0.19|0|0
          NUT-M8|Hex nut M8, zinc|PCS|0.005|10|0001-01-01 00:00:00|0.05|0|0
     DRILL-HSS-8|HSS drill bit 8 mm|PCS|0.03|10|0001-01-01 00:00:00|4.1|0|0
   500101|C00010|2003-02-11 09:30:00|1|0|0|1970-01-01 00:00:00|                                   |0|0
   500102|C00020|2003-02-12 14:05:00|1|0|0|1970-01-01 00:00:00|                                   |0|0
   500101|1|      BOLT-M8-40|250|0|0001-01-01 00:00:00|0|0
   500101|2|          NUT-M8|250|0|0001-01-01 00:00:00|0|0
   500102|1|     DRILL-HSS-8|10|0|0001-01-01 00:00:00|0|0
ROWS
echo "-- the legacy conversion gave every row it should"

step "Source configuration management: check out, edit, check in, back to revision 1, global check-in, deletion of revisions"
sqlite3 "$work/qorx.db" < samples/configmgt/demo.sql
scm=(--repo "$work/qorx.db" --profile 31)
"$qorx" scm checkout "${scm[@]}" --object tcibd001 --user scm
"$qorx" mo read "${scm[@]}" --object tcibd001 --user scm > "$work/tcibd001-scm.xml"
sed -i 's|>a.text<|>upper$(a.text)<|' "$work/tcibd001-scm.xml"
"$qorx" mo save "${scm[@]}" --object tcibd001 --user scm "$work/tcibd001-scm.xml"
"$qorx" scm checkin "${scm[@]}" --object tcibd001 --user scm --comment "description in capitals" --issue DEMO-1
echo "-- revisions of the rules (C: added, changed or removed in that revision; U: unchanged)"
sqlite3 -separator ' | ' "$work/qorx.db" "select revi, fdnm, mrul, csta from zqmap145 where mprf = 31 order by revi, fdnm"
"$qorx" scm checkout "${scm[@]}" --object tcibd001 --user scm --revision 1
"$qorx" scm checkin "${scm[@]}" --object tcibd001 --user scm --comment "back to revision 1"
echo "-- the rules after checking revision 1 out and in again"
sqlite3 -separator ' | ' "$work/qorx.db" "select fdnm, mrul from zqmap140 where mprf = 31 order by fdnm"
"$qorx" scm checkout "${scm[@]}" --object tcibd001 --user scm
"$qorx" scm status --repo "$work/qorx.db" --profile 31 || true
"$qorx" scm checkin-all "${scm[@]}" --user scm --log-dir "$work" --comment "end of sprint" --issue DEMO-2
sqlite3 -separator ' | ' "$work/qorx.db" "select revi, rinf, isid, sdat, logn from zqmap110 where mprf = 31 order by revi"
"$qorx" scm delete-revisions "${scm[@]}" --user scm --log-dir "$work"
for f in "$work"/SCMLogs/*.log; do echo "-- $f"; tr -d '\r' < "$f" | head -n 40; done

step "Profile export and import: the demo profile into a second, empty repository"
sqlite3 "$work/qorx.db" < samples/impexp/demo.sql
"$qorx" export-profile --repo "$work/qorx.db" --profile 1
"$qorx" init --repo "$work/second.db"
"$qorx" import-profile --repo "$work/second.db" --folder 1-SRC-TGT-M --user demo
rules="select mprf, vers, rele, cust, tcpac || tcmod || tflno, fdnm, mrul from zqmap140 where mprf = 1 order by fdnm"
diff <(sqlite3 "$work/qorx.db" "$rules") <(sqlite3 "$work/second.db" "$rules") \
  && echo "-- the rules arrived as they were:" && sqlite3 -separator ' | ' "$work/second.db" "$rules"
"$qorx" import-profile --repo "$work/second.db" --folder 1-SRC-TGT-M \
  || echo "(a profile of these applications exists there already: refused, nothing changed)"
"$qorx" import-profile --repo "$work/second.db" --folder 1-SRC-TGT-M --overwrite --user demo

step "Recoding: GetCode lookups proposed for the rules of two domains, then applied with revisions"
sqlite3 "$work/qorx.db" < samples/recoding/demo.sql
rc=(--repo "$work/qorx.db" --profile 42 --code UOM --domains "rcname;rcqty" --user recoder)
# rcitm001 is only inherited from profile 41: the search copies it into profile 42 first.
"$qorx" recode "${rc[@]}"
"$qorx" recode "${rc[@]}" --skip rcitm001.qty:1 --apply
echo "-- the rules of profile 42 now"
sqlite3 -separator ' | ' "$work/qorx.db" "select tcpac || tcmod || tflno, fdnm, replace(mrul, char(13, 10), ' / ')
  from zqmap140 where mprf = 42 order by 1, 2"
echo "-- revisions (zqmap110)"
sqlite3 -separator ' | ' "$work/qorx.db" "select tcpac || tcmod || tflno, revi, rinf, isid, sdat, logn from zqmap110
  where mprf = 42 order by 1, 2"
echo "-- revision rows of the rules (zqmap145; C: rewritten or first copy, U: unchanged)"
sqlite3 -separator ' | ' "$work/qorx.db" "select tcpac || tcmod || tflno, revi, fdnm, csta,
  replace(mrul, char(13, 10), ' / ') from zqmap145 where mprf = 42 order by 1, 2, 3"

echo
echo "demo: finished"
