// Fuzz target: a mapping-object XML file as `qorx mo save` takes it, saved into a small SQLite
// repository (decoding, the DOM, the element readers, the query parser and the writes).

#include "MappingObjectSaver.h"
#include "RepositorySchema.h"
#include "XmlCheck.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A pointer, so that the folder is made in prepareRepository, once the QCoreApplication exists,
// and not during static initialization.
QTemporaryDir* g_dir = nullptr;
QString g_repository;

// Runs once per process. Nothing resets the repository between inputs, so a save can meet rows
// that earlier inputs left.
void prepareRepository()
{
    g_dir = new QTemporaryDir;
    qputenv("QORX_TEMP", QFile::encodeName(g_dir->filePath(QStringLiteral("temp"))));
    g_repository = g_dir->filePath(QStringLiteral("repo.db"));
    auto c = qorx::db::Connection::open(g_repository, qorx::db::OpenMode::CreateIfMissing);
    qorx::schema::initRepository(*c, false);
    // The profile number 1 and the user name below must match what the fuzz target passes to the
    // saver.
    c->exec(QStringLiteral("insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, scme, deph) "
                           "values (1, 'S', 'T', 'v001', '01', 'cust', 'N', 1)"));
    // The explicit length 4 keeps all the bytes 0, 0, 0, 1; without it QByteArray would stop at
    // the first zero and be empty.
    c->exec(QStringLiteral("insert into zqusr100 (usrn, name, defa) values (?, ?, ?)"),
            {QByteArray("fuzz"), QStringLiteral("fuzz"), QByteArray("\0\0\0\1", 4)});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, because it must outlive this call and serve every later input.
    static QCoreApplication app(*argc, *argv);
    prepareRepository();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text, why;
    if (!qorx::decodeXmlDocument(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), "UTF-8",
                                 text, why))
        return 0;
    qorx::mo::MappingObjectSaver saver;
    saver.setConnectionString(g_repository);
    saver.setMigrationProfile(1);
    saver.setUser(QStringLiteral("fuzz"));
    saver.setMappingObjectName(QStringLiteral("tdsls400"));
    saver.setMappingObject(text);
    saver.saveMappingObject();
    // Deleted after each input, so that these files do not pile up over a long run.
    if (!saver.badXmlPath().isEmpty())
        QFile::remove(saver.badXmlPath());
    return 0;
}
