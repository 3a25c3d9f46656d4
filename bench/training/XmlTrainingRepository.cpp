// Writes the repository that trains the profile-guided build of the XML generator (QORX_PGO, run
// by scripts/pgo-train.sh): bench_xmlgenerator's generated mapping objects in a new SQLite
// repository, so that `qorx generate-xml` over them takes the paths it takes over the benchmark's
// and on a server, without one.
//
//   qorx_training_repository FILE OBJECTS FIELDS

#include "QorxError.h"
#include "RepositorySchema.h"
#include "XmlBenchRepository.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace qorx;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int objects = argc == 4 ? std::atoi(argv[2]) : 0;
    const int fields = argc == 4 ? std::atoi(argv[3]) : 0;
    if (objects < 1 || fields < 1) {
        std::fprintf(stderr, "usage: qorx_training_repository FILE OBJECTS FIELDS\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    try {
        // Made afresh each time: the training's counts depend on nothing but these rows.
        QFile::remove(file);
        auto c = db::Connection::open(QStringLiteral("Provider=SQLite;Data Source=") + file,
                                      db::OpenMode::CreateIfMissing);
        schema::initRepository(*c, false);
        bench::generateXmlBenchRepository(*c, objects, fields);
    } catch (const QorxError& e) {
        std::fprintf(stderr, "qorx_training_repository: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
