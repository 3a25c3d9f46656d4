/*
 * Makes the two printer classes available as components and hands their calls on to the
 * RulePrinter held in the base class. The base does the forwarding, so the two classes differ just
 * in the flavour they pass to its constructor. Beyond plain forwarding it does two things:
 * GenerateScript first takes over the marking choice from a Qt property, and the overloads with a
 * constant variant work on a copy.
 */
#include "QorxPrintMORules.h"

#include "ComponentRegistry.h"

namespace qorx::printrules {

QORX_REGISTER_COMPONENT("Qorx20PrintMORules.QorxPrintMORules", QorxPrintMORules);
QORX_REGISTER_COMPONENT("Qorx20PrintMORules.QorxPrintLgyMORules", QorxPrintLgyMORules);

PrintMORulesFacade::PrintMORulesFacade(Flavour flavour, QObject* parent) : QObject(parent), m_printer(flavour)
{
}

PrintMORulesFacade::~PrintMORulesFacade() = default;

bool PrintMORulesFacade::GenerateScript()
{
    // Read anew at each run, so a host can set or change the property up to this call. A property
    // that was never set gives an invalid variant, which converts to false. The single section
    // steps do not read it and use the value of the last run.
    m_printer.request().markStoredText = property(kMarkStoredTextProperty).toBool();
    return m_printer.generateScript();
}

bool PrintMORulesFacade::GenerateScript(bool)
{
    return GenerateScript();
}

bool PrintMORulesFacade::RetrieveAndFormatPreCond()
{
    return m_printer.retrieveAndFormatPreCond();
}

bool PrintMORulesFacade::RetrieveAndFormatMainQry()
{
    return m_printer.retrieveAndFormatMainQry();
}

bool PrintMORulesFacade::RetrieveAndFormatDumps()
{
    return m_printer.retrieveAndFormatDumps();
}

bool PrintMORulesFacade::RetrieveAndFormatFunctions()
{
    return m_printer.retrieveAndFormatFunctions();
}

QString PrintMORulesFacade::FormatVariables(const QString& StrInputString)
{
    return m_printer.formatVariables(StrInputString);
}

QString PrintMORulesFacade::FormatSections(const QVariant& varScript)
{
    // The printer writes its result back into the variant it is given, so a constant argument
    // needs a copy.
    QVariant copy = varScript;
    return m_printer.formatSections(copy);
}

QString PrintMORulesFacade::FormatSections(QVariant& varScript)
{
    return m_printer.formatSections(varScript);
}

QString PrintMORulesFacade::FormatFunctions(const QVariant& varFunc)
{
    QVariant copy = varFunc;
    return m_printer.formatFunctions(copy);
}

QString PrintMORulesFacade::FormatFunctions(QVariant& varFunc)
{
    return m_printer.formatFunctions(varFunc);
}

bool PrintMORulesFacade::GetMigrateTokens(const QString& StrInputString)
{
    return m_printer.getMigrateTokens(StrInputString);
}

bool PrintMORulesFacade::GetDumpTokens(const QString& StrInputString)
{
    return m_printer.getDumpTokens(StrInputString);
}

QString PrintMORulesFacade::GetFormatDocs(const QString& StrInputString)
{
    return m_printer.getFormatDocs(StrInputString);
}

QString PrintMORulesFacade::GetFormatDumpText(const QString& StrInputString)
{
    return m_printer.getFormatDumpText(StrInputString);
}

QorxPrintMORules::QorxPrintMORules(QObject* parent) : PrintMORulesFacade(Flavour::Standard, parent) {}

QorxPrintLgyMORules::QorxPrintLgyMORules(QObject* parent) : PrintMORulesFacade(Flavour::Legacy, parent) {}

} // namespace qorx::printrules
