#include "GeneratorContext.h"

#include "RuleText.h"
#include "TextStream.h"

namespace qorx::xmlgen {

void GeneratorContext::resetObjectState()
{
    migrateWordCount = 0;
    varSectionText.clear();
    fieldDetails.clear();
    sourceDomains.clear();
}

void GeneratorContext::logLine(const QString& line)
{
    if (!log)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("ClsXMLGenerator"));
    log->writeLine(line);
}

void GeneratorContext::logText(const QString& text)
{
    if (!log)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("ClsXMLGenerator"));
    log->write(text);
}

void GeneratorContext::fail(const QString& text, LogWrite mode)
{
    errorDescription = text;
    logError(text, mode);
}

void GeneratorContext::logError(const QString& text, LogWrite mode)
{
    ++errorsLogged;
    if (mode == LogWrite::Raw)
        logText(text);
    else
        logLine(text);
}

XmlRepository& GeneratorContext::repo() const
{
    if (!repository)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("ClsXMLGenerator"));
    return *repository;
}

QString standardErrorText(const QorxError& e)
{
    return QStringLiteral("\t\tERROR:") + errorNumberText(e.number()) + QLatin1Char(':') + e.description();
}

QorxError asQorxError(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const QorxError& q) {
        return q;
    } catch (const std::bad_alloc&) {
        return QorxError::runtime(7);
    } catch (const std::exception& s) {
        return QorxError(51, QStringLiteral("ClsXMLGenerator"), QString::fromLocal8Bit(s.what()));
    } catch (...) {
        return QorxError(51, QStringLiteral("ClsXMLGenerator"), QStringLiteral("Internal error"));
    }
}

bool runGuarded(GeneratorContext& ctx, const std::function<bool()>& step,
                const std::function<QString(const QorxError&)>& format, LogWrite mode)
{
    try {
        return step();
    } catch (...) {
        const QorxError e = asQorxError(std::current_exception());
        ctx.fail(format(e), mode);
        return false;
    }
}

bool runGuarded(GeneratorContext& ctx, const std::function<bool()>& step)
{
    return runGuarded(ctx, step, ctx.standardFormat, ctx.standardWrite);
}

void failGuarded(GeneratorContext& ctx)
{
    const QorxError e = asQorxError(std::current_exception());
    ctx.fail(ctx.standardFormat(e), ctx.standardWrite);
}

} // namespace qorx::xmlgen
