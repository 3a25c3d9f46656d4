/*
 * Drives one worker through its phases in a fixed order. A table for each worker lists its phases
 * with their log texts; doComparison walks that table and calls prepare, compare and upload on
 * DictionaryPhases for each entry, stopping at the first step that returns false. The worker owns
 * the settings and the error state and hands both to the phases by reference when it is
 * constructed.
 */
#include "ComparisonWorker.h"

#include "QorxError.h"

#include <vector>

namespace qorx::ddc {

namespace {

// The initialisers below are positional and seven of the members have the same type, so moving a
// member here would put texts under the wrong step without a compile error.
struct PhaseTexts
{
    PhaseKind kind;
    const char* setupFailed;
    const char* started;
    const char* checkFailed;
    const char* checkEnded;
    const char* uploadStarted;
    const char* uploadFailed;
    const char* uploadEnded;
};

// The lines are read by people who have read them for years: kept as they always were.
const std::vector<PhaseTexts>& phasesOf(ComparisonWorker::Worker worker)
{
    // The order of the entries is the order of the run. Enums come first because the domain
    // verdict looks up changed enums in zqddc230, which the enum phase has to have loaded by then.
    static const std::vector<PhaseTexts> domains = {
        {PhaseKind::Enum, "Unable to created the 'Enums' related files",
         "'Modified Enums' checking started at ", "Errors:'Modified Enums' checking ended with errors",
         "'Modified Enums' checking ended at ", "'Upload of Enums' started at ",
         "Errors:'Upload of Enums' ended with errors ", "'Upload of Enums' ended at "},
        {PhaseKind::Domain, "Unable to created the 'Domains' related files",
         "'Modified Domains' checking started at ", "Errors:'Modified Domains' checking ended with errors",
         "'Modified Domains' checking ended at ", "'Upload of Domains' started at ",
         "Errors:'Upload of Domains' ended with errors ", "'Upload of Domains' ended at "},
    };
    // Child fields precede fields, and fields and indices precede tables, because each later
    // verdict queries the result rows of the earlier phases. The field verdict also reads
    // zqddc220, which the other worker fills, so that worker has to run first under the same run
    // number.
    static const std::vector<PhaseTexts> tables = {
        {PhaseKind::ChildField, "Unable to created the 'Child Fields'related files",
         "Modified 'Child Fields' checking started at ",
         "Errors:Modified 'Child Fields'checking ended with errors",
         "Modified 'Child Fields' checking over at ", "Upload of 'Child Fields' started at ",
         "Errors:Upload of 'Child Fields' ended at ", "Upload of 'Child Fields' ended at "},
        {PhaseKind::Field, "Unable to created the 'Fields' related files",
         "'Modified Fields' checking started at ", "Errors:'Modified Fields' checking ended with errors",
         "'Modified Fields' checking over at ", "Upload of 'Fields' started at ",
         "Errors:Upload of 'Fields' ", "Upload of 'Fields' ended at "},
        {PhaseKind::Index, "Unable to created the 'Indices' related files",
         "'Modified Indices' checking started at ", "Errors:'Modified Indices' checking ended with errors",
         "'Modified Indices' checking over at ", "Upload of 'Indices' started at ",
         "Errors:Upload of 'Indices' ", "Upload of 'Indices' ended at "},
        {PhaseKind::Table, "Unable to created the 'Tables' related files",
         "'Modified Tables' checking started at ", "Errors:'Modified Tables' checking ended with errors ",
         "'Modified Tables' checking endded at ", "Upload of 'Tables' started at ",
         "Errors:Upload of 'Tables' ", "Upload of 'Tables' ended at "},
    };
    return worker == ComparisonWorker::Worker::Domains ? domains : tables;
}

} // namespace

// Members are initialised in declaration order, so m_phases has to stay declared after m_settings
// and m_error, which it is given here.
ComparisonWorker::ComparisonWorker(Worker worker) : m_worker(worker), m_phases(m_settings, m_error, worker) {}

bool ComparisonWorker::doComparison()
{
    const auto progress = [this](const char* text) {
        writeLog(m_settings.log, progressLine(QString::fromLatin1(text)));
    };
    try {
        for (const PhaseTexts& p : phasesOf(m_worker)) {
            // A step that returns false has already written its own error line; the text logged
            // here follows it as the summary of the phase.
            if (!m_phases.prepare(p.kind)) {
                progress(p.setupFailed);
                return false;
            }
            progress(p.started);
            if (!m_phases.compare(p.kind)) {
                progress(p.checkFailed);
                return false;
            }
            progress(p.checkEnded);
            progress(p.uploadStarted);
            if (!m_phases.upload(p.kind)) {
                progress(p.uploadFailed);
                return false;
            }
            progress(p.uploadEnded);
        }
        return true;
    } catch (const QorxError& e) {
        // The steps turn their own QorxErrors into a false return, so what arrives here comes
        // mainly from writing to the log, either in progress or while a step was reporting its
        // failure.
        const QString text = m_worker == Worker::Domains
                                 ? QStringLiteral("\tErrors: In Domains Comparision.No/Description")
                                 : QStringLiteral("\tErrors: In Tables Comparision.No/Description");
        // When this line cannot be written either, the error goes to the caller.
        writeLog(m_settings.log, failureLine(text, e.number(), e.description()));
        m_error.record(e);
        return false;
    }
}

} // namespace qorx::ddc
