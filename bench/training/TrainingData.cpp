// Writes the runs that train the profile-guided build of the runner's libraries (QORX_PGO, run by
// scripts/pgo-train.sh): for each kind of script bench_script_runner times, a folder laid out as
// that benchmark lays out its own, holding the script generate-legacy-scripts wrote for it (the
// .vbs files beside this one, their folder written in where they say "@TRAINING_ROOT@"), its
// Schema.ini, its source rows (the benchmark's rows) and its lookup application file:
//
//   few/   five lookup keys in a table without a key: xcsv/ reads bench.csv through the text
//          driver, xdb/ the table bench of data/src.db
//   many/  ROWS / 6 lookup keys under a primary key, the same two scripts
//   text/  the text shape: xtext/ reads goods.csv, every value a text, and looks up six sites
//
//   qorx_training_data FIXTURES OUT ROWS

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "qorx_training_data: %s\n", message.c_str());
    std::exit(1);
}

const char* const kUnits[] = {"PCS", "KG", "BOX"};
const char* const kCountries[] = {"GBR", "NLD", "DEU", "FRA", "BEL"};
const char* const kSites[] = {"AMS", "BER", "LIS", "MIL", "OSL", "VIE"};
const std::string kRootMark = "@TRAINING_ROOT@";

std::string zeroPadded(int value, size_t width)
{
    const std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

std::string manyKey(int k)
{
    std::string key = "K";
    return key += zeroPadded(k, 6);
}

// Row i of the source as the CSV file writes it: the benchmark's rows, its key one of `keys`
// (the five countries when 0).
std::vector<std::string> sourceRow(int i, int keys)
{
    const int weight = i % 9973, price = i % 100000;
    return {"it" + zeroPadded(i, 7),
            "Item number " + std::to_string(i),
            kUnits[i % 3],
            std::to_string(weight / 1000) + '.' + zeroPadded(weight % 1000, 3),
            std::to_string(price / 100) + '.' + zeroPadded(price % 100, 2),
            std::to_string(1990 + i % 30) + '-' + zeroPadded(i % 12 + 1, 2) + '-' + zeroPadded(i % 28 + 1, 2),
            keys ? manyKey(i % keys) : kCountries[i % 5]};
}

using Value = std::variant<std::string, double>;

// A new SQLite file whose rows are written in one transaction.
class Database
{
public:
    explicit Database(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        fs::remove(file);
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
            fail("cannot create " + file.string() + ": " + sqlite3_errmsg(m_db));
        exec("begin");
    }
    ~Database()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            fail(std::string(sql) + ": " + (error ? error : "failed"));
    }

    // Inserts one row by `sql`, prepared once for the rows that follow it.
    void insert(const char* sql, const std::vector<Value>& values)
    {
        if (m_insert && sql != m_insertSql) {
            sqlite3_finalize(m_insert);
            m_insert = nullptr;
        }
        if (!m_insert && sqlite3_prepare_v2(m_db, sql, -1, &m_insert, nullptr) != SQLITE_OK)
            fail(std::string(sql) + ": " + sqlite3_errmsg(m_db));
        m_insertSql = sql;
        for (size_t i = 0; i < values.size(); ++i) {
            const int place = int(i) + 1;
            if (const auto* text = std::get_if<std::string>(&values[i]))
                sqlite3_bind_text(m_insert, place, text->data(), int(text->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_double(m_insert, place, std::get<double>(values[i]));
        }
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            fail(std::string(sql) + ": " + sqlite3_errmsg(m_db));
        sqlite3_reset(m_insert);
    }

    void commit() { exec("commit"); }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    const char* m_insertSql = nullptr;
};

void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        fail("cannot write " + file.string());
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The script `name` of the fixtures with its folder written in, its Schema.ini and its lookup
// application file (the source file, no login, no password), into root/name.
void writeScript(const fs::path& fixtures, const fs::path& root, const std::string& name)
{
    std::string script = readFile(fixtures / (name + ".vbs"));
    const std::string folder = root.string();
    for (size_t at = script.find(kRootMark); at != std::string::npos;
         at = script.find(kRootMark, at + folder.size()))
        script.replace(at, kRootMark.size(), folder);
    writeFile(root / name / "scripts" / "tcibd001.vbs", script);
    writeFile(root / name / "Schema.ini", readFile(fixtures / "Schema.ini"));
    writeFile(root / name / "LookupApplication.txt", (root / "data" / "src.db").string() + "\r\n\r\n\r\n");
}

// The source rows of the CSV and SQLite scripts, in bench.csv and the table bench, and the
// countries they look up: the five without a key, or `keys` codes under a primary key.
void writeItems(const fs::path& fixtures, const fs::path& root, int rows, int keys)
{
    Database db(root / "data" / "src.db");
    db.exec("create table bench (item_no varchar(16), description varchar(40), unit char(3), "
            "weight double, price double, created date, country char(3))");
    const char* const country = "insert into countries values (?, ?)";
    if (keys == 0) {
        db.exec("create table countries (code char(3), name varchar(30))");
        for (const char* code : kCountries)
            db.insert(country, {std::string(code), std::string("Country ") + code});
    } else {
        db.exec("create table countries (code varchar(8) primary key, name varchar(30))");
        for (int k = 0; k < keys; ++k)
            db.insert(country, {manyKey(k), "Country " + manyKey(k)});
    }
    std::string csv;
    for (int i = 0; i < rows; ++i) {
        const std::vector<std::string> v = sourceRow(i, keys);
        db.insert("insert into bench values (?, ?, ?, ?, ?, ?, ?)",
                  {v[0], v[1], v[2], std::stod(v[3]), std::stod(v[4]), v[5], v[6]});
        for (size_t f = 0; f < v.size(); ++f)
            csv += (f ? "," : "") + v[f];
        csv += "\r\n";
    }
    db.commit();
    writeFile(root / "xcsv" / "bench.csv", csv);
    writeScript(fixtures, root, "xcsv");
    writeScript(fixtures, root, "xdb");
}

// The text shape's rows in goods.csv and the six sites they look up.
void writeGoods(const fs::path& fixtures, const fs::path& root, int rows)
{
    Database db(root / "data" / "src.db");
    db.exec("create table sites (code char(3), name varchar(30))");
    for (const char* code : kSites)
        db.insert("insert into sites values (?, ?)", {std::string(code), std::string("Site ") + code});
    db.commit();
    std::string csv;
    for (int i = 0; i < rows; ++i) {
        const std::vector<std::string> v = sourceRow(i, 0);
        csv += v[0] + ',' + v[2] + ',' + v[3] + ',' + v[4] + ',' + v[5] + ',' + kSites[i % 6] + "\r\n";
    }
    writeFile(root / "xtext" / "goods.csv", csv);
    writeScript(fixtures, root, "xtext");
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc == 4 ? std::atoi(argv[3]) : 0;
    if (rows < 6) {
        std::fprintf(stderr, "usage: qorx_training_data FIXTURES OUT ROWS   (ROWS >= 6)\n");
        return 2;
    }
    const fs::path fixtures = argv[1];
    const fs::path out = fs::absolute(argv[2]).lexically_normal();
    // The folder is written into the scripts' string literals and connection strings.
    if (out.string().find_first_of("\"';\r\n") != std::string::npos)
        fail("the folder " + out.string() + " holds a quote, a semicolon or a line break, which the scripts' "
             "texts cannot hold");
    fs::create_directories(out);
    writeItems(fixtures, out / "few", rows, 0);
    writeItems(fixtures, out / "many", rows, rows / 6);
    writeGoods(fixtures, out / "text", rows);
    return 0;
}
