/*
 * Writes a small, fixed set of mapping objects, users and dictionary entries through a database
 * connection and reads the object tables back as text. buildFixture works through the helpers of
 * the unnamed namespace, which cut a joined VRC and object code into their key columns and hand
 * one row at a time to insert, where the insert statements are built. The tables must exist
 * already, as nothing here creates them. A snapshot taken before an operation and one taken after
 * it can be compared as plain lists.
 */
#include "MoFixture.h"

#include <QStringList>

namespace qorx::test::mo {

namespace {

// Lays the number out as four bytes, most significant first, whatever the byte order of the
// machine: 7 becomes 00 00 00 07 and 258 becomes 00 00 01 02. The cast to quint32 makes the shift
// work on the bit pattern, so -1 gives four FF bytes.
QByteArray intBytes(qint32 v)
{
    QByteArray b(4, '\0');
    for (int n = 0; n < 4; ++n)
        b[n] = char((quint32(v) >> (8 * (3 - n))) & 0xFF);
    return b;
}

// Nulls that still carry a type, text or number, to suit the column they are bound to. A null is
// not an empty text: snapshot prints the first as <null> and the second as [].
const QVariant Null = QVariant(QMetaType::fromType<QString>());
const QVariant NullInt = QVariant(QMetaType::fromType<int>());

// The name goes in twice, as raw bytes in usrn and as text in name. The profile goes in as the
// four bytes of intBytes, not as a number, so a reader of defa has to put it together again.
void user(db::Connection& c, const char* name, int profile)
{
    insert(c, "zqusr100", "usrn name defa", {QByteArray(name), QString::fromLatin1(name), intBytes(profile)});
}

// The header must hold exactly ten values in the order of the columns from prtx to logn, since
// they are joined to the seven key values by position alone.
void object(db::Connection& c, int profile, const QString& vrc, const QString& code,
            const QVariantList& header)
{
    // The joined forms are cut at fixed places: B61Ua7std1 gives B61U, a7 and std1, and tdsls400
    // gives td, sls and 400. A VRC therefore needs ten characters and a code eight; a shorter one
    // leaves key values cut short or empty, with no error here.
    const QVariantList key = {profile,        vrc.mid(0, 4),  vrc.mid(4, 2), vrc.mid(6, 4),
                              code.mid(0, 2), code.mid(2, 3), code.mid(5, 3)};
    insert(c, "zqmap120",
           "mprf vers rele cust tcpac tcmod tflno prtx stat lusr ldat vari stbl comt txtn isms logn",
           key + header);
}

// The source is an eight-character table code, cut 2, 3, 3 like the object's own code. icod tells
// the parts of one object and source table apart; the fixture stores S, D and X for tdsls400 over
// aabbb001.
void queryPart(db::Connection& c, int profile, const QString& vrc, const QString& code, const QString& source,
               const char* icod, const QString& text, const QVariant& txtn)
{
    insert(c, "zqmap130", "mprf vers rele cust tcpac tcmod tflno scpac scmod sflno icod qury txtn",
           {profile, vrc.mid(0, 4), vrc.mid(4, 2), vrc.mid(6, 4), code.mid(0, 2), code.mid(2, 3),
            code.mid(5, 3), source.mid(0, 2), source.mid(2, 3), source.mid(5, 3), QString::fromLatin1(icod),
            text, txtn});
}

// Several rules may share one dnum, which is the number of their dump. The text lands in mrul, and
// stat is A for every rule stored this way.
void rule(db::Connection& c, int profile, const QString& vrc, const QString& code, int dnum,
          const QString& field, const QString& text, int type, const QVariant& txtn)
{
    insert(c, "zqmap140", "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat txtn",
           {profile, vrc.mid(0, 4), vrc.mid(4, 2), vrc.mid(6, 4), code.mid(0, 2), code.mid(2, 3),
            code.mid(5, 3), dnum, field, text, type, QStringLiteral("A"), txtn});
}

void functions(db::Connection& c, int profile, const QString& vrc, const QString& code, const QString& text)
{
    insert(c, "zqmap160", "mprf vers rele cust tcpac tcmod tflno func txtn",
           {profile, vrc.mid(0, 4), vrc.mid(4, 2), vrc.mid(6, 4), code.mid(0, 2), code.mid(2, 3),
            code.mid(5, 3), text, Null});
}

// cdom takes the domain name with its package in front: tcorno here belongs to the domain row with
// cpac tc and cdom orno. dept is the array depth, null for a field that is no array.
void field(db::Connection& c, const char* appl, const QString& table, const char* name, int fdno,
           const char* comb, const char* cdom, const QVariant& dept, const char* mand, const QVariant& dsca)
{
    insert(c, "zqddi150", "appl cpac cmod flno fdnm fdno comb cdom dept mand dsca",
           {QString::fromLatin1(appl), table.mid(0, 2), table.mid(2, 3), table.mid(5, 3),
            QString::fromLatin1(name), fdno, QString::fromLatin1(comb), QString::fromLatin1(cdom), dept,
            QString::fromLatin1(mand), dsca});
}

void domain(db::Connection& c, const char* appl, const char* cpac, const char* cdom, const char* type,
            const QVariant& leng, const QVariant& digb, const QVariant& diga, const QVariant& adju,
            const QVariant& conv)
{
    insert(c, "zqddi220", "appl cpac cdom type leng digb diga adju conv",
           {QString::fromLatin1(appl), QString::fromLatin1(cpac), QString::fromLatin1(cdom),
            QString::fromLatin1(type), leng, digb, diga, adju, conv});
}

} // namespace

// The columns are split at every single blank, so two blanks in a row would make an empty column
// name. Names are spliced into the statement while values are bound: usrn name defa for zqusr100
// gives insert into zqusr100 (usrn, name, defa) values (?, ?, ?).
void insert(db::Connection& c, const char* table, const QString& columns, const QVariantList& values)
{
    const QStringList names = columns.split(QLatin1Char(' '));
    // One mark per column name, not per value, so the caller's list must have as many values as
    // there are names.
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    c.exec(QStringLiteral("insert into %1 (%2) values (%3)")
               .arg(QString::fromLatin1(table), names.join(QStringLiteral(", ")),
                    marks.join(QStringLiteral(", "))),
           values);
}

void buildFixture(db::Connection& c)
{
    const QString crlf = QString::fromLatin1(kCrLf);
    const QString std7 = QStringLiteral("B61Ua7std1");
    const QString dev8 = QStringLiteral("B61Da7dev1");

    // scme is N for profile 7 and Y for 8 and 9, which sets the profile without revision control
    // apart. The three VRCs differ in cust alone.
    insert(c, "zqmap100", "mprf sapp tapp vers rele cust scme deph",
           {7, QStringLiteral("SRC"), QStringLiteral("TGT"), QStringLiteral("B61U"), QStringLiteral("a7"),
            QStringLiteral("std1"), QStringLiteral("N"), 0});
    insert(c, "zqmap100", "mprf sapp tapp vers rele cust scme deph",
           {8, QStringLiteral("SRC"), QStringLiteral("TGT"), QStringLiteral("B61U"), QStringLiteral("a7"),
            QStringLiteral("std8"), QStringLiteral("Y"), 0});
    insert(c, "zqmap100", "mprf sapp tapp vers rele cust scme deph",
           {9, QStringLiteral("SRC"), QStringLiteral("TGT"), QStringLiteral("B61U"), QStringLiteral("a7"),
            QStringLiteral("std9"), QStringLiteral("Y"), 0});
    // Ties the VRC of profile 8 to its development VRC. Profile 9 has scme Y as well but no such
    // row, which makes it the case of revision control without a development VRC.
    insert(c, "zqmap105", "mprf vers rele cust dver drel dcus",
           {8, QStringLiteral("B61U"), QStringLiteral("a7"), QStringLiteral("std8"), QStringLiteral("B61D"),
            QStringLiteral("a7"), QStringLiteral("dev1")});
    user(c, "alice", 7);
    user(c, "bob", 8);
    user(c, "carol", 9);
    // Profile 3 has no zqmap100 row, so dave's default names a profile the fixture does not
    // define.
    user(c, "dave", 3);

    // Target dictionary: orno (string), rate (array of 3 floats), date, and a combined field
    // that the field lists leave out.
    for (const char* t : {"tdsls400", "tdsls401", "tdsls402"}) {
        const QString table = QString::fromLatin1(t);
        field(c, "TGT", table, "orno", 1, "N", "tcorno", NullInt, "Y", QStringLiteral("Order"));
        // With a depth of 3 a rule can name a single element, as rate(2) does below.
        field(c, "TGT", table, "rate", 2, "N", "tcrate", 3, "N", QStringLiteral("Rate, per unit"));
        field(c, "TGT", table, "date", 3, "N", "tcdate", NullInt, "N", Null);
        field(c, "TGT", table, "ckey", 4, "Y", "tcorno", NullInt, "N", QStringLiteral("Combined"));
    }
    domain(c, "TGT", "tc", "orno", "S", 9, NullInt, NullInt, QStringLiteral("R"), QStringLiteral("U"));
    domain(c, "TGT", "tc", "rate", "F", NullInt, 3, 2, Null, Null);
    domain(c, "TGT", "tc", "date", "T", NullInt, NullInt, NullInt, Null, Null);
    field(c, "SRC", QStringLiteral("aabbb001"), "code", 1, "N", "zzcode", NullInt, "N",
          QStringLiteral("Code"));
    domain(c, "SRC", "zz", "code", "I", NullInt, 5, NullInt, Null, Null);

    // The ordinary object, its texts holding CR LF pairs and leading blanks.
    object(c, 7, std7, QStringLiteral("tdsls400"),
           {QStringLiteral("line1") + crlf + QStringLiteral("  line2"), QStringLiteral("M"),
            QStringLiteral("alice"), QStringLiteral("1/2/2026 3:04:05 AM"),
            QStringLiteral("long a~|~string b~^~#include \"x\""), QStringLiteral("aabbb001"),
            QStringLiteral("note"), QStringLiteral("12"), 0, Null});
    // The two blanks after the equals sign are the form in which the query parser returns a
    // condition written as x = 1 with blanks.
    queryPart(c, 7, std7, QStringLiteral("tdsls400"), QStringLiteral("aabbb001"), "S",
              QStringLiteral("select a.*") + crlf + QStringLiteral("from aabbb001 a") + crlf +
                  QStringLiteral("where a.x =  1"),
              QStringLiteral("5"));
    // txtn is empty here but 5 in the part above and null in some rules, so a save that turns one
    // into another shows up in a snapshot.
    queryPart(c, 7, std7, QStringLiteral("tdsls400"), QStringLiteral("aabbb001"), "D",
              QStringLiteral("var.orno =  a.code"), QString(""));
    queryPart(c, 7, std7, QStringLiteral("tdsls400"), QStringLiteral("aabbb001"), "X", QStringLiteral("z"),
              QString(""));
    // Dump 1 gets two rules and dump 2 one, three in all. The tests of dropped rules expect these
    // numbers in their warnings and remaining counts, so a rule added or removed here changes
    // them.
    rule(c, 7, std7, QStringLiteral("tdsls400"), 1, QStringLiteral("orno"), QStringLiteral("  a.code"), 0,
         Null);
    rule(c, 7, std7, QStringLiteral("tdsls400"), 1, QStringLiteral("rate(2)"), QStringLiteral("a.r * 2"), 1,
         QStringLiteral("7"));
    rule(c, 7, std7, QStringLiteral("tdsls400"), 2, QStringLiteral("date"), QStringLiteral("date.num()"), 0,
         Null);
    functions(c, 7, std7, QStringLiteral("tdsls400"),
              QStringLiteral("function extern long f()") + crlf + QStringLiteral("{") + crlf +
                  QStringLiteral("  return(1)") + crlf + QStringLiteral("}"));

    // The M-script: base tdmsc001 over tdsls401 and tdsls402; queries and functions under the base.
    for (const char* child : {"tdsls401", "tdsls402"}) {
        // child + 5 skips tdsls and leaves 401 or 402. These rows are the link between base and
        // tables; the save test finds an M-script's rules through them.
        insert(c, "zqmap170", "mprf vers rele cust bpac bmod bflno cpac cmod cflno",
               {7, QStringLiteral("B61U"), QStringLiteral("a7"), QStringLiteral("std1"), QStringLiteral("td"),
                QStringLiteral("msc"), QStringLiteral("001"), QStringLiteral("td"), QStringLiteral("sls"),
                QString::fromLatin1(child + 5)});
        object(c, 7, std7, QString::fromLatin1(child),
               {QStringLiteral("ms pre"), QStringLiteral("M"), QStringLiteral("alice"),
                QStringLiteral("1/2/2026 3:04:05 AM"), QString(), QString(), Null, Null, 1, Null});
    }
    functions(c, 7, std7, QStringLiteral("tdmsc001"), QStringLiteral("function g()"));
    // The two tables have their single rules in different dumps, so leaving out dump 2 touches
    // tdsls402 and not tdsls401.
    rule(c, 7, std7, QStringLiteral("tdsls401"), 1, QStringLiteral("orno"), QStringLiteral("\"A\""), 0, Null);
    rule(c, 7, std7, QStringLiteral("tdsls402"), 2, QStringLiteral("date"), QStringLiteral("0"), 0, Null);

    // Profile 8: the object under the profile's VRC, held by bob, and its checked-out copy.
    const QString std8 = QStringLiteral("B61Ua7std8");
    // Both rows have the same profile and code and differ in the VRC, so the text in prtx tells
    // which copy was read.
    object(c, 8, std8, QStringLiteral("tdsls400"),
           {QStringLiteral("profile copy"), QStringLiteral("C"), QStringLiteral("bob"),
            QStringLiteral("1/2/2026 3:04:05 AM"), QString(), QString(), Null, Null, 0,
            QStringLiteral("bob")});
    object(c, 8, dev8, QStringLiteral("tdsls400"),
           {QStringLiteral("checked-out copy"), QStringLiteral("C"), QStringLiteral("bob"),
            QStringLiteral("1/2/2026 3:04:05 AM"), QString(), QString(), Null, Null, 0,
            QStringLiteral("bob")});
    rule(c, 8, dev8, QStringLiteral("tdsls400"), 1, QStringLiteral("orno"), QStringLiteral("dev rule"), 0,
         Null);
}

// Reads just the four tables listed below: a change to the links in zqmap170, the profiles, the
// users or the dictionaries does not show in the result.
QStringList snapshot(db::Connection& c)
{
    struct Table
    {
        const char* name;
        const char* columns;
    };
    // Each list serves both the select and the order by. As every listed column takes part in the
    // sort, rows with equal keys still come out in a settled order.
    const Table tables[] = {
        {"zqmap120", "mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, ldat, vari, stbl, comt, "
                     "txtn, isms, logn"},
        {"zqmap130", "mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn"},
        {"zqmap140", "mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn"},
        {"zqmap160", "mprf, vers, rele, cust, tcpac, tcmod, tflno, func, txtn"},
    };
    QStringList out;
    for (const Table& t : tables) {
        db::Rows rows = c.query(QStringLiteral("select %1 from %2 order by %1")
                                    .arg(QString::fromLatin1(t.columns), QString::fromLatin1(t.name)));
        while (rows.next()) {
            QStringList values;
            // Brackets make blanks at either end of a value visible and keep an empty text apart
            // from a null. The M-script's function row reads zqmap160 [7] [B61U] [a7] [std1] [td]
            // [msc] [001] [function g()] <null>.
            for (int i = 0; i < rows.columnCount(); ++i)
                values << (rows.isNull(i) ? QStringLiteral("<null>")
                                          : QLatin1Char('[') + rows.value(i).toString() + QLatin1Char(']'));
            out << QString::fromLatin1(t.name) + QLatin1Char(' ') + values.join(QLatin1Char(' '));
        }
    }
    return out;
}

} // namespace qorx::test::mo
