/*
 * Builds the pieces of generated script that count source rows and dumped records and report them
 * through update.simul.run.detail. In the script a counter is declared first, raised by the
 * counting block for each record, and then reported beside the row count of its source table. The
 * declarations and reports begin with CR LF, so they can be appended directly to a text without a
 * line end; the counting block does not.
 */
#include "RecordCounting.h"

#include "ScriptText.h"

namespace qorx::scriptgen::counting {

QString targetCounterDeclaration(const QString& t)
{
    return CRLF + TAB + QStringLiteral("long ") + TAB + QStringLiteral("var.sml.tgt.") + t +
           QStringLiteral(".count");
}

// The pair of quotes makes an empty source table name and the last argument is 0, because these
// records belong to no source table. The reset keeps the next report from counting the same
// records again.
QString targetCounterFlush(const QString& t)
{
    return CRLF + TAB + QStringLiteral("if var.sml.tgt.") + t + QStringLiteral(".count > 0 then") + CRLF +
           TAB + TAB + QStringLiteral("update.simul.run.detail(base.comp,get.compnr(),") + QUOTE + t + QUOTE +
           QStringLiteral(",") + QUOTE + QUOTE + QStringLiteral(", var.sml.tgt.") + t +
           QStringLiteral(".count,0)") + CRLF + TAB + TAB + QStringLiteral("var.sml.tgt.") + t +
           QStringLiteral(".count = 0") + CRLF + TAB + QStringLiteral("endif");
}

QString sourceCounterDeclaration(const QString& s, qint32 level)
{
    return CRLF + Tabs(level) + QStringLiteral("long ") + TAB + QStringLiteral("var.sml.src.") + s +
           QStringLiteral(".count");
}

QString wrapMainQuery(const QString& code, const QString& s, const QStringList& targets, const QString& flush,
                      qint32 level)
{
    const QString in = Tabs(level);
    QString reports;
    for (const QString& t : targets) {
        reports += CRLF + in + QStringLiteral("update.simul.run.detail(base.comp,get.compnr(),") + QUOTE + t +
                   QUOTE + QStringLiteral(",") + QUOTE + s + QUOTE + QStringLiteral(",") +
                   QStringLiteral("var.sml.tgt.") + t + QStringLiteral(".count, var.sml.src.") + s +
                   QStringLiteral(".count)") + CRLF + in + QStringLiteral("var.sml.tgt.") + t +
                   QStringLiteral(".count=0");
    }
    // The order matters: flush reports what is pending before the query starts, so those records
    // are not credited to source table s. The row count is then fetched, the query runs, and each
    // target is reported even when its count is 0. Without targets only the row count surrounds
    // the code.
    return flush + CRLF + in + QStringLiteral("ret=db.nr.rows(") + QStringLiteral("t") + s +
           QStringLiteral(",var.sml.src.") + s + QStringLiteral(".count,get.compnr())") + CRLF + code +
           reports + CRLF;
}

// Unlike targetCounterFlush(), these reports do not set the counters back to 0, so no further
// report of the same counters may follow them.
QString appendPreconditionReports(const QString& code, const QStringList& targets, qint32 level)
{
    const QString in = Tabs(level);
    QString reports;
    for (const QString& t : targets) {
        reports += CRLF + in + QStringLiteral("if var.sml.tgt.") + t + QStringLiteral(".count>0 then") +
                   CRLF + in + QStringLiteral("update.simul.run.detail(base.comp,get.compnr(),") + QUOTE + t +
                   QUOTE + QStringLiteral(",") + QUOTE + QUOTE + QStringLiteral(",") +
                   QStringLiteral("var.sml.tgt.") + t + QStringLiteral(".count, 0)") + CRLF + in +
                   QStringLiteral("endif");
    }
    return code + CRLF + reports;
}

// The simulation counter is raised outside the display condition and so counts with the display
// switched off, while var.lng.dumped.rec grows only when it is on. With withCounter false, t is
// not used.
QString countingBlock(qint32 level, const QString& displayCall, bool withCounter, const QString& t)
{
    QStringList lines;
    if (withCounter)
        lines << Tabs(level) + QStringLiteral("var.sml.tgt.") + t + QStringLiteral(".count=") +
                     QStringLiteral("var.sml.tgt.") + t + QStringLiteral(".count+1");
    lines << Tabs(level) + QStringLiteral("if ( display.on.off = tcyesno.yes ) then ")
          << Tabs(level + 1) + QStringLiteral("var.lng.dumped.rec = var.lng.dumped.rec + 1")
          << Tabs(level + 1) + QStringLiteral("if((var.lng.dumped.rec\\STEP.SIZE) =0 ) then ")
          << Tabs(level + 2) + displayCall << Tabs(level + 1) + QStringLiteral("endif")
          << Tabs(level) + QStringLiteral("endif");
    return lines.join(CRLF);
}

} // namespace qorx::scriptgen::counting
