/*
 * Supplies what the script generator tests share: file helpers, GeneratorRun, which runs a
 * generator on a document in a temporary folder, and functions that return the expected script
 * piece by piece. A test sets options through settings(), calls generate(), reads the result with
 * script() and compares it with pieces joined in script order. Some pieces end with a line end and
 * others leave it to the caller, so the CR LF pairs between them matter. expectedDump() builds the
 * largest piece from the values in an ExpectedDump.
 */
#pragma once

#include "Clock.h"
#include "ScriptGenerator.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>

// Literal pieces for expected texts, written from the quoted texts of the generated-code
// contract; shared by the script generator tests.
namespace qorx::scriptgen::test {

inline const QString T = QStringLiteral("\t");
inline const QString CRLF = QStringLiteral("\r\n");
inline const QString Q = QStringLiteral("\"");
inline QString In(int n)
{
    return n > 0 ? QString(n, QLatin1Char('\t')) : QString();
}

// Writes an XML document the way the XML generator does: single-byte text, CR LF line ends.
inline void writeXml(const QString& path, QString text)
{
    // Bringing all line ends to a bare line feed first keeps text that already has CR LF intact;
    // with the second replacement alone, CR LF would become CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write fixture");
    file.write(text.toLatin1());
}

inline QString readLatin1(const QString& path)
{
    QFile file(path);
    // A missing file comes back as a text naming its path, so the comparison in the test fails and
    // shows which file was not there.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing file ") + path + QStringLiteral(">");
    return QString::fromLatin1(file.readAll());
}

// A generator with a memory log, a fixed clock and a temporary folder.
class GeneratorRun
{
public:
    GeneratorRun() : m_log(TextStream::memory())
    {
        // The script header carries date and time, so the clock is held still. expectedHeader()
        // has this moment written out as 12/14/2026 09:05; change both together.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)));
        m_generator.setLog(m_log.get());
        QDir().mkpath(scriptFolder());
    }
    // The fixed time is set through a static call and would otherwise outlast this object and
    // reach later tests.
    ~GeneratorRun() { Clock::reset(); }

    ScriptGenerator& generator() { return m_generator; }
    GeneratorSettings& settings() { return m_generator.settings(); }
    QString scriptFolder() const { return m_dir.file(QStringLiteral("scripts")); }
    QString xmlPath(const QString& code) const
    {
        // For acord400 this gives xacord4000.xml.
        return m_dir.file(QStringLiteral("x") + code + QStringLiteral("0.xml"));
    }
    QString folder() const { return m_dir.path(); }
    QString log() const { return m_log->text(); }

