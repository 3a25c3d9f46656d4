// Fuzz target: the files of a target ERP's run-time dictionary folder, read as the dictionary
// load reads them (a table-definition file or a domain file, chosen by the first byte), down to
// the bulk-load lines they give.

#include "DictionaryLines.h"
#include "DomainFileReader.h"
#include "TableDefinitionReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir* g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_dir = new QTemporaryDir;
    QDir().mkpath(g_dir->filePath(QStringLiteral("dtc.pd")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool domain = data[0] & 1;
    const QString path = domain ? g_dir->filePath(QStringLiteral("dtc.pd/dtc.pd"))
                                : g_dir->filePath(QStringLiteral("dtccom001"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }
    qsizetype lines = 0;
    qorx::dict::DictionaryWriter writer(
        QStringLiteral("APP"), QStringLiteral("|"), true, QString(),
        [&lines](qorx::dict::DdTable, const QString& line) { lines += line.size(); });
    if (domain) {
        qorx::dict::DomainFileReader reader(writer);
        reader.readFolder(QStringLiteral("tc"), g_dir->filePath(QStringLiteral("dtc.pd")));
    } else {
        qorx::dict::TableDefinitionReader reader(writer);
        reader.readFile(path);
    }
    return 0;
}
