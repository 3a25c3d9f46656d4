// Fuzz target: an export folder as `qorx import-profile` reads it, validated and imported into a
// fresh SQLite repository. The input is the folder's files, each its name, a line feed and its
// bytes, separated by a byte 0 (scripts/sanitize.sh packs a sample export so). A name that is
// not a plain file name is skipped: every file stays inside the harness's own folder.

#include "RepositorySchema.h"
#include "clsImport.h"
#include "db/Database.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cctype>
#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_template;

bool plainName(QByteArrayView name)
{
    if (name.isEmpty() || name.size() > 64 || name.front() == '.')
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_dir = new QTemporaryDir;
    qputenv("QORX_TEMP", QFile::encodeName(g_dir->filePath(QStringLiteral("temp"))));
    qputenv("QORX_EXPORT_ROOT", QFile::encodeName(g_dir->filePath(QStringLiteral("root"))));
    g_template = g_dir->filePath(QStringLiteral("template.db"));
    auto c = qorx::db::Connection::open(g_template, qorx::db::OpenMode::CreateIfMissing);
    qorx::schema::initRepository(*c, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir folder(g_dir->filePath(QStringLiteral("1-SRC-TGT-M")));
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (qsizetype at = 0; at < input.size();) {
        qsizetype end = input.indexOf('\0', at);
        if (end < 0)
            end = input.size();
        const QByteArrayView part = input.sliced(at, end - at);
        at = end + 1;
        const qsizetype lineEnd = part.indexOf('\n');
        if (lineEnd < 0 || !plainName(part.first(lineEnd)))
            continue;
        QFile f(folder.filePath(QString::fromLatin1(part.first(lineEnd))));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(part.sliced(lineEnd + 1).data(), part.size() - lineEnd - 1);
    }
    const QString repository = g_dir->filePath(QStringLiteral("repo.db"));
    QFile::remove(repository);
    QFile::remove(repository + QStringLiteral("-journal"));
    QFile::copy(g_template, repository);
    {
        qorx::impexp::clsImport importer;
        importer.setPath(folder.path());
        importer.setLastModifiedUser(QStringLiteral("fuzz"));
        importer.setConnection(qorx::db::Connection::open(repository));
        importer.ValidateAndImport();
    }
    return 0;
}
