// Fuzz target: a script as `qorx run-script --check` takes it: read, parsed, its names bound and
// what it needs of the options checked; nothing of it runs and nothing is written.

#include "ScriptRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir* g_dir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_dir = new QTemporaryDir;
    qputenv("QORX_TEMP", QFile::encodeName(g_dir->filePath(QStringLiteral("temp"))));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorx::script::RunOptions o;
    o.script = g_dir->filePath(QStringLiteral("t.vbs"));
    {
        QFile f(o.script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // Named but never opened by a check, so that scripts that need them are checked further.
    o.target = g_dir->filePath(QStringLiteral("target.db"));
    o.lookupFile = g_dir->filePath(QStringLiteral("LookupApplication.txt"));
    o.checkOnly = true;
    qorx::script::runScript(o);
    return 0;
}
