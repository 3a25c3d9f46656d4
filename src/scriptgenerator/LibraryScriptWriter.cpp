/*
 * Puts the finished library script together from the pieces the earlier steps left in the shared
 * state, and writes it to the script directory. WriteLibraryScript asks scriptText for the whole
 * text, and scriptText sets the declarations, the opening code and the closing code from
 * buildBlocks around the generated body. The three blocks come from one pass over the registered
 * data files, so each file variable is declared, opened and closed under the same name. Writing
 * has to wait until the dumps are generated, since they register the data files and the hash
 * functions.
 */
#include "LibraryScriptWriter.h"

#include "Clock.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "ScriptText.h"
#include "TextStream.h"
#include "Vb.h"

namespace qorx::scriptgen {

namespace {

QString line(const QString& text)
{
    return text + CRLF;
}

// The leading "|" makes it a comment in the script; the line is 79 characters long.
QString asteriskLine()
{
    return QStringLiteral("|") + QString(78, QLatin1Char('*')) + CRLF;
}

// The asterisks are fixed at 14 and 47, so the width depends on the words: "   End of Library   "
// gives 82 characters.
QString banner(const QString& words)
{
    return QStringLiteral("|") + QString(14, QLatin1Char('*')) + words + QString(47, QLatin1Char('*')) + CRLF;
}

} // namespace

// vb::Mid counts from 1, so the name uses characters 2 to 9 of the XML file name: "xabcdefgh.xml"
// gives pdllfabcdefgh0. Counting takes precedence over BoolMScript when both are set.
QString LibraryScriptWriter::scriptFileName() const
{
    const QString lcode8 = vb::Mid(m_state.StrXMLFileName, 2, 8).toLower();
    QString prefix = QStringLiteral("pdllf");
    if (m_state.settings.RecCounting)
        prefix = QStringLiteral("psmlf");
    else if (m_state.BoolMScript)
        prefix = QStringLiteral("pdllm");
    return prefix + lcode8 + QStringLiteral("0");
}

// Date and time come from the one value passed in, so they cannot fall on either side of midnight.
// In the VB format "nn" stands for minutes.
QString LibraryScriptWriter::header(const QDateTime& now) const
{
    QString s = asteriskLine();
    s += QStringLiteral("|***  DLL to dump data for the target table - ") + m_state.StrTableCode + CRLF;
    s += QStringLiteral("|***  ") + vb::ShortDate(now.date()) + QStringLiteral("   ") +
         vb::FormatDate(now, QStringLiteral("hh:nn")) + CRLF;
    s += asteriskLine();
    s += QStringLiteral("|***   Script Type : Library") + CRLF;
    s += asteriskLine();
    return s;
}

// Builds the declaration block D, the open block O and the close block C. The declarations of
// the data-file variables are made while O is built; they take their place in D after the
// error-file declarations (and g.curr.dir), before the remaining fixed declarations.
LibraryScriptWriter::Blocks LibraryScriptWriter::buildBlocks()
{
    const GeneratorSettings& settings = m_state.settings;
    // When set, the generated code opens only the data files of tables marked in zqgct985.
    // scriptText repeats this condition for the table declaration, so the two have to change
    // together.
    const bool selecting = m_state.BoolMScript && !settings.Simulate;
    const QString code8 = vb::Mid(m_state.StrXMLFileName, 2, 8);
    const QString code5 = vb::Mid(m_state.StrXMLFileName, 2, 5);

    QString dataFileDeclarations;
    QString open;
    QString close;
    // Gathers one CHECK_AND_LOG call per data file, to be placed behind the select loop.
    QString checks;
    // A counting script opens no files; its open and close blocks and the file declarations stay
    // empty.
    if (!settings.RecCounting) {
        // The error file is opened first because the code after it reports failed opens there. It
        // is opened to append, while the data files start empty with "w".
        open = CRLF + TAB + QStringLiteral("var.lng.fp.err") + TAB + QStringLiteral("= seq.open(sprintf$(") +
               QUOTE + QStringLiteral("%s%s") + QUOTE + QStringLiteral(", curr.Dir, ") + QUOTE +
               QStringLiteral("/") + code5 + QStringLiteral(".err") + QUOTE + QStringLiteral("), ") + QUOTE +
               QStringLiteral("a") + QUOTE + QStringLiteral(")") + CRLF;
        if (selecting) {
            // The generated select runs through the chosen tables, and the Case added for each
            // target below opens that target's file.
            for (const QString& text :
                 {TAB + QStringLiteral("select  zqgct985.chil"), TAB + QStringLiteral("From zqgct985"),
                  TAB + QStringLiteral("where   zqgct985._index1 = {") + QUOTE + code8 + QUOTE +
                      QStringLiteral("}"),
                  TAB + QStringLiteral("and zqgct985.sele = tcyesno.yes"), TAB + QStringLiteral("selectdo"),
                  TAB + TAB + QStringLiteral("|* For proper implementation of repeated I/O, select only"),
                  TAB + TAB + QStringLiteral("|* those tables in the selected range"),
                  TAB + TAB + QStringLiteral("on case zqgct985.chil")})
                open += CRLF + text;
        }
        // The entries have the form target|variable, as dataFileVariable in DumpCodeGenerator
        // stored them.
        for (const auto& entry : m_state.DictDataFiles.items()) {
            const QStringList parts = vb::Split(entry.second, QStringLiteral("|"));
            const QString target = parts.value(0);
            const QString fp = parts.value(1);
            // The first five characters of the target name the subdirectory: abcde100 is written
            // to /abcde/abcde100.dat below curr.Dir.
            const QString pm = vb::Left(target, 5);
            dataFileDeclarations += TAB + TAB + QStringLiteral("long") + TAB + fp + TAB + TAB +
                                    QStringLiteral("|* Pointer for Data file - ") + target +
                                    QStringLiteral(".dat") + CRLF;
            // The statements stand directly in the function at level 1, or inside select and Case
            // at level 3.
            qint32 level = 1;
            if (selecting) {
                open += CRLF + TAB + TAB + QStringLiteral("Case") + TAB + QUOTE + target + QUOTE +
                        QStringLiteral(":");
                level = 3;
            }
            m_state.LngIndentLevel = level;
            const QString in = Tabs(level);
            const QString openStatement = fp + TAB + QStringLiteral("= seq.open(sprintf$(") + QUOTE +
                                          QStringLiteral("%s%s") + QUOTE + QStringLiteral(", curr.Dir, ") +
                                          QUOTE + QStringLiteral("/") + pm + QStringLiteral("/") + target +
                                          QStringLiteral(".dat") + QUOTE + QStringLiteral("), ") + QUOTE +
                                          QStringLiteral("w") + QUOTE + QStringLiteral(")");
            if (m_state.BoolMScript) {
                open += CRLF + in + openStatement;
            } else {
                // Several calls with different var.lng.pvmn must not empty each other's file:
                // number 1 writes to target.dat, number 2 to target.dat.1 and number 3 to
                // target.dat.2.
                open += CRLF + Tabs(1) + QStringLiteral("if (var.lng.pvmn > 1 ) then");
                open += CRLF + Tabs(2) + fp + TAB + QStringLiteral("= seq.open(sprintf$(") + QUOTE +
                        QStringLiteral("%s%s.%d") + QUOTE + QStringLiteral(", curr.Dir, ") + QUOTE +
                        QStringLiteral("/") + pm + QStringLiteral("/") + target + QStringLiteral(".dat") +
                        QUOTE + QStringLiteral(",var.lng.pvmn-1), ") + QUOTE + QStringLiteral("w") + QUOTE +
                        QStringLiteral(")");
                open += CRLF + Tabs(1) + QStringLiteral("else");
                open += CRLF + Tabs(2) + openStatement;
                open += CRLF + Tabs(1) + QStringLiteral("Endif");
            }
            // When the open fails, the generated function logs it and returns, so the body does
            // not run with that file missing.
            open += CRLF + in + QStringLiteral("If (") + fp + QStringLiteral(" < 1) then ");
            open += CRLF + TAB + in + QStringLiteral("seq.puts(") + QUOTE +
                    QStringLiteral("Error in opening ") + target + QStringLiteral(".dat file") + QUOTE +
                    QStringLiteral(",") + QStringLiteral("var.lng.fp.err") + QStringLiteral(")");
            open += CRLF + TAB + in + QStringLiteral("return");
            open += CRLF + in + QStringLiteral("Endif");
            // The trailing TAB indents the call that comes next. The calls are output only when
            // selecting, which implies BoolMScript and thereby the macro that scriptText defines.
            checks += QStringLiteral("CHECK_AND_LOG(") + fp + QStringLiteral(", ") + QUOTE + target + QUOTE +
                      QStringLiteral(")") + CRLF + TAB;
            if (selecting)
                open += CRLF + in + QStringLiteral("Break");
            // The handle is tested first because a table that was not selected has no open file to
            // close. A failed close is reported to the error file, which is therefore still open
            // at this point.
            close += CRLF + TAB + QStringLiteral("If (") + fp + QStringLiteral(" > 1 )then ");
            close += CRLF + TAB + TAB + QStringLiteral("If (seq.close(") + fp + QStringLiteral(")) then");
            close += CRLF + TAB + TAB + TAB + QStringLiteral("seq.puts(") + QUOTE +
                     QStringLiteral("Error : Closing the ") + target + QStringLiteral(".dat file ") + QUOTE +
                     QStringLiteral(",") + QStringLiteral("var.lng.fp.err") + QStringLiteral(")");
            close += CRLF + TAB + TAB + QStringLiteral("Endif");
            close += CRLF + TAB + QStringLiteral("Endif") + CRLF;
        }
        if (selecting) {
            open += CRLF + TAB + TAB + QStringLiteral("EndCase");
            open += CRLF + TAB + QStringLiteral("EndSelect");
            // Placed after EndSelect, because only then is it settled which files were left
            // unopened.
            open += CRLF + TAB + checks;
        }
    }

    QString d;
    d += line(TAB + TAB + QStringLiteral("long    var.lng.dumped.rec         |* records dumped"));
    d += line(TAB + TAB + QStringLiteral("long") + TAB + QStringLiteral("var.lng.fp.err") + TAB + TAB +
              QStringLiteral("|* Pointer for error file - ") + code5 + QStringLiteral(".err"));
    // Declared under the same setting that makes scriptText assign it from the curr.dir parameter.
    if (settings.Include2GBCheck)
        d += line(TAB + TAB + QStringLiteral("string g.curr.dir(200)"));
    d += dataFileDeclarations;
    d +=
        line(TAB + TAB + QStringLiteral("long    var.lng.result.output       |* to check success of output"));
    d += line(TAB + TAB + QStringLiteral("string  var.str.current.table(8)        |* present table name"));
    d += line(TAB + QStringLiteral("extern  long    STEP.SIZE"));
    // Declarations supplied by the INFO node; without a VAR element an empty line takes their
    // place.
    const pugi::xml_node var = childElement(m_state.ObjInfoNode, QStringLiteral("VAR"));
    if (var)
        d += line(indentLines(elementText(var)));
    else
        d += CRLF;
    // The VAR text may already declare this variable, and a second declaration would clash with
    // it. The search ignores case and covers everything collected so far; the get.var call in
    // scriptText needs the variable in either case.
    if (!d.toLower().contains(QStringLiteral("ext.lng.comp")))
        d += line(TAB + TAB + QStringLiteral("long    ext.lng.comp"));
    d += line(TAB + QStringLiteral("extern  string  SEPARATOR(1)"));
    d += line(TAB + QStringLiteral("extern  domain  tcyesno  display.on.off"));
    // The collected hash declarations are output only with this driver, as are the load_dll call
    // and the function handles in scriptText.
    if (settings.L1Driver) {
        d += line(TAB + QStringLiteral("        string  var.dll.name(15)"));
        d += line(TAB + QStringLiteral("extern  string  dll.dbhash(20)"));
        d += line(TAB + QStringLiteral("extern  long    dll.id"));
        d += m_state.StrHashFuncDeclarations;
        d += m_state.StrMkStrDeclarations;
    }
    d += m_state.StrByteDeclarations;
    d += m_state.StrEnumDeclarations;
    return {d, open, close};
}

// The counting function takes base.comp instead of curr.dir, as it has no files to open. The
// opening brace is written here and its counterpart by functionEnd.
QString LibraryScriptWriter::functionHead() const
{
    QString s;
    if (m_state.settings.RecCounting)
        s = line(QStringLiteral("function extern run.simulate.") + m_state.StrTableCode +
                 QStringLiteral("(long base.comp,long var.lng.pvmn, long var.lng.max.pvmn )"));
    else
        s = line(QStringLiteral("function extern create.dump.for.") + m_state.StrTableCode +
                 QStringLiteral("(string curr.dir(200),long var.lng.pvmn, long var.lng.max.pvmn )"));
    s += line(QStringLiteral("{"));
    for (const char* usage :
         {"DLLUSAGE", "input:  -curr.dir, current directory", "input:  -var.lng.pvmn, PROCVM Number.",
          "input:  -var.lng.max.pvmn, Maximum PROCVMs.", "output: -seq.file ,sequential data file",
          "constraints:     nil"})
        s += line(TAB + QString::fromLatin1(usage));
    s += TAB + QStringLiteral("ENDDLLUSAGE") + CRLF + CRLF;
    return s;
}

// Expects the data files to be closed already. The final count is shown only if the display is
// switched on.
QString LibraryScriptWriter::functionEnd() const
{
    QString s;
    if (m_state.settings.RecCounting) {
        s += CRLF + TAB + QStringLiteral("if (display.on.off = tcyesno.yes) then");
        s += CRLF + TAB + TAB +
             QStringLiteral("update.simulation.interface(var.str.current.table,var.lng.dumped.rec)");
        s += CRLF + TAB + QStringLiteral("Endif");
    } else {
        // The error file is closed last, after the data files, whose closing errors are written to
        // it.
        s += line(CRLF + TAB + QStringLiteral("seq.close(") + QStringLiteral("var.lng.fp.err") +
                  QStringLiteral(")"));
        s += CRLF + TAB + QStringLiteral("if (display.on.off = tcyesno.yes) then");
        s += CRLF + TAB + TAB +
             QStringLiteral("update.interface.dumped(var.str.current.table,var.lng.dumped.rec)");
        s += CRLF + TAB + QStringLiteral("Endif");
    }
    s += CRLF + QStringLiteral("}") + CRLF;
    return s;
}

// The order of the pieces is the order in the script: defines and tables first, then the function
// with its files opened, its body and its files closed, and helper functions at the end.
QString LibraryScriptWriter::scriptText(const QString& preconditionCode, const QString& functionCode,
                                        const QDateTime& now)
{
    const GeneratorSettings& settings = m_state.settings;
    QString s = header(now);
    s += line(TAB + QStringLiteral("#define TIME.MIN") + TAB + QStringLiteral("0"));
    s += line(TAB + QStringLiteral("#define TIME.MAX") + TAB + QStringLiteral("86399"));
    s += line(TAB + QStringLiteral("#define DATE.MIN") + TAB + QStringLiteral("719164"));
    s += line(TAB + QStringLiteral("#define DATE.MAX") + TAB + QStringLiteral("744000"));
    // The macro writes a line to the error file for a table whose data file is not open;
    // buildBlocks adds its calls.
    if (m_state.BoolMScript) {
        s += CRLF;
        s += line(QStringLiteral("#define CHECK_AND_LOG(FILE, TABLE)"));
        s += line(QStringLiteral("^ if (FILE < 1) then"));
        s += line(QStringLiteral("^ seq.puts(") + QUOTE + QStringLiteral(" Data file ") + QUOTE +
                  QStringLiteral(" & TABLE & ") + QUOTE +
                  QStringLiteral(".dat not opened. Because this table is not selected for migration OR table "
                                 "information not present in zqgct985") +
                  QUOTE + QStringLiteral(",var.lng.fp.err)"));
        s += line(QStringLiteral("^ endif "));
        s += CRLF;
    }
    const QString sourceTables =
        elementText(childElement(m_state.ObjInfoNode, QStringLiteral("SOURCETABLES")));
    for (const QString& source : vb::Split(sourceTables, QStringLiteral(","))) {
        // Empty entries are skipped, so a missing SOURCETABLES element or a trailing comma makes
        // no table line. A source abc is declared as tabc.
        if (!vb::Trim(source).isEmpty())
            s += TAB + QStringLiteral("table") + TAB + QStringLiteral("t") + vb::Trim(source) + CRLF;
    }
    // The counter declarations come from InfoStep, one addition per target table.
    if (settings.RecCounting)
        s += m_state.StrCounterDeclarations + CRLF + TAB + QStringLiteral("long") + TAB +
             QStringLiteral("ret") + CRLF;
    if (m_state.BoolMScript && !settings.Simulate)
        s += TAB + QStringLiteral("table") + TAB + QStringLiteral("tzqgct985") + CRLF;
    s += TAB + QStringLiteral("string empty.string(1024) fixed     |* variable for empty string") + CRLF;
    // ProcessDump ends the field list of each record with this name, so it expands to two
    // arguments of the concat$ call.
    s += TAB + QStringLiteral("#define REF.VARIABLES     0,0        |* reference counters") + CRLF + CRLF;
    for (const char* dll : {"ozqrunconvdll", "ozqintdll0000"})
        s += TAB + QStringLiteral("#pragma used dll ") + QUOTE + QString::fromLatin1(dll) + QUOTE +
             QStringLiteral("       |* Conversion Dll") + CRLF + CRLF;
    const pugi::xml_node include = childElement(m_state.ObjInfoNode, QStringLiteral("INCLUDE"));
    if (include)
        s += elementText(include) + CRLF;

    const Blocks blocks = buildBlocks();
    // With helper functions the declarations go in front of the function head, so that those
    // functions can use the variables too; otherwise they are placed inside the function.
    if (!functionCode.isEmpty())
        s += blocks.declarations + CRLF;
    s += functionHead();
    if (functionCode.isEmpty())
        s += blocks.declarations;
    // Comes right after the local declarations, so the error file is open before the rest of the
    // function runs.
    s += blocks.open;
    // The library's name has to be read before it can be loaded, and dll.id has to be set before
    // the get_function calls in StrHashFuncInits use it.
    if (settings.L1Driver) {
        s += CRLF + TAB + QStringLiteral("get.var(pid,") + QUOTE + QStringLiteral("dll.dbhash") + QUOTE +
             QStringLiteral(",var.dll.name)") + CRLF;
        s += TAB + QStringLiteral("dll.id = load_dll(var.dll.name)") + CRLF + CRLF;
        s += m_state.StrHashFuncInits;
    }
    // These variables are fetched before the body because the body depends on them: the generated
    // writes join their fields with SEPARATOR, and functionEnd tests display.on.off.
    s += CRLF + TAB + QStringLiteral("get.var(pid,") + QUOTE + QStringLiteral("extn.display.on.off") + QUOTE +
         QStringLiteral(",display.on.off)");
    s += CRLF + TAB + QStringLiteral("get.var(pid,") + QUOTE + QStringLiteral("extn.separator") + QUOTE +
         QStringLiteral(",SEPARATOR)");
    s += CRLF + TAB + QStringLiteral("get.var(pid,") + QUOTE + QStringLiteral("extn.step.size") + QUOTE +
         QStringLiteral(",STEP.SIZE)") + CRLF;
    s += CRLF + TAB + QStringLiteral("get.var(pid,") + QUOTE + QStringLiteral("extn.orig.comp") + QUOTE +
         QStringLiteral(",ext.lng.comp)") + CRLF;
    // The count starts at zero here; functionEnd passes it on together with the table name set
    // next.
    s += CRLF + TAB + QStringLiteral("var.lng.dumped.rec = 0");
    s += CRLF + TAB + QStringLiteral("var.str.current.table = ") + QUOTE + m_state.StrTableCode + QUOTE +
         CRLF + CRLF;
    if (settings.Include2GBCheck)
        s += CRLF + TAB + QStringLiteral("g.curr.dir = curr.dir");
    s += m_state.StrEnumConversions + CRLF;
    s += m_state.StrByteConversions + CRLF;
    // The body sits between the open and the close block, so its writes find the data files open.
    s += CRLF + preconditionCode + CRLF;
    s += CRLF;
    s += blocks.close;
    s += functionEnd();
    // Helper functions follow the closing brace that functionEnd has written, so they are not
    // nested in the main function.
    if (!functionCode.isEmpty()) {
        s += banner(QStringLiteral("   Function Definitons  "));
        s += functionCode + CRLF;
    }
    s += banner(QStringLiteral("   End of Library   "));
    return s;
}

// Reports the outcome through ok, which is set on either path. The text is built completely before
// the file is touched, so an error in building it changes nothing on disk.
void LibraryScriptWriter::WriteLibraryScript(const QString& preconditionCode, const QString& functionCode,
                                             bool& ok)
{
    try {
        const QString path = paths::join(m_state.settings.ScriptDirectory, scriptFileName());
        const QString text = scriptText(preconditionCode, functionCode, Clock::now());
        // Replaced whole: a run that fails or is stopped while it writes leaves the script of the
        // run before as it was, never a cut one that would compile.
        fs::writeFileReplacingNoSync(path, TextStream::toLatin1Bytes(text));
        // Listed only once the file is complete, so that the list never names a broken script.
        m_state.ListOfScriptsGenerated +=
            vb::Mid(m_state.StrXMLFileName, 2, 8).toLower() + QStringLiteral(",");
        ok = true;
    } catch (const QorxError& e) {
        ok = false;
        m_state.logLine(QStringLiteral(" ERROR: ") + e.description() +
                        QStringLiteral(" OCCURED while Writing the data in the FILE") + CRLF);
    }
}

} // namespace qorx::scriptgen
