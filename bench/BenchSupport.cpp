/*
 * Builds the benchmarks' input: a synthetic dictionary folder whose content depends on the given
 * sizes alone, and an empty repository on SQLite or PostgreSQL. The dictionary is written as text
 * files, tables first and then the domains their fields refer to. A repository comes back as a
 * record that the caller keeps and hands to dropRepository at the end, which needs the database
 * name and admin connection stored in it.
 */
#include "BenchSupport.h"

#include "RepositorySchema.h"
#include "TextStream.h"

#include <QDir>
#include <QRandomGenerator>

namespace qorx::bench {

// Lines end in CR LF, the last one included.
static void put(const QString& path, const QStringList& lines)
{
    writeLatin1File(path, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Pads to a fixed width so that entries can be joined without a separator: "tam00000.f000" has 13
// characters and gets 4 spaces, and the next entry starts at offset 17.
static QString entry(const QString& code, const QString& field)
{
    return (code + QLatin1Char('.') + field).leftJustified(17);
}

// 40 packages x modules, tables spread evenly, every table with its fields, a combined field and
// two indexes; one domain folder per package with string, date, UTC and enumerated domains.
void generateDictionary(const QString& root, int tables, int fieldsPerTable)
{
    const int folders = 40;
    for (int f = 0; f < folders; ++f) {
        // Letters repeat after 26 folders, so folders 1 and 27 are both package "tb"; the module
        // number keeps them apart as "tbm01" and "tbm27".
        const QString pkg = QStringLiteral("t%1").arg(QChar('a' + f % 26));
        const QString mod = QStringLiteral("m%1").arg(f, 2, 10, QLatin1Char('0'));
        const QString folder = root + QLatin1Char('/') + pkg + mod;
        QDir().mkpath(folder);
        // Deals the tables out in turn: table 83 falls to folder 3 as its number 2 and is called
        // "tdm03002". With fewer than 40 tables the later folders stay empty.
        for (int t = f; t < tables; t += folders) {
            const QString code = pkg + mod + QStringLiteral("%1").arg(t / folders, 3, 10, QLatin1Char('0'));
            QStringList lines{QStringLiteral("R"), QStringLiteral("x:VERS:6")};
            for (int k = 0; k < fieldsPerTable; ++k) {
                const QString name = QStringLiteral("f%1").arg(k, 3, 10, QLatin1Char('0'));
                lines << QStringLiteral("F") << QStringLiteral("x:NAME:") + code + QLatin1Char('.') + name
                      << QStringLiteral("x:DOMA:") + pkg + QStringLiteral("dom%1").arg(k % 10)
                      << QStringLiteral("x:FILL:%1").arg(k == 0 ? 1 : 0);
                // The last field is the combined one, made of f000 and f001, so a table needs at
                // least three fields for its parts to be other fields.
                if (k == fieldsPerTable - 1)
                    lines << QStringLiteral("x:DBAS:0")
                          << QStringLiteral("x:CHIL:") + entry(code, QStringLiteral("f000")) +
                                 entry(code, QStringLiteral("f001"));
                else
                    lines << QStringLiteral("x:DBAS:1") << QStringLiteral("x:DEFA:default: %1").arg(k);
            }
            lines << QStringLiteral("A");
            // Index 1 is on f000 and f001 with DUPL 0, index 2 on f000 and f002 with DUPL 1. From
            // four fields up, both use plain fields alone.
            for (int i = 1; i <= 2; ++i)
                lines << QStringLiteral("I") << QStringLiteral("x:IDNO:%1").arg(i)
                      << QStringLiteral("x:ACTI:1") << QStringLiteral("x:DUPL:%1").arg(i - 1)
                      << QStringLiteral("x:KEYF:") + entry(code, QStringLiteral("f000")) +
                             entry(code, QStringLiteral("f00%1").arg(i));
            lines << QStringLiteral("S");
            put(folder + QStringLiteral("/d") + code, lines);
        }
    }
    // One pass per package letter, not per folder, since folders that share a letter share their
    // domains. The ten names match the k % 10 used for the fields above.
    for (int p = 0; p < 26 && p < folders; ++p) {
        const QString pkg = QStringLiteral("t%1").arg(QChar('a' + p));
        const QString folder = root + QStringLiteral("/d") + pkg + QStringLiteral(".pd");
        QDir().mkpath(folder);
        QStringList lines;
        for (int d = 0; d < 10; ++d) {
            lines << QStringLiteral("D") << QStringLiteral("x:NAME:") + pkg + QStringLiteral("dom%1").arg(d);
            const char* types[] = {"S", "D", "U", "E"};
            lines << QStringLiteral("x:TYPE:%1").arg(QString::fromLatin1(types[d % 4]));
            if (d % 4 == 3) {
                lines << QStringLiteral("x:BSET:5");
                // The second arg call fills both remaining places, giving "X001v1~Value 1~" for
                // the first value.
                for (int c = 1; c <= 5; ++c)
                    lines << QStringLiteral("X%1v%2~Value %2~").arg(c, 3, 10, QLatin1Char('0')).arg(c);
            } else {
                lines << QStringLiteral("x:CLEN:%1").arg(6 + d);
            }
        }
        put(folder + QStringLiteral("/d") + pkg + QStringLiteral(".pd"), lines);
    }
}

Repository createRepository(db::Engine engine, const QString& folder, const QString& admin)
{
    Repository r;
    if (engine == db::Engine::SQLite) {
        r.connectionString =
            QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("/bench.db");
    } else {
        db::ConnectionInfo info = db::ConnectionInfo::parse(admin);
        // Made of letters, digits and underscores, the name can go into the SQL text unquoted; the
        // random part keeps runs on one server apart.
        r.dropName = QStringLiteral("qorx_bench_%1").arg(QRandomGenerator::global()->generate() % 1000000);
        db::Connection::open(info)->exec(QStringLiteral("CREATE DATABASE ") + r.dropName);
        // Same server and login as the admin connection, but pointing at the new database.
        info.initialCatalog = r.dropName;
        r.connectionString = info.toString();
        r.admin = admin;
    }
    auto c = db::Connection::open(r.connectionString, db::OpenMode::CreateIfMissing);
    schema::initRepository(*c, false);
    return r;
}

// Does nothing for SQLite, whose file stays in the caller's folder. PostgreSQL cannot drop the
// database a session is connected to, hence the admin connection; FORCE ends sessions still open
// on it.
void dropRepository(const Repository& r)
{
    if (!r.dropName.isEmpty())
        db::Connection::open(r.admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + r.dropName +
                                            QStringLiteral(" WITH (FORCE)"));
}

QString postgresAdmin()
{
    const QString admin = qEnvironmentVariable("QORX_BENCH_PG");
    // A variable set to an empty string counts as unset.
    return admin.isEmpty() ? qEnvironmentVariable("QORX_TEST_PG") : admin;
}

} // namespace qorx::bench