    // Writes the document of `code` and generates its script; returns the result.
    bool generate(const QString& code, const QString& xml)
    {
        writeXml(xmlPath(code), xml);
        m_generator.setXMLFilePath(xmlPath(code));
        m_generator.setScriptDirectory(scriptFolder());
        return m_generator.GenerateScript();
    }
    QString script(const QString& fileName) const
    {
        return readLatin1(QDir(scriptFolder()).filePath(fileName));
    }

private:
    // Members are destroyed in reverse order: the generator first, then the log, to which it was
    // given a plain pointer, then the folder. Moving m_generator above m_log would leave it
    // holding a dead pointer while it is destroyed.
    qorx::test::TempDir m_dir;
    std::unique_ptr<TextStream> m_log;
    ScriptGenerator m_generator;
};

// ---- expected pieces of a library script ----

inline QString asterisks()
{
    return QStringLiteral("|") + QString(78, QLatin1Char('*')) + CRLF;
}

inline QString expectedHeader(const QString& tableCode)
{
    return asterisks() + QStringLiteral("|***  DLL to dump data for the target table - ") + tableCode + CRLF +
           QStringLiteral("|***  12/14/2026   09:05") + CRLF + asterisks() +
           QStringLiteral("|***   Script Type : Library") + CRLF + asterisks() + T +
           QStringLiteral("#define TIME.MIN") + T + QStringLiteral("0") + CRLF + T +
           QStringLiteral("#define TIME.MAX") + T + QStringLiteral("86399") + CRLF + T +
           QStringLiteral("#define DATE.MIN") + T + QStringLiteral("719164") + CRLF + T +
           QStringLiteral("#define DATE.MAX") + T + QStringLiteral("744000") + CRLF;
}

// The macro joins TABLE into the message with &, so the logged text names the table's .dat file.
// Its body lines each begin with ^.
inline QString expectedCheckAndLogDefinition()
{
    return CRLF + QStringLiteral("#define CHECK_AND_LOG(FILE, TABLE)") + CRLF +
           QStringLiteral("^ if (FILE < 1) then") + CRLF + QStringLiteral("^ seq.puts(") + Q +
           QStringLiteral(" Data file ") + Q + QStringLiteral(" & TABLE & ") + Q +
           QStringLiteral(
               ".dat not opened. Because this table is not selected for migration OR table information "
               "not present in zqgct985") +
           Q + QStringLiteral(",var.lng.fp.err)") + CRLF + QStringLiteral("^ endif ") + CRLF + CRLF;
}

// REF.VARIABLES stands for the two arguments 0,0. expectedDump() ends its value lists with it,
// which is why the last field line may keep its comma.
inline QString expectedFixedDeclarations()
{
    return T + QStringLiteral("string empty.string(1024) fixed     |* variable for empty string") + CRLF + T +
           QStringLiteral("#define REF.VARIABLES     0,0        |* reference counters") + CRLF + CRLF + T +
           QStringLiteral("#pragma used dll ") + Q + QStringLiteral("ozqrunconvdll") + Q +
           QStringLiteral("       |* Conversion Dll") + CRLF + CRLF + T +
           QStringLiteral("#pragma used dll ") + Q + QStringLiteral("ozqintdll0000") + Q +
           QStringLiteral("       |* Conversion Dll") + CRLF + CRLF;
}

// The counting variant has another name and takes base.comp in place of curr.dir; the usage block
// is the same for both.
inline QString expectedFunctionHead(const QString& tableCode, bool counting = false)
{
    QString s = counting
                    ? QStringLiteral("function extern run.simulate.") + tableCode +
                          QStringLiteral("(long base.comp,long var.lng.pvmn, long var.lng.max.pvmn )")
                    : QStringLiteral("function extern create.dump.for.") + tableCode +
                          QStringLiteral("(string curr.dir(200),long var.lng.pvmn, long var.lng.max.pvmn )");
    s += CRLF + QStringLiteral("{") + CRLF;
    s += T + QStringLiteral("DLLUSAGE") + CRLF;
    s += T + QStringLiteral("input:  -curr.dir, current directory") + CRLF;
    s += T + QStringLiteral("input:  -var.lng.pvmn, PROCVM Number.") + CRLF;
    s += T + QStringLiteral("input:  -var.lng.max.pvmn, Maximum PROCVMs.") + CRLF;
    s += T + QStringLiteral("output: -seq.file ,sequential data file") + CRLF;
    s += T + QStringLiteral("constraints:     nil") + CRLF;
    s += T + QStringLiteral("ENDDLLUSAGE") + CRLF + CRLF;
    return s;
}

// The declarations before the VAR text: records, error file, [g.curr.dir], data files, fixed.
inline QString expectedDeclarationsHead(const QString& code5, const QString& dataFiles, bool twoGB = false)
{
    // code5 is the five-letter start of the table code, such as acord. dataFiles holds finished
    // lines, one from expectedDataFileDeclaration() for each data file.
    return T + T + QStringLiteral("long    var.lng.dumped.rec         |* records dumped") + CRLF + T + T +
           QStringLiteral("long") + T + QStringLiteral("var.lng.fp.err") + T + T +
           QStringLiteral("|* Pointer for error file - ") + code5 + QStringLiteral(".err") + CRLF +
           (twoGB ? T + T + QStringLiteral("string g.curr.dir(200)") + CRLF : QString()) + dataFiles + T + T +
           QStringLiteral("long    var.lng.result.output       |* to check success of output") + CRLF + T +
           T + QStringLiteral("string  var.str.current.table(8)        |* present table name") + CRLF + T +
           QStringLiteral("extern  long    STEP.SIZE") + CRLF;
}

inline QString expectedDataFileDeclaration(const QString& fp, const QString& target)
{
    return T + T + QStringLiteral("long") + T + fp + T + T + QStringLiteral("|* Pointer for Data file - ") +
           target + QStringLiteral(".dat") + CRLF;
}

inline QString expectedDeclarationsTail(bool withExtComp = true)
{
    return (withExtComp ? T + T + QStringLiteral("long    ext.lng.comp") + CRLF : QString()) + T +
           QStringLiteral("extern  string  SEPARATOR(1)") + CRLF + T +
           QStringLiteral("extern  domain  tcyesno  display.on.off") + CRLF;
}

// Opened with "a", so lines already in the file stay. That matters because the name has just the
// five letters: the scripts for acord400 and acord600 both write to acord.err.
inline QString expectedErrorFileOpen(const QString& code5)
{
    return CRLF + T + QStringLiteral("var.lng.fp.err") + T + QStringLiteral("= seq.open(sprintf$(") + Q +
           QStringLiteral("%s%s") + Q + QStringLiteral(", curr.Dir, ") + Q + QStringLiteral("/") + code5 +
           QStringLiteral(".err") + Q + QStringLiteral("), ") + Q + QStringLiteral("a") + Q +
           QStringLiteral(")") + CRLF;
}

// The return leaves the function at once, so none of the reading and dumping that follows runs
// without an open file.
inline QString expectedOpenCheck(const QString& fp, const QString& target, int level)
{
    return CRLF + In(level) + QStringLiteral("If (") + fp + QStringLiteral(" < 1) then ") + CRLF + T +
           In(level) + QStringLiteral("seq.puts(") + Q + QStringLiteral("Error in opening ") + target +
           QStringLiteral(".dat file") + Q + QStringLiteral(",var.lng.fp.err)") + CRLF + T + In(level) +
           QStringLiteral("return") + CRLF + In(level) + QStringLiteral("Endif");
}

inline QString expectedPlainOpen(const QString& fp, const QString& target)
{
    return fp + T + QStringLiteral("= seq.open(sprintf$(") + Q + QStringLiteral("%s%s") + Q +
           QStringLiteral(", curr.Dir, ") + Q + QStringLiteral("/") + target.left(5) + QStringLiteral("/") +
           target + QStringLiteral(".dat") + Q + QStringLiteral("), ") + Q + QStringLiteral("w") + Q +
           QStringLiteral(")");
}

// The opening of an F-script's data file, with the per-process file name.
inline QString expectedFOpen(const QString& fp, const QString& target)
{
    // With var.lng.pvmn at 3 the file is acord400.dat.2; at 1 or below it is plain acord400.dat.
    // The open check comes after the Endif and so covers both branches.
    return CRLF + T + QStringLiteral("if (var.lng.pvmn > 1 ) then") + CRLF + T + T + fp + T +
           QStringLiteral("= seq.open(sprintf$(") + Q + QStringLiteral("%s%s.%d") + Q +
           QStringLiteral(", curr.Dir, ") + Q + QStringLiteral("/") + target.left(5) + QStringLiteral("/") +
           target + QStringLiteral(".dat") + Q + QStringLiteral(",var.lng.pvmn-1), ") + Q +
           QStringLiteral("w") + Q + QStringLiteral(")") + CRLF + T + QStringLiteral("else") + CRLF + T + T +
           expectedPlainOpen(fp, target) + CRLF + T + QStringLiteral("Endif") +
           expectedOpenCheck(fp, target, 1);
}

// A failed close is reported to the error file, so this piece must come before
// expectedFunctionEnd(), which closes that file.
inline QString expectedClose(const QString& fp, const QString& target)
{
    return CRLF + T + QStringLiteral("If (") + fp + QStringLiteral(" > 1 )then ") + CRLF + T + T +
           QStringLiteral("If (seq.close(") + fp + QStringLiteral(")) then") + CRLF + T + T + T +
           QStringLiteral("seq.puts(") + Q + QStringLiteral("Error : Closing the ") + target +
           QStringLiteral(".dat file ") + Q + QStringLiteral(",var.lng.fp.err)") + CRLF + T + T +
           QStringLiteral("Endif") + CRLF + T + QStringLiteral("Endif") + CRLF;
}

// These lines must run before the first dump: the counting block reads display.on.off and
// STEP.SIZE and adds to var.lng.dumped.rec, which starts at 0 here.
inline QString expectedGetVars(const QString& tableCode)
{
    return CRLF + T + QStringLiteral("get.var(pid,") + Q + QStringLiteral("extn.display.on.off") + Q +
           QStringLiteral(",display.on.off)") + CRLF + T + QStringLiteral("get.var(pid,") + Q +
           QStringLiteral("extn.separator") + Q + QStringLiteral(",SEPARATOR)") + CRLF + T +
           QStringLiteral("get.var(pid,") + Q + QStringLiteral("extn.step.size") + Q +
           QStringLiteral(",STEP.SIZE)") + CRLF + CRLF + T + QStringLiteral("get.var(pid,") + Q +
           QStringLiteral("extn.orig.comp") + Q + QStringLiteral(",ext.lng.comp)") + CRLF + CRLF + T +
           QStringLiteral("var.lng.dumped.rec = 0") + CRLF + T + QStringLiteral("var.str.current.table = ") +
           Q + tableCode + Q + CRLF + CRLF;
}

inline QString expectedFunctionEnd(bool counting = false)
{
    QString s;
    // The counting variant reports through the simulation call and has no error file to close at
    // this point.
    if (counting) {
        s = CRLF + T + QStringLiteral("if (display.on.off = tcyesno.yes) then") + CRLF + T + T +
            QStringLiteral("update.simulation.interface(var.str.current.table,var.lng.dumped.rec)") + CRLF +
            T + QStringLiteral("Endif");
    } else {
        s = CRLF + T + QStringLiteral("seq.close(var.lng.fp.err)") + CRLF + CRLF + T +
            QStringLiteral("if (display.on.off = tcyesno.yes) then") + CRLF + T + T +
            QStringLiteral("update.interface.dumped(var.str.current.table,var.lng.dumped.rec)") + CRLF + T +
            QStringLiteral("Endif");
    }
    return s + CRLF + QStringLiteral("}") + CRLF;
}

inline QString expectedFunctionBanner()
{
    return QStringLiteral(
               "|**************   Function Definitons  ***********************************************") +
           CRLF;
}

inline QString expectedEndBanner()
{
    return QStringLiteral(
               "|**************   End of Library   ***********************************************") +
           CRLF;
}

// The counting block of a dump; the counter line only in the record-counting variant.
inline QString expectedCountingBlock(int n, const QString& displayCall, const QString& counterTable = {})
{
    QString s;
    if (!counterTable.isEmpty())
        s += In(n) + QStringLiteral("var.sml.tgt.") + counterTable + QStringLiteral(".count=var.sml.tgt.") +
             counterTable + QStringLiteral(".count+1") + CRLF;
    // The backslash gives the remainder, so displayCall runs on every STEP.SIZE-th record: with a
    // step of 100, at 100, 200 and so on. The last endif has no line end; the caller adds it.
    s += In(n) + QStringLiteral("if ( display.on.off = tcyesno.yes ) then ") + CRLF + In(n + 1) +
         QStringLiteral("var.lng.dumped.rec = var.lng.dumped.rec + 1") + CRLF + In(n + 1) +
         QStringLiteral("if((var.lng.dumped.rec\\STEP.SIZE) =0 ) then ") + CRLF + In(n + 2) + displayCall +
         CRLF + In(n + 1) + QStringLiteral("endif") + CRLF + In(n) + QStringLiteral("endif");
    return s;
}

// The two calls a counting block can make: this one in scripts that write data, the next one where
// records are counted only.
inline const QString DumpedCall =
    QStringLiteral("update.interface.dumped(var.str.current.table,var.lng.dumped.rec)");
inline const QString SimulationCall =
    QStringLiteral("update.simulation.interface(var.str.current.table,var.lng.dumped.rec)");

// One field line of a dump at level n + 2 ("," after the value unless it closes a group).
inline QString fieldLine(int n, const QString& value, const QString& name, const QString& comment = {},
                         bool hasComment = false)
{
    // hasComment is separate from comment because an empty comment still adds its blank after the
    // name. A comment that starts with a blank itself, like " position", ends up with two.
    return In(n + 2) + value + QStringLiteral(",") + T + QStringLiteral(" |*  ") + name +
           (hasComment ? QStringLiteral(" ") + comment : QString()) + CRLF;
}

// The defaults describe a plain dump number 1 at level 1. Texts left empty add no code of their
// own, though the line ends around them remain.
struct ExpectedDump
{
    int level = 1;
    int number = 1;
    QString fp;
    QString tableCode; // the conversion object's code, heading the error-file record
    // Code that must run before the record is written, such as the assignment of a variable used
    // in fields.
    QString statements;
    // Finished field lines, each with its line end; they are written twice, for the data file and
    // for the error file.
    QString fields;
    // Adds the outer concat$ only. The break between the groups must already be in fields.
    bool split = false;
    // Brings in keyCalls and keyList, which are ignored while this is false.
    bool l1 = false;
    QString keyCalls;
    QString keyList;
    QString twoGB;
};

// The code of one dump, assembled piece by piece from the quoted texts.
inline QString expectedDump(const ExpectedDump& d)
{
    const int n = d.level;
    // With split, a second concat$ is opened inside the first. After the last group two brackets
    // are needed, one for that group and one for the outer call; without split a single bracket
    // closes the only concat$.
    const QString w = d.split ? QStringLiteral("concat$(SEPARATOR,") : QString();
    const QString close = d.split ? QStringLiteral(")),") : QStringLiteral("),");
    // In the L1 variant the key expressions follow REF.VARIABLES as the last values of the record,
    // inside the same concat$.
    const QString ref = d.l1 ? QStringLiteral("REF.VARIABLES,") + CRLF + In(n + 2) + d.keyList + close
                             : QStringLiteral("REF.VARIABLES") + close;
    QString s = d.statements + CRLF;
    if (d.l1)
        s += d.keyCalls + CRLF + CRLF;
    s += In(n) + QStringLiteral("|***********") + T + QStringLiteral("DUMP  No.-") +
         QString::number(d.number) + T + QStringLiteral("**************") + CRLF + In(n) +
         QStringLiteral("if (") + d.fp + QStringLiteral(" > 1 ) then") + CRLF + In(n + 1) +
         QStringLiteral("var.lng.result.output = seq.puts(concat$(SEPARATOR,") + w + CRLF + d.fields + CRLF;
    s += In(n + 2) + ref + d.fp + QStringLiteral(")") + CRLF + CRLF;
    // When seq.puts reports a failure, the same record goes to the error file with the table code
    // in front, since that file is shared by several tables. ref is used again, so both records
    // end alike and differ just in the file pointer.
    s += In(n + 1) + QStringLiteral("if (var.lng.result.output) then") + CRLF + In(n + 1) +
         QStringLiteral("seq.puts(concat$(SEPARATOR,") + Q + d.tableCode + Q + QStringLiteral(",") + w +
         CRLF + d.fields + CRLF;
    s += In(n + 2) + ref + QStringLiteral("var.lng.fp.err)") + CRLF + In(n + 1) + QStringLiteral("endif") +
         CRLF + In(n) + QStringLiteral("endif");
    s += CRLF + expectedCountingBlock(n, DumpedCall);
    // The split comes after the counting block, so the record is already written when the file may
    // change.
    if (!d.twoGB.isEmpty())
        s += CRLF + d.twoGB;
    return s;
}

} // namespace qorx::scriptgen::test
