/*
 * Builds a deterministic migration repository by arithmetic on the object and field numbers, so
 * equal arguments give equal rows. The profile, domains and source table go in first, then one
 * loop writes each target table with its dictionary fields, index, header, parts, function and
 * rules. Rows refer to one another by text alone: codes, field names and domain names are composed
 * here and must match across tables. All of it shares one transaction, committed after the
 * inserters are flushed.
 */
#include "XmlBenchRepository.h"

#include "RowInserter.h"

namespace qorx::bench {

// Callers cut the code into 2, 3 and 3 characters, so i has to stay within 0 to 999999: 4321 gives
// "tb004321", cut into tb, 004 and 321. At 1000000 the code grows to nine characters and its first
// eight equal those of 100000.
QString xmlBenchCode(int i)
{
    return QStringLiteral("tb") + QString::number(i / 1000).rightJustified(3, QLatin1Char('0')) +
           QString::number(i % 1000).rightJustified(3, QLatin1Char('0'));
}

// These words are also the command-line spelling: the benchmark passes them to its child process
// and finds the layout again by comparing with them.
const char* layoutsName(Layouts layouts)
{
    return layouts == Layouts::Same ? "same" : "varied";
}

namespace {

// The name of the `f`-th field of the `o`-th object: "f000", "f001", ... in every object, or with
// two letters of the object's own in front ("abf000"), which repeat only after 676 objects.
QString fieldName(Layouts layouts, int o, int f)
{
    const QString number = QStringLiteral("%1").arg(f, 3, 10, QLatin1Char('0'));
    if (layouts == Layouts::Same)
        return QLatin1Char('f') + number;
    // Counts in base 26 with two digits: object 27 gives 1 and 1, so its fields start with "bbf",
    // and object 676 is back at "aaf".
    const int n = o % 676;
    const char letters[] = {char('a' + n / 26), char('a' + n % 26), 'f'};
    // The array has no terminating zero, so the length is given.
    return QLatin1StringView(letters, 3) + number;
}

} // namespace

void generateXmlBenchRepository(db::Connection& c, int objects, int fields, Layouts layouts)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, scme, deph) "
                          "values (1, 'SRC', 'TGT', 'B61U', 'a7', 'bnch', 'none', '00', 'none', 'N', 1)"));
    const char* types[] = {"S", "L", "D", "E"};
    // Four domains that differ only in name and type. The dictionary rows name them with the
    // package in front, "tcd0" to "tcd3".
    for (int d = 0; d < 4; ++d)
        c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, digb, diga, conv, adju) "
                              "values (?, 'tc', ?, ?, 12, 8, 2, 'U', 'L')"),
               {QStringLiteral("TGT"), QStringLiteral("d%1").arg(d), QLatin1String(types[d])});
    c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, conv, adju) "
                          "values ('SRC', 'sr', 'text', 'S', 12, 'U', 'L')"));
    {
        RowInserter source(c, QStringLiteral("zqddi150"),
                        {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept", "mand"});
        // Ten fields, s0 to s9, because the rules below pick their source field modulo 10.
        for (int f = 0; f < 10; ++f)
            source.add({QStringLiteral("SRC"), QStringLiteral("sr"), QStringLiteral("src"), QStringLiteral("001"),
                        QStringLiteral("s%1").arg(f), f + 1, QStringLiteral("N"), QStringLiteral("srtext"), 0,
                        QStringLiteral("N")});
    }
    c.exec(QStringLiteral("insert into zqddi200 (appl, cpac, cmod, flno, indn, acti, dupl, pt01) "
                          "values ('SRC', 'sr', 'src', '001', 1, 'Y', 'N', 's0')"));
    // The order must match that of the values in k, which are joined to these columns by position.
    const QStringList key = {"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno"};
    // The inserters stay open side by side because each object adds rows to all seven tables. 4000
    // objects of 40 fields make 160000 dictionary rows and as many rules.
    RowInserter tables(c, QStringLiteral("zqddi140"), {"appl", "cpac", "cmod", "flno"});
    RowInserter dictionary(c, QStringLiteral("zqddi150"),
                        {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept", "mand", "iniv"});
    RowInserter indexes(c, QStringLiteral("zqddi200"), {"appl", "cpac", "cmod", "flno", "indn", "acti", "dupl", "pt01"});
    RowInserter headers(c, QStringLiteral("zqmap120"), key + QStringList{"prtx", "stat", "vari", "stbl", "isms"});
    RowInserter parts(c, QStringLiteral("zqmap130"), key + QStringList{"scpac", "scmod", "sflno", "icod", "qury"});
    RowInserter rules(c, QStringLiteral("zqmap140"), key + QStringList{"dnum", "fdnm", "mrul", "type", "stat"});
    RowInserter functions(c, QStringLiteral("zqmap160"), key + QStringList{"func"});
    for (int o = 0; o < objects; ++o) {
        const QString t = xmlBenchCode(o);
        const QVariantList k = {1, QStringLiteral("B61U"), QStringLiteral("a7"), QStringLiteral("bnch"), t.left(2), t.mid(2, 3),
                                t.mid(5, 3)};
        tables.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3)});
        // What shifts from object to object where the layouts vary.
        const int shift = layouts == Layouts::Same ? 0 : o;
        // Indexes the object's field 0, so fields must be at least 1 for the name to exist in the
        // dictionary.
        indexes.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3), 1, QStringLiteral("Y"),
                     QStringLiteral("N"), fieldName(layouts, o, 0)});
        headers.add(k + QVariantList{QStringLiteral("migrate srsrc001"), QStringLiteral("V"),
                                     QStringLiteral("long var.n~^~#include \"bench\""), QStringLiteral("srsrc001"), 0});
        parts.add(k + QVariantList{QStringLiteral("sr"), QStringLiteral("src"), QStringLiteral("001"), QStringLiteral("S"),
                                   QStringLiteral("select srsrc001.* from srsrc001 where srsrc001.s0 > \"\"")});
        // Same source table as the part above, told apart by icod alone. The var.n it assigns is
        // declared in the header's vari text.
        parts.add(k + QVariantList{QStringLiteral("sr"), QStringLiteral("src"), QStringLiteral("001"), QStringLiteral("D"),
                                   QStringLiteral("var.n = empty()")});
        functions.add(k + QVariantList{QStringLiteral("function extern long f()\r\n{\r\n  return(target(tcd3.open))\r\n}")});
        for (int f = 0; f < fields; ++f) {
            const QString field = fieldName(layouts, o, f);
            // With varied layouts, field 9 of object 3 gives 12: domain tcd0, dnum 1 and source
            // field s2. With the same layouts it stays 9 in every object: tcd1, dnum 2 and s9.
            const int at = f + shift;
            dictionary.add({QStringLiteral("TGT"), t.left(2), t.mid(2, 3), t.mid(5, 3), field, f + 1, QStringLiteral("N"),
                            QStringLiteral("tcd%1").arg(at % 4), 0, QStringLiteral("N"), QStringLiteral("1")});
            rules.add(k + QVariantList{1 + at % 2, field, QStringLiteral("srsrc001.s%1").arg(at % 10), 0, QStringLiteral("A")});
        }
    }
    // Flushed before the commit, so that rows an inserter may still hold belong to the same
    // transaction.
    tables.flush();
    dictionary.flush();
    indexes.flush();
    headers.flush();
    parts.flush();
    rules.flush();
    functions.flush();
    t.commit();
}

} // namespace qorx::bench
