// xmlcheck [--encoding NAME] FILE...: checks that each file is one well-formed XML document,
// strictly (a bare "&" or an undeclared entity fails), in the encoding its byte-order mark or XML
// declaration names, else in UTF-8 as XML has it, or in NAME where --encoding gives one (the
// generators write their documents as ISO-8859-1 without a declaration). A byte that is not valid
// in that encoding fails the file, as it fails any parser that reads it. Exit code 0 when every
// file passes, 1 otherwise, 2 for a wrong command line.

#include "XmlCheck.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <cstring>

namespace {

int usage(FILE* to = stderr)
{
    std::fprintf(
        to, "Usage: xmlcheck [--encoding NAME] FILE...\n"
            "  --encoding NAME  the encoding of files without a byte-order mark or an XML declaration\n"
            "                   that names one (default UTF-8; ISO-8859-1 for the generators' documents)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QByteArray undeclared = "UTF-8";
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    if (first < argc && std::strncmp(argv[first], "--encoding", 10) == 0) {
        const char* given = nullptr;
        if (argv[first][10] == '=')
            given = argv[first] + 11;
        else if (argv[first][10] == '\0' && first + 1 < argc)
            given = argv[++first];
        else
            return usage();
        ++first;
        if (!QStringDecoder(given).isValid()) {
            std::fprintf(stderr, "xmlcheck: the encoding \"%s\" is not known\n", given);
            return 2;
        }
        undeclared = given;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0)
        ++first;
    if (first >= argc)
        return usage();
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("%s: NOT READABLE: %s\n", argv[i], qPrintable(file.errorString()));
            ++failures;
            continue;
        }
        const QByteArray bytes = file.readAll();
        const qorx::XmlCheckResult result = qorx::checkXmlDocument(bytes, undeclared.constData());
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
