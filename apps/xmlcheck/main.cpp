// xmlcheck FILE...: checks that each file is one well-formed XML document, strictly (a bare "&"
// or an undeclared entity fails). Files without a byte-order mark or XML declaration are read as
// single-byte text, as the generators write them. Exit code 0 when every file passes, 1 otherwise.

#include "XmlCheck.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: xmlcheck FILE...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("%s: NOT READABLE: %s\n", argv[i], qPrintable(file.errorString()));
            ++failures;
            continue;
        }
        const QByteArray bytes = file.readAll();
        const qorx::XmlCheckResult result = qorx::checkXmlDocument(bytes);
        if (!result.wellFormed) {
            std::printf("%s: NOT WELL-FORMED: %s at line %lld, column %lld\n", argv[i],
                        qPrintable(result.message), static_cast<long long>(result.line),
                        static_cast<long long>(result.column));
            ++failures;
        } else {
            std::printf("%s: well-formed, root <%s>\n", argv[i], qPrintable(result.root));
        }
    }
    return failures == 0 ? 0 : 1;
}
