/*
 * Builds, as text, the block of script that counts records written to a table's data file and
 * switches to a numbered continuation file once the count reaches a limit worked out from the row
 * size. The names in the block are the table's name with fixed endings, so the surrounding script
 * has to hold variables of those names.
 */
#include "TwoGBCheck.h"

#include "ScriptText.h"
#include "Vb.h"

namespace qorx::scriptgen {

QString TwoGBCheck_code(const QString& table, const QString& filePointer)
{
    const QString& t = table;
    const QString& fp = filePointer;
    const QString ttt = Tabs(3);
    // The first five characters of the table name are the directory: table ABCDE12 with rep.count
    // 1 opens /ABCDE/ABCDE12.dat.1 below g.curr.dir.
    const QString pm = vb::Left(t, 5);
    const QString dumpRec = t + QStringLiteral(".dump.rec");
    QString s = CRLF;
    s += ttt + dumpRec + QStringLiteral("=") + dumpRec + QStringLiteral(" + 1 ") + CRLF;
    // The limit is a number of records, not bytes: a row size of 1024 gives 1610612736/1024 =
    // 1572864 records.
    s += ttt + QStringLiteral("If ") + dumpRec + QStringLiteral(" >= 1610612736/") + t +
         QStringLiteral("RowSize then ") + CRLF;
    s += ttt + TAB + dumpRec + QStringLiteral(" = 0") + CRLF;
    // Raised before the open below, which puts it in the file name; otherwise mode "w" would open
    // the same name again.
    s += ttt + TAB + t + QStringLiteral("rep.count = ") + t + QStringLiteral("rep.count + 1") + CRLF;
    s += ttt + TAB + QStringLiteral("If(seq.close(") + fp + QStringLiteral(")) then") + CRLF;
    s += ttt + TAB + TAB + QStringLiteral("seq.puts(") + QUOTE + QStringLiteral("Error in closing the file") +
         QUOTE + QStringLiteral(",") + QStringLiteral("var.lng.fp.err") + QStringLiteral(")") + CRLF;
    s += ttt + TAB + QStringLiteral("endif") + CRLF;
    s += ttt + TAB + fp + QStringLiteral(" = seq.open(sprintf$(") + QUOTE + QStringLiteral("%s%s%d") + QUOTE +
         QStringLiteral(",g.curr.dir,") + QUOTE + QStringLiteral("/") + pm + QStringLiteral("/") + t +
         QStringLiteral(".dat.") + QUOTE + QStringLiteral(",") + t + QStringLiteral("rep.count),") + QUOTE +
         QStringLiteral("w") + QUOTE + QStringLiteral(")") + CRLF;
    s += ttt + TAB + QStringLiteral("If(") + fp + QStringLiteral(" <= 0) then ") + CRLF;
    s += ttt + TAB + TAB + QStringLiteral("seq.puts(") + QUOTE +
         QStringLiteral("Error in Opening the file ") + t + QUOTE + QStringLiteral(",") +
         QStringLiteral("var.lng.fp.err") + QStringLiteral(")") + CRLF;
    s += ttt + TAB + QStringLiteral("endif") + CRLF;
    s += ttt + QStringLiteral("endif");
    return s;
}

} // namespace qorx::scriptgen
