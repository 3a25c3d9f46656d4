// The floors of the start-up benchmark, built twice. bench_startup_floor: a bare Qt program, an
// application object and nothing else. bench_startup_sqlfloor REPOSITORY: a Qt program that opens
// the repository file through Qt's SQLite driver and reads one row, the least any command that
// reads the repository does.

#include <QCoreApplication>
#if QORX_FLOOR_READS_REPOSITORY
#include <QSqlDatabase>
#include <QSqlQuery>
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
#else
    return 0;
#endif
}
