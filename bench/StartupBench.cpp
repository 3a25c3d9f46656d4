// Start-up of qorx against its floors, each started the same way from this program. Runs
// `qorx --help`, `qorx mo --help` and `qorx mo read` of the demo object on a repository of the demo
// object alone and on one with OBJECTS further objects (start-up should not grow with the
// repository), each alternated with the floors RUNS times; prints the median wall time, its ratio
// to each floor and the peak memory (the child's maximum resident set).
//
// The floors form a chain, so that the time between two of them tells where it goes:
//   - a bare Qt program (bench_startup_floor): the target's yardstick;
//   - a Qt program that opens the repository with SQLite's own calls and reads one row
//     (bench_startup_rawfloor, "to raw"): what SQLite itself costs, its library, the file's schema
//     and its write-ahead log;
//   - the same read through Qt's SQLite driver (bench_startup_sqlfloor, "to SQL"): Qt's SQL
//     library, the driver folder's scan and the driver on top. A command that reads the repository
//     through the project's stack cannot start faster than this one.
// `qorx mo --help` loads the command's libraries (and through them Qt's SQL library and SQLite)
// without opening the repository, so that the libraries and the reading show apart.
//
//   bench_startup [RUNS [OBJECTS]]        (default 40 runs, 5000 objects)
//
// Target: `qorx --help` and `qorx mo read` within 1.5 x the bare program.
//
// A child's peak memory starts from the resident set of the process that started it (Linux keeps
// the high-water mark across exec), so this program stays small: no Qt, and the repositories are
// filled by a forked child of their own.

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Sample
{
    double ms = 0;
    long maxRssKb = 0;
};

// Starts argv with standard output discarded and waits for it; false when it could not be
// started or did not exit 0 (its standard error is left to show why).
bool runChild(const std::vector<std::string>& args, Sample& sample)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", argv[0]);
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    clock_gettime(CLOCK_MONOTONIC, &end);
    sample.ms = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
    sample.maxRssKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_startup: %s failed (status %d)\n", args.back().c_str(), status);
        return false;
    }
    return true;
}

bool execSql(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "bench_startup: %s\n", message ? message : "SQL failed");
    sqlite3_free(message);
    return false;
}

// The demo object copied `objects` times under the table codes "tb000001" onwards.
bool addObjects(sqlite3* db, int objects)
{
    const char* const key = "mprf, vers, rele, cust, tcpac, tcmod, tflno";
    const struct
    {
        const char* table;
        const char* columns;
    } tables[] = {
        {"zqmap120", "prtx, stat, lusr, vari, stbl, isms"},
        {"zqmap130", "scpac, scmod, sflno, icod, qury, txtn"},
        {"zqmap140", "dnum, fdnm, mrul, type, stat"},
        {"zqmap160", "func"},
    };
    if (!execSql(db, "begin"))
        return false;
    for (const auto& t : tables) {
        std::string values;
        for (const char* c = t.columns; *c; ++c) {
            if (c == t.columns || c[-1] == ' ')
                values += "m.";
            values += *c;
        }
        const std::string table = t.table;
        const std::string sql =
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) insert into " + table +
            " (" + key + ", " + t.columns +
            ") select m.mprf, m.vers, m.rele, m.cust, 'tb', substr(printf('%06d', n.i), 1, 3), "
            "substr(printf('%06d', n.i), 4, 3), " +
            values + " from " + table + " m, n where m.tcpac = 'td' and m.tcmod = 'sls' and m.tflno = '400'";
        sqlite3_stmt* statement = nullptr;
        const bool done = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                          sqlite3_bind_int(statement, 1, objects) == SQLITE_OK &&
                          sqlite3_step(statement) == SQLITE_DONE;
        if (!done)
            std::fprintf(stderr, "bench_startup: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        if (!done)
            return false;
    }
    return execSql(db, "commit");
}

// A repository of the demo mapping object and `objects` copies of it, filled in a forked child so
// that this process never holds the database's pages.
bool makeRepository(const std::string& qorx, const std::string& path, int objects)
{
    Sample ignored;
    if (!runChild({qorx, "init", "--repo", path}, ignored))
        return false;
    std::ifstream file(QORX_SOURCE_DIR "/samples/mappingobjects/demo.sql", std::ios::binary);
    const std::string demo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (demo.empty()) {
        std::fprintf(stderr, "bench_startup: cannot read the demo repository's rows\n");
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        const bool made = sqlite3_open(path.c_str(), &db) == SQLITE_OK && execSql(db, demo) &&
                          (objects == 0 || addObjects(db, objects));
        sqlite3_close(db);
        _exit(made ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Program
{
    const char* name;
    std::vector<std::string> args;
    std::vector<double> ms;
    long maxRssKb = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    const int objects = argc > 2 ? std::max(1, atoi(argv[2])) : 5000;
    const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string qorx = bin / "qorx";
    const std::string floor = bin / "bench_startup_floor";
    const std::string rawFloor = bin / "bench_startup_rawfloor";
    const std::string sqlFloor = bin / "bench_startup_sqlfloor";
    std::string folder = (std::filesystem::temp_directory_path() / "qorx-startup-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    struct Cleanup
    {
        std::string folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } cleanup{folder};

    std::printf("Start-up of qorx against a bare Qt program: median of %d alternated runs, peak memory\n", runs);
    std::printf("%-44s %9s %7s %8s %8s %10s %7s\n", "program", "ms", "ratio", "to raw", "to SQL", "peak MB",
                "ratio");
    for (const int extra : {0, objects}) {
        const std::string r = folder + "/repo" + std::to_string(extra) + ".db";
        if (!makeRepository(qorx, r, extra))
            return 1;
        // The three floors come first, in the order of the chain.
        std::vector<Program> programs = {
            {"bare Qt program (floor)", {floor}, {}},
            {"Qt program reading one row by SQLite calls", {rawFloor, r}, {}},
            {"Qt program reading one row by Qt SQL", {sqlFloor, r}, {}},
            {"qorx --help", {qorx, "--help"}, {}},
            {"qorx mo --help (the command's libraries)", {qorx, "mo", "--help"}, {}},
            {"qorx mo read",
             {qorx, "mo", "read", "--repo", r, "--profile", "1", "--object", "tdsls400", "--user", "demo"},
             {}},
        };
        for (int run = 0; run < runs; ++run) {
            for (Program& p : programs) {
                Sample s;
                if (!runChild(p.args, s))
                    return 1;
                p.ms.push_back(s.ms);
                p.maxRssKb = std::max(p.maxRssKb, s.maxRssKb);
            }
        }
        std::printf("-- repository of %d mapping object%s\n", 1 + extra, extra ? "s" : "");
        const double floorMs = median(programs[0].ms);
        const double floorMb = double(programs[0].maxRssKb) / 1024.0;
        const double rawFloorMs = median(programs[1].ms);
        const double sqlFloorMs = median(programs[2].ms);
        for (const Program& p : programs) {
            const double ms = median(p.ms);
            const double mb = double(p.maxRssKb) / 1024.0;
            std::printf("%-44s %9.2f %6.2fx %7.2fx %7.2fx %10.1f %6.2fx\n", p.name, ms, ms / floorMs,
                        ms / rawFloorMs, ms / sqlFloorMs, mb, mb / floorMb);
        }
    }
    std::fflush(stdout);
    return 0;
}
