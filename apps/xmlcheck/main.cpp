// xmlcheck FILE...: parses each file with pugixml and reports whether it is one well-formed
// document. Exit code 0 when every file parses, 1 otherwise.

#include <pugixml.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: xmlcheck FILE...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_file(argv[i]);
        int elements = 0;
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            elements += n.type() == pugi::node_element ? 1 : 0;
        if (!result || elements != 1) {
            std::printf("%s: NOT WELL-FORMED: %s at offset %td\n", argv[i],
                        result ? "not exactly one root element" : result.description(), result.offset);
            ++failures;
        } else {
            std::printf("%s: well-formed, root <%s>\n", argv[i], doc.document_element().name());
        }
    }
    return failures == 0 ? 0 : 1;
}
