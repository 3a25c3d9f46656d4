#pragma once

// The export folder's file contract, written by the profile export and read by the profile
// import. Both sides take the names, words and record layouts from here, so that what one writes
// the other reads by the same positions.
//
// Folder: <root>/ExportedRules/<mprf>-<sapp>-<tapp>-S (one flattened profile) or -M (the profile
// with its chain of parents). Every file lies directly in it, is single-byte text (Latin-1, one
// byte per character) and is readable by its owner only (it may hold the legacy applications'
// plain passwords and the profiles' owners). Only the files that ExportMR.log lists belong to the
// export: an export into an existing folder replaces the files it writes and leaves older ones.
//
// Lines end with CR LF, every line of every file, except the last line of ExportMR.log, which has
// no line end. A reader splits lines on CR LF only: a lone CR or LF inside a block value is text.
//
// ExportMR.log, line by line:
//   "SUCCESS" or "ERRORS"; "--TESTFILES--"; the dictionary files, then the other data files, one
//   name a line, in the order written; "--END TESTFILES--"; "--APPLS--"; application codes, one a
//   line (a code stands once for every writer that wrote a file for it); "--ENDAPPLS--";
//   "ExportRevisions=0" or "=1"; "ExportToNewProfile=" and the new profile number in decimal ("0"
//   for a profile set); "Exporting Migration Profile N Started at <date>   <time>"; progress lines
//   (three tabs first); on success one "Records in FILE : N" line for each data file (flat files:
//   its lines; tagged files: its records), in the order of the file list, so that an import
//   tells a file cut at a line or record boundary; last "Exporting Migration Profile N completed
//   Successfully at ..." or the
//   three lines "Exporting Migration Profile Ended with Errors", "Error Number      : N",
//   "Error Description : TEXT". An import reads up to the ExportToNewProfile line.
//
// Flat files: one line per row, the values joined by the character of code 1, no separator
// before the first or after the last. NULL is an empty value, whole numbers are decimal, text is
// as stored. No value holds CR, LF, the character of code 1 or a character above 255: the
// writer refuses such a row rather than shift the columns. A VRC part (vers, rele, cust and their
// parent and development twins) holds no "_" and no "'", since the import joins keys with "_".
//   Zqmap100.dat  18 values, FlatProfileColumns; value 13 is the owner deciphered, 17 the
//                 target-server password as stored. The exported profile first, then (profile
//                 set) its parent and so on. A flattened profile has empty parent VRC and depth 1.
//   Zqmap101.dat  mprf, levl, vers, rele, cust, pprf.
//   Zqmap105.dat  mprf, vers, rele, cust, dver, drel, dcus.
//   Zqlgy115.dat  code, dsca, ival, oval; once per export, no application in its name.
//   <table><appl>.dat  every column of a dictionary table (zqddi100, zqddi101, zqddi140,
//                 zqddi150, zqddi160, zqddi200, zqddi220, zqddi230, zqlgy140, zqlgy141, zqlgy150)
//                 in the repository layout's order, one file per table and application.
//
// Tagged record files: a record is its header word alone on a line, then one line or one block
// per layout line, in the layout's order, with nothing between records. A reader takes the lines
// by position; a tag line's value is everything behind its tag. Line kinds:
//   Tag        the tag and the value directly behind it (a NULL or empty value: the tag alone);
//              the value holds no CR or LF, except the layout's run-on value (below).
//   Block      the start line, the value's own lines (one empty line for NULL or empty), the end
//              line; no line of the value equals the end line.
//   Bare       the value alone, no tag ("0" for a NULL isms).
//   Date       the tag and the date as "M/d/yyyy h:mm:ss AM" (no time at midnight).
//   Constant   the line as given.
// In a flattened profile (-S) the mapping and revision records carry the exported profile's
// number and VRC in their first four lines, whatever profile the row came from; library records
// and every record of a profile set carry the row's own.
// The Variables text of a header (MO) and of its revision (SCM125) is written as it stands, line
// breaks and all: a reader takes every line up to the next one that begins with the tag of the
// layout line after it (":STBL:", ":CSTA:") as part of the value, so no further line of the value
// may begin with that tag.
// Zqmap150.dat holds the global functions as three blocks each, without a header word.

