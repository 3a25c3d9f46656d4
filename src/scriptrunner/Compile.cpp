#include "Compile.h"

#include "Parser.h"
#include "Resolver.h"

namespace qorx::script {

CompiledScript compileScript(const QString& text, const QStringList& predeclared)
{
    ParseResult parsed = parse(text);
    CompiledScript result{std::move(parsed.program), std::move(parsed.errors)};
    // Names are only bound in a tree without syntax errors: a broken statement would report
    // names that are not the script's fault.
    if (result.errors.empty())
        result.errors = resolve(result.program, predeclared);
    return result;
}

} // namespace qorx::script
