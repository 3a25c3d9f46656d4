// Fuzz target: a conversion-object XML file turned into a target-ERP library script, as
// `qorx generate-scripts --xml FILE` does.

#include "QorxClsScriptGen.h"
#include "TextStream.h"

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
    qputenv("QORX_TEMP", QFile::encodeName(g_dir->filePath(QStringLiteral("temp"))));
    QDir().mkpath(g_dir->filePath(QStringLiteral("out")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString document = g_dir->filePath(QStringLiteral("xtdsls4000.XML"));
    {
        QFile f(document);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // Options from the first byte, so that every variant of the generator is reached.
    const unsigned char options = size > 0 ? data[0] : 0;
    auto log = qorx::TextStream::memory();
    qorx::scriptgen::QorxClsScriptGen generator;
    generator.setLogFileObject(log.get());
    generator.setSimulate(options & 1);
    generator.setRecCounting(options & 2);
    generator.setL1Driver(options & 4);
    generator.setReplaceSelectStar(options & 8);
    generator.setInclude2GBCheck(options & 16);
    generator.setDatabaseDriver((options >> 5) % 3);
    generator.setXMLFilePath(document);
    generator.setScriptDirectory(g_dir->filePath(QStringLiteral("out")));
    generator.GenerateScript();
    return 0;
}