#include <QChar>
#include <QString>

#include <span>

namespace qorx::impexp::format {

inline constexpr QChar FieldSeparator{0x01};
inline constexpr QLatin1String LineEnd{"\r\n"};
// What every progress line of ExportMR.log begins with.
inline constexpr QLatin1String Tab3{"\t\t\t"};

// ExportMR.log
inline constexpr QLatin1String LogName{"ExportMR.log"};
inline constexpr QLatin1String Success{"SUCCESS"};
inline constexpr QLatin1String Errors{"ERRORS"};
inline constexpr QLatin1String TestFiles{"--TESTFILES--"};
inline constexpr QLatin1String EndTestFiles{"--END TESTFILES--"};
inline constexpr QLatin1String Appls{"--APPLS--"};
inline constexpr QLatin1String EndAppls{"--ENDAPPLS--"};
inline constexpr QLatin1String ExportRevisions{"ExportRevisions="};
inline constexpr QLatin1String ExportToNewProfile{"ExportToNewProfile="};
// The record count of a data file, a progress line before the success line: three tabs,
// RecordsIn, the file name, RecordsOf, the count ("\t\t\tRecords in Zqmap140.dat : 12").
inline constexpr QLatin1String RecordsIn{"Records in "};
inline constexpr QLatin1String RecordsOf{" : "};

inline constexpr QLatin1String RulesFolder{"ExportedRules"};
inline constexpr QLatin1String SingleSuffix{"-S"};
inline constexpr QLatin1String MultiSuffix{"-M"};

// Files; the M-script files differ in the case of their first letter between the two kinds of
// export (an import looks names up without regard to case).
inline constexpr QLatin1String Zqmap100File{"Zqmap100.dat"};
inline constexpr QLatin1String Zqmap101File{"Zqmap101.dat"};
inline constexpr QLatin1String Zqmap105File{"Zqmap105.dat"};
inline constexpr QLatin1String Zqmap110File{"Zqmap110.dat"};
inline constexpr QLatin1String Zqmap120File{"Zqmap120.dat"};
inline constexpr QLatin1String Zqmap125File{"Zqmap125.dat"};
inline constexpr QLatin1String Zqmap130File{"Zqmap130.dat"};
inline constexpr QLatin1String Zqmap135File{"Zqmap135.dat"};
inline constexpr QLatin1String Zqmap140File{"Zqmap140.dat"};
inline constexpr QLatin1String Zqmap145File{"Zqmap145.dat"};
inline constexpr QLatin1String Zqmap150File{"Zqmap150.dat"};
inline constexpr QLatin1String Zqmap160File{"Zqmap160.dat"};
inline constexpr QLatin1String Zqmap165File{"Zqmap165.dat"};
inline constexpr QLatin1String SingleZqmap170File{"Zqmap170.dat"};
inline constexpr QLatin1String MultiZqmap170File{"zqmap170.dat"};
inline constexpr QLatin1String SingleZqmap175File{"Zqmap175.dat"};
inline constexpr QLatin1String MultiZqmap175File{"zqmap175.dat"};
inline constexpr QLatin1String Zqlgy115File{"Zqlgy115.dat"};
inline constexpr QLatin1String Zqlib100File{"Zqlib100.dat"};
inline constexpr QLatin1String Zqlib105File{"Zqlib105.dat"};

// "zqddi150" + "ERP62" + ".dat".
inline QString dictionaryFileName(const QString& table, const QString& application)
{
    return table + application + QStringLiteral(".dat");
}

// Flat files: the columns of each line, in order.
inline constexpr const char* FlatProfileColumns[] = {"mprf", "sapp", "tapp", "vers", "rele", "cust",
                                                     "verf", "relf", "cusf", "dsca", "scme", "deph",
                                                     "ownr", "dxrn", "rhos", "busr", "pswd", "apln"};
inline constexpr const char* FlatHierarchyColumns[] = {"mprf", "levl", "vers", "rele", "cust", "pprf"};
inline constexpr const char* FlatDevelopmentColumns[] = {"mprf", "vers", "rele", "cust",
                                                         "dver", "drel", "dcus"};
inline constexpr const char* FlatCodeColumns[] = {"code", "dsca", "ival", "oval"};

// Tables whose files are the dictionary files of an application, in the order a single-profile
// export writes them.
inline constexpr const char* DictionaryTables[] = {"zqddi100", "zqddi101", "zqddi140", "zqddi150",
                                                   "zqddi160", "zqddi200", "zqddi220", "zqddi230",
                                                   "zqlgy140", "zqlgy141", "zqlgy150"};

enum class LineKind { Tag, Block, Bare, Date, Constant };

struct Line
{
    LineKind kind;
    // Tag, Date: the tag; Block: the start line; Constant: the whole line.
    const char* tag;
    // Block: the end line.
    const char* end;
    // The column whose value the line carries; for a Constant, the column an import reads the
    // text behind its tag into (none when it carries nothing).
    const char* column;
};

constexpr Line tag(const char* t, const char* column)
{
    return {LineKind::Tag, t, nullptr, column};
}
constexpr Line block(const char* start, const char* end, const char* column)
{
    return {LineKind::Block, start, end, column};
}

struct RecordLayout
{
    const char* table;
    // Empty for the global functions, whose records are their blocks alone.
    const char* headerWord;
    std::span<const Line> lines;
    // The Tag line whose value may run on over further lines, and the tag that ends it.
    const char* runOnColumn = nullptr;
    const char* runOnStop = nullptr;
};

// The common head of the mapping, revision and library records.
#define QORX_RECORD_HEAD                                                                                     \
    tag(":MPRF:", "mprf"), tag(":VERS:", "vers"), tag(":RELE:", "rele"), tag(":CUST:", "cust")

inline constexpr Line PrtxBlock = block(":PRTX:START", ":PRTX:END", "prtx");
inline constexpr Line ComtBlock = block(":COMT:START", ":COMT:END", "comt");
inline constexpr Line QuryBlock = block(":QURY:START", ":QURY:END", "qury");
inline constexpr Line MrulBlock = block(":MRUL:START", ":MRUL:END", "mrul");
inline constexpr Line FuncBlock = block(":FUNC:START", ":FUNC:END", "func");
inline constexpr Line RinfBlock = block(":RINF:START", ":RINF:END", "rinf");
inline constexpr Line FdefBlock = block(":FDEF:START", ":FDEF:END", "fdef");
inline constexpr Line TextBlock = block(":TEXT:", ":TEXT:END", "txtn");
inline constexpr Line IsmsLine{LineKind::Bare, nullptr, nullptr, "isms"};

inline constexpr Line MoLines[] = {QORX_RECORD_HEAD,
                                   tag(":TCPAC:", "tcpac"),
                                   tag(":TCMOD:", "tcmod"),
                                   tag(":TFLNO:", "tflno"),
                                   PrtxBlock,
                                   tag(":STAT:", "stat"),
                                   tag(":VARI:", "vari"),
                                   tag(":STBL:", "stbl"),
                                   ComtBlock,
                                   TextBlock,
                                   IsmsLine};
inline constexpr Line QryLines[] = {QORX_RECORD_HEAD,
                                    tag(":TCPAC:", "tcpac"),
                                    tag(":TCMOD:", "tcmod"),
                                    tag(":TFLNO:", "tflno"),
                                    tag(":SCPAC:", "scpac"),
                                    tag(":SCMOD:", "scmod"),
                                    tag(":SFLNO:", "sflno"),
                                    tag(":ICOD:", "icod"),
                                    QuryBlock,
                                    TextBlock};
inline constexpr Line DmpLines[] = {QORX_RECORD_HEAD,
                                    tag(":TCPAC:", "tcpac"),
                                    tag(":TCMOD:", "tcmod"),
                                    tag(":TFLNO:", "tflno"),
                                    tag(":DNUM:", "dnum"),
                                    tag(":FDNM:", "fdnm"),
                                    MrulBlock,
                                    tag(":TYPE:", "type"),
                                    tag(":STAT:", "stat"),
                                    TextBlock};
inline constexpr Line Func160Lines[] = {
    QORX_RECORD_HEAD, tag(":TCPAC:", "tcpac"), tag(":TCMOD:", "tcmod"), tag(":TFLNO:", "tflno"), FuncBlock,
    TextBlock};
inline constexpr Line Mscripts170Lines[] = {
    QORX_RECORD_HEAD,      tag(":BPAC:", "bpac"), tag(":BMOD:", "bmod"),  tag(":BFLNO:", "bflno"),
    tag(":CPAC:", "cpac"), tag(":CMOD:", "cmod"), tag(":CFLNO:", "cflno")};
inline constexpr Line Scm110Lines[] = {QORX_RECORD_HEAD,        tag(":TCPAC:", "tcpac"),
                                       tag(":TCMOD:", "tcmod"), tag(":TFLNO:", "tflno"),
                                       tag(":REVI:", "revi"),   RinfBlock,
                                       tag(":ISID:", "isid"),   {LineKind::Date, ":SDAT:", nullptr, "sdat"},
                                       tag(":PEXP:", "pexp"),   tag(":LOGN:", "logn")};
inline constexpr Line Scm125Lines[] = {QORX_RECORD_HEAD,
                                       tag(":TCPAC:", "tcpac"),
                                       tag(":TCMOD:", "tcmod"),
                                       tag(":TFLNO:", "tflno"),
                                       tag(":REVI:", "revi"),
                                       PrtxBlock,
                                       tag(":LOGN:", "logn"),
                                       tag(":VARI:", "vari"),
                                       tag(":CSTA:", "csta"),
                                       tag(":STBL:", "stbl"),
                                       TextBlock,
                                       IsmsLine,
                                       ComtBlock};
inline constexpr Line Scm135Lines[] = {QORX_RECORD_HEAD,
                                       tag(":TCPAC:", "tcpac"),
                                       tag(":TCMOD:", "tcmod"),
                                       tag(":TFLNO:", "tflno"),
                                       tag(":SCPAC:", "scpac"),
                                       tag(":SCMOD:", "scmod"),
                                       tag(":SFLNO:", "sflno"),
                                       tag(":ICOD:", "icod"),
                                       tag(":REVI:", "revi"),
                                       QuryBlock,
                                       tag(":LOGN:", "logn"),
                                       tag(":CSTA:", "csta"),
                                       TextBlock};
inline constexpr Line Scm145Lines[] = {QORX_RECORD_HEAD,
                                       tag(":TCPAC:", "tcpac"),
                                       tag(":TCMOD:", "tcmod"),
                                       tag(":TFLNO:", "tflno"),
                                       tag(":DNUM:", "dnum"),
                                       tag(":FDNM:", "fdnm"),
                                       tag(":REVI:", "revi"),
                                       MrulBlock,
                                       tag(":TYPE:", "type"),
                                       tag(":LOGN:", "logn"),
                                       tag(":STAT:", "stat"),
                                       tag(":CSTA:", "csta"),
                                       TextBlock};
inline constexpr Line Scm165Lines[] = {
    QORX_RECORD_HEAD,        tag(":TCPAC:", "tcpac"), tag(":TCMOD:", "tcmod"),
    tag(":TFLNO:", "tflno"), tag(":REVI:", "revi"),   FuncBlock,
    tag(":LOGN:", "logn"),   tag(":CSTA:", "csta"),   TextBlock};
inline constexpr Line Mscripts175Lines[] = {
    QORX_RECORD_HEAD,        tag(":BPAC:", "bpac"),   tag(":BMOD:", "bmod"),
    tag(":BFLNO:", "bflno"), tag(":REVI:", "revi"),   tag(":CPAC:", "cpac"),
    tag(":CMOD:", "cmod"),   tag(":CFLNO:", "cflno"), tag(":LOGN:", "logn")};
inline constexpr Line Lib100Lines[] = {QORX_RECORD_HEAD,      tag(":FNAM:", "fnam"), tag(":DSCA:", "dsca"),
                                       tag(":LURN:", "lurn"), tag(":LDAT:", "ldat"), FdefBlock,
                                       tag(":CURN:", "curn"), tag(":STAT:", "stat"), ComtBlock};
inline constexpr Line Lib105Lines[] = {QORX_RECORD_HEAD,
                                       tag(":FNAM:", "fnam"),
                                       tag(":REVI:", "revi"),
                                       RinfBlock,
                                       tag(":ISID:", "isid"),
                                       tag(":CDAT:", "cdat"),
                                       {LineKind::Constant, ":PEXP:0", nullptr, "pexp"},
                                       tag(":USRN:", "usrn"),
                                       FdefBlock,
                                       ComtBlock};
inline constexpr Line GlobalFunctionLines[] = {block(":FUNC:START", ":FUNC:END", "func"),
                                               block(":DEFN:START", ":DEFN:END", "defn"),
                                               block(":HELP:START", ":HELP:END", "help")};

#undef QORX_RECORD_HEAD

// Where a record begins: its header word on a line followed by a line that begins with its first
// tag, or, in a file without header words, its first block's start line. No value line of a
// record is such a start, so that a reader tells a block or run-on value without its end from the
// next record (the export refuses a value that would hold one).
inline QString recordStartLine(const RecordLayout& layout)
{
    return QString::fromLatin1(*layout.headerWord ? layout.headerWord : layout.lines.front().tag);
}
inline QString recordSecondLinePrefix(const RecordLayout& layout)
{
    return *layout.headerWord ? QString::fromLatin1(layout.lines.front().tag) : QString();
}

inline constexpr RecordLayout Mo{"zqmap120", "MO", MoLines, "vari", ":STBL:"};
inline constexpr RecordLayout Qry{"zqmap130", "QRY", QryLines};
inline constexpr RecordLayout Dmp{"zqmap140", "DMP", DmpLines};
inline constexpr RecordLayout Func160{"zqmap160", "FUNC160", Func160Lines};
inline constexpr RecordLayout Mscripts170{"zqmap170", "MSCRIPTS", Mscripts170Lines};
inline constexpr RecordLayout Scm110{"zqmap110", "SCM110", Scm110Lines};
inline constexpr RecordLayout Scm125{"zqmap125", "SCM125", Scm125Lines, "vari", ":CSTA:"};
inline constexpr RecordLayout Scm135{"zqmap135", "SCM135", Scm135Lines};
inline constexpr RecordLayout Scm145{"zqmap145", "SCM145", Scm145Lines};
inline constexpr RecordLayout Scm165{"zqmap165", "SCM165", Scm165Lines};
inline constexpr RecordLayout Mscripts175{"zqmap175", "MSCRIPTS", Mscripts175Lines};
inline constexpr RecordLayout Lib100{"zqlib100", "FUNC", Lib100Lines};
inline constexpr RecordLayout Lib105{"zqlib105", "FUNC", Lib105Lines};
inline constexpr RecordLayout GlobalFunction{"zqmap150", "", GlobalFunctionLines};

} // namespace qorx::impexp::format
