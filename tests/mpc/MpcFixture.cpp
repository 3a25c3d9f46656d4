/*
 * Fills a repository with two profiles, their mapping objects and a set of dictionary comparison
 * runs, and holds the exact bytes that comparing the two profiles must write. Rows and golden
 * texts belong together: build gives the input, and the golden functions give the log and data
 * files of run 1 at the time of fixedNow. A change to a row the comparison uses, or to that time,
 * needs the matching change in the texts. Tests read the written files back through fileBytes and
 * can swap the external bulk copy for loadInProcess.
 */
#include "MpcFixture.h"

#include "QorxError.h"
#include "RepositoryFixture.h"
#include "db/BulkLoader.h"

#include <QFile>
#include <QStringList>

namespace qorx::test::mpcfixture {

namespace {

const QVariant Null;

// Ends every line with CR LF, the last one too, so a file without its final line break does not
// compare equal. An empty list gives no bytes at all.
QByteArray lines(const QStringList& texts)
{
    QByteArray out;
    for (const QString& t : texts)
        out += t.toLatin1() + "\r\n";
    return out;
}

} // namespace

void build(db::Connection& c)
{
    using fixture::insertRow;
    db::WriteTransaction t(c);
    insertRow(c, "zqmap100",
              {Standard, "SRC61", "ERP61", "B61A", "01", "STND", Null, Null, Null, "Standard 6.1", "N", 1});
    insertRow(
        c, "zqmap100",
        {Customised, "SRC62", "ERP62", "B62A", "01", "CUS1", Null, Null, Null, "Customised 6.2", "N", 1});
    struct Object
    {
        int mprf;
        const char* vers;
        const char* cust;
        const char* pac;
        const char* mod;
        const char* flno;
        int isms;
    };
    // Run 3.5 lists sls 400 and com 010 as changed, yet neither is in the golden files: the first
    // has isms 1, the second is mapped by the customised profile only.
    for (const Object& o : {Object{Standard, "B61A", "STND", "tc", "ibd", "001", 0},
                            Object{Standard, "B61A", "STND", "tc", "ibd", "002", 0},
                            Object{Standard, "DEV1", "STND", "td", "sls", "401", 0},
                            Object{Standard, "B61A", "STND", "td", "sls", "400", 1},
                            Object{Customised, "B62A", "CUS1", "tc", "com", "010", 0}})
        insertRow(c, "zqmap120",
                  {o.mprf, o.vers, "01", o.cust, o.pac, o.mod, o.flno, "", "M", "admin", "", "", "", "", "",
                   o.isms});

    struct Run
    {
        double runn;
        const char* spln;
        const char* tpln;
        const char* stat;
        int fdno, comb, refm;
    };
    // The highest run of each pair is always one that must be passed over. Without the check of
    // stat, run 3 would win over 2.5; without the check of comb, run 4 would win over 3.5.
    for (const Run& r : {Run{1, "SRC61", "SRC62", "S", 1, 1, 1}, Run{2.5, "SRC61", "SRC62", "S", 1, 1, 1},
                         Run{2.7, "SRC61", "SRC62", "S", 0, 1, 1}, Run{3, "SRC61", "SRC62", "E", 1, 1, 1},
                         Run{3.5, "ERP61", "ERP62", "S", 1, 1, 1}, Run{4, "ERP61", "ERP62", "S", 1, 0, 1},
                         Run{6, "ERP62", "ERP61", "S", 1, 1, 1}})
        insertRow(c, "zqddc100",
                  {r.runn, r.spln, r.tpln, "03/14/2027 08:00:00 AM", r.stat, r.fdno, r.comb, r.refm,
                   "03/14/2027 08:10:00 AM"});

    struct Table
    {
        double runn;
        const char* ctyp;
        const char* pac;
        const char* mod;
        const char* flno;
    };
    // New table 001 is of type N in both 3.5 and 2.5, so its stored action becomes "Can be mapped
    // from source". Table 002 has only a U row in unused run 3, and 003 is of type R in 2.5, so
    // both keep "MapObject to be maintained".
    for (const Table& d : {Table{3.5, "C", "tc", "ibd", "001"}, Table{3.5, "U", "tc", "ibd", "002"},
                           Table{3.5, "C", "td", "sls", "401"}, Table{3.5, "C", "td", "sls", "400"},
                           Table{3.5, "C", "tc", "com", "010"}, Table{3.5, "N", "tc", "new", "001"},
                           Table{3.5, "N", "tc", "new", "002"}, Table{3.5, "N", "tc", "new", "003"},
                           Table{3.5, "R", "tc", "old", "001"}, Table{2.5, "N", "tc", "new", "001"},
                           Table{2.5, "R", "tc", "new", "003"}, Table{2.5, "U", "tc", "ibd", "001"},
                           Table{4, "C", "tc", "ibd", "002"}, Table{3, "U", "tc", "new", "002"}})
        insertRow(c, "zqddc140", {d.runn, d.ctyp, d.pac, d.mod, d.flno});

    struct Field
    {
        double runn;
        const char* ctyp;
        const char* pac;
        const char* mod;
        const char* flno;
        const char* fdnm;
    };
    // Field pric is left out of the golden file because its table ibd 002 is of type U in run 3.5,
    // and orno because sls 400 is left out itself.
    for (const Field& f :
         {Field{3.5, "C", "tc", "ibd", "001", "item"}, Field{3.5, "U", "tc", "ibd", "001", "dsca"},
          Field{3.5, "N", "tc", "ibd", "001", "kitm2"}, Field{3.5, "R", "tc", "ibd", "001", "oldf"},
          Field{3.5, "X", "tc", "ibd", "001", "wrng"}, Field{3.5, "C", "td", "sls", "401", "oqua"},
          Field{3.5, "C", "tc", "ibd", "002", "pric"}, Field{3.5, "C", "td", "sls", "400", "orno"},
          Field{4, "C", "tc", "ibd", "001", "ghost"}})
        insertRow(c, "zqddc150", {f.runn, f.ctyp, f.pac, f.mod, f.flno, f.fdnm});
    t.commit();
}

// Must name the same moment as the text Now in the header. The hour 9 has no leading zero there,
// while minute 5 and second 7 have one.
QDateTime fixedNow()
{
    return QDateTime(QDate(2027, 3, 14), QTime(9, 5, 7));
}

// All times are equal because the clock stands still during a test. The odd spellings and the
// space that ends the first line are part of the expected bytes.
QByteArray goldenLog()
{
    return lines({
        "MPC Process Started ",
        "Date:" + Now,
        "Getting Summary Info Started " + Now,
        "\t'Modified Tables' checking started at " + Now,
        "\t'Modified Tables' checking endded at " + Now,
        "\tUpload of 'Tables' started at " + Now,
        "\tUpload of 'Tables' ended at " + Now,
        "\t'Modified Fields' checking started at " + Now,
        "\t'Modified Fields' checking over at " + Now,
        "\tUpload of 'Fields' started at " + Now,
        "\tUpload of 'Fields' ended at " + Now,
        "\t'Analyse Source DDC and Update for new mappings' checking started at " + Now,
        "\t'Analyse Source DDC and Update for new mappings' checking over at " + Now,
        "\t'Updation of Summary Info' started at " + Now,
        "\t'Updating Summary Info' over at " + Now,
        "Getting Summary Info Ended Successfully " + Now,
    });
}

// Shows the file as loaded, before the stored rows are updated: new table 001 still reads
// "MapObject to be maintained" here.
QByteArray goldenTablesFile()
{
    return lines({
        "1|C|tc|ibd|001|MapObject to be changed",
        "1|C|td|sls|401|MapObject to be changed",
        "1|U|tc|ibd|002|No action",
        "1|N|tc|new|001|MapObject to be maintained",
        "1|N|tc|new|002|MapObject to be maintained",
        "1|N|tc|new|003|MapObject to be maintained",
        "1|R|tc|old|001|MapObject to be removed",
    });
}

// Lines follow table and field name, not the change type or the order of insertion: dsca comes
// before item although build inserts item first. Type X leaves the last column empty.
QByteArray goldenFieldsFile()
{
    return lines({
        "1|U|tc|ibd|001|dsca|MapRules need not be modified",
        "1|C|tc|ibd|001|item|MapRule to be changed",
        "1|N|tc|ibd|001|kitm2|MapRules to be maintained",
        "1|R|tc|ibd|001|oldf|MapRules to be removed",
        "1|X|tc|ibd|001|wrng|",
        "1|C|td|sls|401|oqua|MapRule to be changed",
    });
}

// A file that cannot be opened gives a marker with its path instead of empty bytes, so a failed
// comparison shows which file was absent.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing " + path.toLocal8Bit() + ">";
    return f.readAll();
}

db::BcpRunner loadInProcess(const QString& connectionString)
{
    // The connection string is captured by value because the runner is called after this function
    // has returned.
    return [connectionString](const db::BcpTarget& target, const QString& table, const QString& folder,
                              const QString&) -> db::BcpOutcome {
        // A QorxError becomes a failed outcome with exit code 1 and its description, the way a
        // failed external copy would be reported. Other exceptions pass through.
        try {
            auto c = db::Connection::open(connectionString);
            db::BulkLoadOptions options;
            options.separator = target.separator;
            db::bulkLoad(*c, table, db::bulkLoadFilePath(folder, table), options);
            return {true, 0, {}};
        } catch (const QorxError& e) {
            return {false, 1, e.description()};
        }
    };
}

} // namespace qorx::test::mpcfixture
