/*
 * Holds the repository layout as short text specifications and turns it into DDL. buildTables
 * parses the specifications into Table values once, tables() keeps them for the life of the
 * program, and createStatements writes each one as a CREATE TABLE followed by its indexes.
 * initRepository runs these statements, and relies on that order to skip the first one for a table
 * that exists. Column order is part of the contract, since bulk loads fill some tables by
 * position.
 */
#include "RepositorySchema.h"

#include "QorxError.h"

namespace qorx::schema {

namespace {

// Columns are written "name" (text), "name:i" (integer), "name:d" (one-place decimal) or
// "name:b" (binary), in physical order.
Table table(const char* name, const QString& columns, const QString& key = {},
            const std::vector<QString>& indexes = {})
{
    // Turns one specification into a Table. For example "mprf:i vers" gives an Integer column mprf
    // and a Text column vers. Key and index lists hold bare names without a type suffix, because
    // they are copied into the DDL as they stand.
    Table t;
    t.name = QString::fromLatin1(name);
    for (const QString& spec : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Column c;
        const int colon = spec.indexOf(QLatin1Char(':'));
        c.name = colon < 0 ? spec : spec.left(colon);
        // Only the one character after the colon counts, so a colon must have a letter behind it.
        // A letter other than i, d or b falls through to Text without any error.
        const QChar kind = colon < 0 ? QLatin1Char('t') : spec.at(colon + 1);
        c.type = kind == QLatin1Char('i')   ? ColumnType::Integer
                 : kind == QLatin1Char('d') ? ColumnType::Decimal1
                 : kind == QLatin1Char('b') ? ColumnType::Binary
                                            : ColumnType::Text;
        t.columns.push_back(c);
    }
    t.key = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& ix : indexes)
        t.indexes.push_back(ix.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return t;
}

// Interleaves source and target columns stem by stem: seq("s", "t", {"typ", "len"}) gives "styp
// ttyp slen tlen". Changing the order of the stems changes the physical column order, which loads
// by position depend on.
QString seq(const QString& sourcePrefix, const QString& targetPrefix, const QStringList& stems)
{
    QStringList out;
    for (const QString& s : stems)
        out << sourcePrefix + s << targetPrefix + s;
    return out.join(QLatin1Char(' '));
}

// Numbers are padded to two digits, so parts("pt") gives pt01, pt02 and so on up to pt24.
QString parts(const char* prefix)
{
    QStringList out;
    for (int i = 1; i <= 24; ++i)
        out << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 2, 10, QLatin1Char('0'));
    return out.join(QLatin1Char(' '));
}

// The same seven columns twice: with type suffixes for column lists, and bare for keys and
// indexes. A change to one must be made to the other.
const QString kObjectKey = QStringLiteral("mprf:i vers rele cust tcpac tcmod tflno");
const QString kObjectKeyNames = QStringLiteral("mprf vers rele cust tcpac tcmod tflno");

std::vector<Table> buildTables()
{
    // The trailing blank separates the key from the columns appended to it; without it the last
    // key column and the next name would run together.
    const QString ok = kObjectKey + QLatin1Char(' ');
    const QString okn = kObjectKeyNames + QLatin1Char(' ');
    std::vector<Table> t;

    // Migration profiles.
    t.push_back(table("zqmap100",
                      "mprf:i sapp tapp vers rele cust verf relf cusf dsca scme deph:i ownr:b dxrn rhos busr pswd apln",
                      "mprf", {"vers rele cust"}));
    // A profile has one row per level of its parent chain, so the profile number alone is no key.
    t.push_back(table("zqmap101", "mprf:i levl:i vers rele cust pprf:i", "", {"mprf levl"}));
    // The key spans the VRC as well as the profile, so one profile can have several rows here, one
    // for each VRC.
    t.push_back(table("zqmap105", "mprf:i vers rele cust dver drel dcus", "mprf vers rele cust"));

    // Mapping objects.
    t.push_back(table("zqmap120", ok + "prtx stat lusr ldat vari stbl comt txtn isms:i logn", kObjectKeyNames));
    // The key goes on past the object key with the source table code and icod, so one mapping
    // object can have several source rows.
    t.push_back(table("zqmap130", ok + "scpac scmod sflno icod qury txtn", okn + "scpac scmod sflno icod"));
    // The recoding utility finds a field's rule under every VRC of a profile at once.
    t.push_back(table("zqmap140", ok + "dnum:i fdnm mrul type:i stat txtn", okn + "dnum fdnm",
                      {"mprf tcpac tcmod tflno fdnm dnum vers rele cust"}));
    t.push_back(table("zqmap150", "func defn help", "func"));
    t.push_back(table("zqmap160", ok + "func txtn", kObjectKeyNames));
    // A cpac, cmod, cflno code can occur once per profile and VRC, which the key enforces. The
    // index serves the opposite direction, finding the rows of one bpac, bmod, bflno code, of
    // which there may be many.
    t.push_back(table("zqmap170", "mprf:i vers rele cust bpac bmod bflno cpac cmod cflno",
                      "mprf vers rele cust cpac cmod cflno", {"mprf vers rele cust bpac bmod bflno"}));
    t.push_back(table("zqmap300", "ttbl stbl flst", "ttbl stbl"));

    // Revisions.
    t.push_back(table("zqmap110", ok + "revi:i rinf isid sdat pexp:i logn", "", {okn + "revi"}));
    // The revision tables in this group have no primary key, only a plain index ending in the
    // revision number. The database therefore does not refuse a second row with the same values;
    // whoever writes them has to prevent that.
    t.push_back(table("zqmap125", ok + "revi:i prtx logn vari csta stbl isms:i txtn comt", "", {okn + "revi"}));
    t.push_back(table("zqmap135", ok + "scpac scmod sflno icod revi:i qury logn csta txtn", "", {okn + "revi"}));
    // The second index puts the revision before the field and the VRC last, so one revision of a
    // table's fields can be found across all VRCs of a profile.
    t.push_back(table("zqmap145", ok + "dnum:i fdnm revi:i mrul type:i logn stat csta txtn", "",
                      {okn + "revi", "mprf tcpac tcmod tflno revi dnum fdnm vers rele cust"}));
    t.push_back(table("zqmap165", ok + "revi:i func logn csta txtn", "", {okn + "revi"}));
    t.push_back(table("zqmap175", "mprf:i vers rele cust bpac bmod bflno revi:i cpac cmod cflno logn csta", "",
                      {"mprf vers rele cust bpac bmod bflno revi"}));

    // Function library.
    t.push_back(table("zqlib100", "mprf:i vers rele cust fnam dsca lurn ldat fdef curn stat comt",
                      "mprf vers rele cust fnam"));
    // Unlike the mapping-object revisions above, a function's revision number is part of a primary
    // key, so a repeated one is refused.
    t.push_back(table("zqlib105", "mprf:i vers rele cust fnam revi:i rinf isid cdat pexp:i usrn fdef comt",
                      "mprf vers rele cust fnam revi"));

    // Target-ERP dictionaries (bulk-loaded by position).
    const std::vector<QString> byTable = {"appl cpac cmod flno"};
    t.push_back(table("zqddi100", "appl dsca ldat rsrv rdir extn:i", "", {"appl"}));
    t.push_back(table("zqddi101", "appl sour logn pswd", "", {"appl"}));
    t.push_back(table("zqddi140", "appl cpac cmod flno", "", byTable));
    t.push_back(table("zqddi150", "appl cpac cmod flno fdnm fdno:i comb cdom dept:i mand iniv rffd refm dsca", "",
                      {"appl cpac cmod flno fdnm"}));
    t.push_back(table("zqddi160", "appl cpac cmod flno fdnm sern:i chld", "", {"appl cpac cmod flno fdnm sern"}));
    // Seven leading columns and the 24 parts make 31 in all, a count that a load by position has
    // to match.
    t.push_back(table("zqddi200", "appl cpac cmod flno indn:i acti dupl " + parts("pt"), "",
                      {"appl cpac cmod flno indn"}));
    t.push_back(table("zqddi220",
                      "appl cpac cdom type leng:i lene:i lega ille conv adju rang divf:i rndm digb:i diga:i", "",
                      {"appl cpac cdom"}));
    t.push_back(table("zqddi230", "appl cpac cdom ctnm cnst edes", "", {"appl cpac cdom ctnm"}));

    // Legacy source definitions. zqlgy140's ninth column is left empty by the importer.
    t.push_back(table("zqlgy115", "code dsca ival oval", "", {"code ival"}));
    t.push_back(table("zqlgy140", "appl cpac cmod flno dsca sour logn pswd rmrk", "", byTable));
    t.push_back(table("zqlgy141", "appl cpac cmod flno dsca ftyp sepr fixd:i tqul tcol:i cnul:i nskp:i rsep", "",
                      byTable));
    t.push_back(table("zqlgy150", "appl cpac cmod flno seqn:i flna dsca dtyp nrdl:i spos:i epos:i", "",
                      {"appl cpac cmod flno seqn", "appl cpac cmod flno flna"}));
    // This runs after the named tables have been added, and changes nothing for tables appended
    // further down. A new table that is to be read with nulls first needs its name in this list
    // and its push_back above the loop.
    for (Table& read : t)
        read.nullsFirst = QStringList{"zqddi140", "zqddi150", "zqddi160", "zqddi200", "zqddi220", "zqddi230",
                                      "zqlgy140", "zqlgy141", "zqlgy150"}
                              .contains(read.name);

    // Dictionary comparison runs: run header, then result tables loaded by position (run number,
    // change type, key, and a source and a target column for each compared column).
    const std::vector<QString> byRun = {"runn"};
    // Ends in a blank for the same reason as the object key prefix. The run number is a one-place
    // decimal, so 12.3 is a valid run.
    const QString rk = QStringLiteral("runn:d ctyp ");
    // A refreshed legacy run may hold several header rows of one number, so the number is no key.
    t.push_back(table("zqddc100", "runn:d spln tpln sdat stat fdno:i comb:i refm:i edat", "", byRun));
    t.push_back(table("zqddc140", rk + "cpac cmod flno", "", byRun));
    t.push_back(table("zqddc141", rk + "cpac cmod flno", "", byRun));
    t.push_back(table("zqddc150",
                      rk + "cpac cmod flno fdnm blk1 blk2 blk3 blk4 sfdn tfdn scom tcom scdm tcdm sdep tdep "
                           "sman tman sini tini srff trff sref tref",
                      "", byRun));
    t.push_back(table("zqddc160", rk + "cpac cmod flno fdnm sern:i schl tchl", "", byRun));
    // The index parts alternate between source and target (sp01 tp01 sp02 tp02 up to sp24 tp24),
    // so calling parts() once for each prefix would give a different physical order. With the ten
    // columns before them the table has 58.
    t.push_back(table("zqddc200",
                      rk + "cpac cmod flno indn:i sact tact sdup tdup " +
                          [] {
                              QStringList out;
                              for (int i = 1; i <= 24; ++i)
                                  out << QStringLiteral("sp%1").arg(i, 2, 10, QLatin1Char('0'))
                                      << QStringLiteral("tp%1").arg(i, 2, 10, QLatin1Char('0'));
                              return out.join(QLatin1Char(' '));
                          }(),
                      "", byRun));
    // Eleven stems give 22 columns, each source column directly followed by its target.
    t.push_back(table("zqddc220",
                      rk + "cpac cdom " +
                          seq("s", "t", {"typ", "len", "lga", "ill", "cnv", "adj", "rng", "div", "rnd", "dgb", "dga"}),
                      "", byRun));
    t.push_back(table("zqddc230", rk + "cpac cdom ctnm scns tcns sede tede", "", byRun));
    t.push_back(table("zqldc140", rk + "cpac cmod flno", "", byRun));
    t.push_back(table("zqldc141",
                      rk + "cpac cmod flno " +
                          seq("s", "t", {"dsc", "fty", "sep", "fix", "tql", "tcl", "cnl", "skp", "rsp"}),
                      "", byRun));
    t.push_back(table("zqldc150",
                      rk + "cpac cmod flno flna " + seq("s", "t", {"seq", "dsc", "dty", "nrd", "spo", "epo"}), "",
                      byRun));
    t.push_back(table("zqldc151", rk + "cpac cmod flno flna", "", byRun));
    t.push_back(table("zqldc250", rk + "cpac cmod flno", "", byRun));

    // Profile comparison runs.
    t.push_back(table("zqmpc100", "mpcr:i sprf:i spds tprf:i tpds sdat stat edat", "", {"mpcr"}));
    t.push_back(table("zqmpc110", "mpcr:i ctyp cpac cmod flno actn", "", {"mpcr cpac cmod flno"}));
    t.push_back(table("zqmpc150", "mpcr:i ctyp cpac cmod flno fdnm actn", "", {"mpcr cpac cmod flno"}));

    // Users.
    t.push_back(table("zqusr100", "usrn:b name pswd:b defa:b cpac cmod edtr", "usrn"));
    t.push_back(table("zqusr110", "usrn:b mprf:b", "", {"usrn"}));
    return t;
}

// Maps a column type to the engine's own name. An engine other than PostgreSQL gets the SQLite
// names.
QString sqlType(db::Engine engine, ColumnType type)
{
    const bool pg = engine == db::Engine::PostgreSQL;
    switch (type) {
    case ColumnType::Integer: return pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    // NUMERIC affinity keeps 1 as an integer and 12.3 as a number on SQLite, so a run number
    // reads back as written and compares equal to its text form, as numeric(…,1) does.
    case ColumnType::Decimal1: return pg ? QStringLiteral("numeric(9,1)") : QStringLiteral("NUMERIC");
    case ColumnType::Binary: return pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    // The "C" collation compares by bytes and not by the database's locale, so text sorts the same
    // way wherever the repository is created. This matches SQLite's default binary comparison.
    case ColumnType::Text: return pg ? QStringLiteral("text COLLATE \"C\"") : QStringLiteral("TEXT");
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return {};
}

} // namespace

int Table::columnIndex(const QString& column) const
{
    // The index is zero-based and follows the physical order: in zqmap101, "LEVL" gives 1 because
    // mprf comes first.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList Table::columnNames() const
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return names;
}

const std::vector<Table>& tables()
{
    // Built on the first call and never changed afterwards, so references and the pointers that
    // findTable returns stay valid until the program ends.
    static const std::vector<Table> all = buildTables();
    return all;
}

const Table* findTable(const QString& name)
{
    // Blanks around the requested name are dropped as well, so " ZQMAP100 " finds zqmap100.
    for (const Table& t : tables())
        if (t.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList createStatements(db::Engine engine, const Table& table)
{
    QStringList defs;
    for (const Column& c : table.columns) {
        QString def = c.name + QLatin1Char(' ') + sqlType(engine, c.type);
        // SQLite, unlike PostgreSQL, accepts nulls in most primary key columns unless they are
        // declared NOT NULL. Key names must be spelled exactly like the column names, because this
        // lookup respects case.
        if (table.key.contains(c.name))
            def += QStringLiteral(" NOT NULL");
        defs << def;
    }
    // A table without a key gets no constraint, as an empty column list would be invalid SQL.
    if (!table.key.isEmpty())
        defs << QStringLiteral("CONSTRAINT %1_pk PRIMARY KEY (%2)").arg(table.name, table.key.join(QStringLiteral(", ")));
    QStringList statements;
    statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, defs.join(QStringLiteral(", ")));
    int n = 0;
    // A name of their own for the nulls-first indexes, so that `init --add-missing` adds them to a
    // repository made before, whose indexes of the same columns hold nulls last.
    const bool nullsFirst = table.nullsFirst && engine == db::Engine::PostgreSQL;
    // Each column list is taken by copy, because the suffix is appended to its names and the
    // shared table definition must stay as it is.
    for (QStringList ix : table.indexes) {
        if (nullsFirst)
            for (QString& column : ix)
                column += QStringLiteral(" NULLS FIRST");
        // The number is the index's place in the list: the first index of zqddi140 is zqddi140_nf1
        // on PostgreSQL and zqddi140_ix1 on SQLite. IF NOT EXISTS looks at the name alone, so an
        // index inserted before others would take over an existing name and be skipped in an older
        // repository. New indexes belong at the end of a table's list.
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2%3 ON %1 (%4)")
                          .arg(table.name, nullsFirst ? QStringLiteral("nf") : QStringLiteral("ix"))
                          .arg(++n)
                          .arg(ix.join(QStringLiteral(", ")));
    }
    return statements;
}

QStringList procedureStatements(db::Engine engine)
{
    // The function is written in plpgsql, which only PostgreSQL understands. CREATE OR REPLACE
    // lets initRepository send it again to a repository that already has it.
    if (engine != db::Engine::PostgreSQL)
        return {};
    // The profile comparison calls it once its action rows are loaded; the run's header row must
    // exist, otherwise the call fails.
    return {QStringLiteral(
        "CREATE OR REPLACE FUNCTION update_migcompsummary(p_mpcr integer, p_sprf integer, p_srun numeric) "
        "RETURNS void LANGUAGE plpgsql AS $body$ "
        "BEGIN "
        "IF NOT EXISTS (SELECT 1 FROM zqmpc100 WHERE mpcr = p_mpcr) THEN "
        "RAISE EXCEPTION 'Update_MigCompSummary: the profile comparison run % does not exist', p_mpcr; "
        "END IF; "
        "END $body$")};
}

InitResult initRepository(db::Connection& connection, bool addMissing)
{
    InitResult result;
    // All tables are looked up before anything is written, so a refusal leaves the database as it
    // was, and the loop below can tell old tables from those it creates itself.
    for (const Table& t : tables())
        if (connection.tableExists(t.name))
            result.existing << t.name;
    if (!result.existing.isEmpty() && !addMissing)
        throw QorxError(db::DatabaseError, QStringLiteral("qorx::schema"),
                        QStringLiteral("The database already holds repository tables (%1 of %2, e.g. %3); "
                                       "nothing was changed. Use --add-missing to create only the missing ones.")
                            .arg(result.existing.size())
                            .arg(tables().size())
                            .arg(result.existing.first()));
    // Both engines can roll back DDL, so the tables, indexes and functions belong to one unit. The
    // commit is reached only when no statement has thrown.
    db::WriteTransaction tx(connection);
    for (const Table& t : tables()) {
        const QStringList statements = createStatements(connection.engine(), t);
        // The first statement is the CREATE TABLE, which has no IF NOT EXISTS and would fail for a
        // table already there. Starting at 1 leaves just the index statements, which tolerate
        // existing names.
        const bool exists = result.existing.contains(t.name);
        // An existing table keeps its layout; only its missing indexes are added.
        for (qsizetype i = exists ? 1 : 0; i < statements.size(); ++i)
            connection.exec(statements[i]);
        if (!exists)
            result.created << t.name;
    }
    // Runs even when no table was missing, so the stored functions are brought up to the current
    // definition.
    for (const QString& sql : procedureStatements(connection.engine()))
        connection.exec(sql);
    tx.commit();
    // SQLite cannot switch to write-ahead logging inside a transaction, so this has to follow the
    // commit. The mode is stored in the database file and holds for later connections.
    if (connection.engine() == db::Engine::SQLite) {
        // Write-ahead logging lets a bulk-copy child process write while the host still reads.
        connection.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    return result;
}

} // namespace qorx::schema
