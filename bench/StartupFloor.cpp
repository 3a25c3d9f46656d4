// The floors of the start-up benchmark, built three times. bench_startup_floor: a bare Qt program,
// an application object and nothing else. bench_startup_rawfloor REPOSITORY: a Qt program that
// opens the repository file with SQLite's own calls and reads one row, what reading the repository
// costs without Qt's SQL library. bench_startup_sqlfloor REPOSITORY: the same read through Qt's
// SQLite driver, the least any command that reads the repository does.

#include <QCoreApplication>
#if QORX_FLOOR_READS_REPOSITORY
#include <QSqlDatabase>
#include <QSqlQuery>
#endif
#if QORX_FLOOR_READS_REPOSITORY_RAW
#include <sqlite3.h>
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
#if QORX_FLOOR_READS_REPOSITORY
    if (argc < 2)
        return 2;
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        if (db.open()) {
            QSqlQuery q(db);
            read = q.exec(QStringLiteral("select count(*) from zqmap120")) && q.next();
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return read ? 0 : 1;
#elif QORX_FLOOR_READS_REPOSITORY_RAW
    if (argc < 2)
        return 2;
    // Opened for reading and writing, as Qt's driver opens it, so that both floors pay the same
    // locks and write-ahead log.
    sqlite3* db = nullptr;
    bool read = false;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from zqmap120", -1, &statement, nullptr) == SQLITE_OK)
            read = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return read ? 0 : 1;
#else
    return 0;
#endif
}
