/*
 * Writes the text of a VBScript that copies rows from a source recordset into a target table or
 * data file, as described by a LegacyScriptSpec. buildLegacyScript drives a Generator:
 * precondition writes the main body, and on the way openRecordset gathers the declarations, the
 * code that opens and closes connections, and the names used. Only then can the remaining parts be
 * written and put around that body, because the error handler lists those names. The split
 * functions supply script pieces for reading a table's key range and filtering by it.
 */
#include "LegacyScripts.h"

namespace qorx::script::test {

namespace {

// These texts are built when the program starts, so the functions here should not be called from
// another file's static initialiser, which may run earlier.
const QString CRLF = QStringLiteral("\r\n");
const QString TAB = QStringLiteral("\t");
// The quote character of the generated script. Q + text + Q writes a script literal, and Q + Q an
// empty one.
const QString Q = QStringLiteral("\"");

// A count of zero or less gives an empty text, so callers may pass level - 1 without a test.
QString tabs(int n)
{
    return QString(n > 0 ? n : 0, QLatin1Char('\t'));
}

// The line break comes first, not last. A piece built this way ends in the middle of its line, so
// following text without a break of its own continues that line.
QString line(int level, const QString& text)
{
    return CRLF + tabs(level) + text;
}

// What the generator keeps while it writes one script.
struct Generator
{
    explicit Generator(const LegacyScriptSpec& s) : spec(s) {}
    // A reference, not a copy: the spec must outlive the Generator.
    const LegacyScriptSpec& spec;
    // Current depth in tabs, shared by the methods. precondition sets it to 1, openRecordset
    // raises it to 4, and migrate steps it back to 1, on which handleErrors and checkAndCommit
    // then rely.
    int level = 0;
    // Filled by openRecordset and read by buildLegacyScript once precondition has returned.
    QString declarations, opening, closing;
    // Script variable names that handleErrors releases: a connection is listed once for each
    // suffix, a recordset each time one is opened.
    QStringList connections, recordsets;

    // Dots cannot stand in a script variable's name, so dbo.Orders becomes dbo_Orders.
    QString objectName() const { return QString(spec.table).replace(QLatin1Char('.'), QLatin1Char('_')); }

    // Writes the script's check after a step that may fail: handle the error, then leave the
    // procedure. The kind follows "Exit " and so must name the procedure the code stands in. The
    // text ends with indentation and no line break, ready for a statement to follow.
    QString errorBlock(int at, const QString& kind) const
    {
        QString s = CRLF + CRLF + tabs(at) + QStringLiteral("If Err Then ");
        // Only scripts for driver 0 write refused records to this file, so only they close it.
        if (spec.driver == 0)
            s += CRLF + tabs(at) + TAB + QStringLiteral("ObjBadFile.close");
        s += CRLF + tabs(at) + TAB + QStringLiteral("Call HandleErrors");
        s += CRLF + tabs(at) + TAB + QStringLiteral("Exit ") + kind + CRLF;
        s += tabs(at) + QStringLiteral("End If ") + CRLF + CRLF + tabs(at);
        return s;
    }

    // Turns a condition into the inside of a script literal, breaking out of it where a script
    // variable stands. "id > varint_x" becomes id >" & varint_x & " and the caller's closing quote
    // then ends an empty literal. Names must begin with varstr or varint to be seen as variables.
    static QString modifyWhere(const QString& where)
    {
        QString w = where.trimmed();
        if (w.isEmpty())
            return where;
        // Sets parentheses apart as tokens of their own. Otherwise "(varint_x)" would begin with
        // "(varin" and the variable would stay plain text inside the SQL.
        w.replace(QStringLiteral("("), QStringLiteral(" ( ")).replace(QStringLiteral(")"), QStringLiteral(" ) "));
        QString result;
        for (const QString& token : w.split(QLatin1Char(' '))) {
            // Six characters decide, in any letter case; the token itself is written out as it was
            // given.
            const QString head = token.left(6).toLower();
            // A text variable is put between SQL apostrophes, and the script doubles apostrophes
            // in its value when it runs: name = varstr_x gives name ='" &
            // replace(varstr_x,"'","''") & "'. A varint value is joined in without apostrophes.
            if (head == QLatin1String("varstr"))
                result += QStringLiteral("'") + Q + QStringLiteral(" & replace(") + token + QStringLiteral(",") + Q +
                          QStringLiteral("'") + Q + QStringLiteral(",") + Q + QStringLiteral("''") + Q + QStringLiteral(")") +
                          QStringLiteral(" & ") + Q + QStringLiteral("'");
            else if (head == QLatin1String("varint"))
                result += Q + QStringLiteral(" & ") + token + QStringLiteral(" & ") + Q;
            else
                result += QStringLiteral(" ") + token;
        }
        return result;
    }

    // The code that opens the source's recordset and enters its row loop; raises the level by 3.
    QString openRecordset(const QString& kind, QString& suffix, QString& nullCheck)
    {
        const LegacySource& src = spec.source;
        // The depth at entry is kept, because level changes further down while several pieces are
        // still placed relative to the start.
        const int l0 = level, l1 = l0 + 1;
        QString list, binding, values;
        for (int i = 0; i < src.columns.size(); ++i) {
            const QString c = src.columns[i].trimmed();
            QString a;
            list += c + QStringLiteral(" , ");
            // Breaks the script literal after columns 0, 2, 4 and so on, so the first column
            // stands alone and the others follow in pairs, each on a continued line.
            if (i % 2 == 0)
                list += Q + QStringLiteral(" & _ ") + CRLF + tabs(l1) + Q;
            // The script variable takes the alias if there is one: "t.a as b" gives b, and "t.a"
            // gives t_a after the dots are replaced. The word is found only in lower case with a
            // space on both sides.
            a = c.contains(QLatin1String(" as ")) ? c.mid(c.indexOf(QLatin1String(" as ")) + 4).trimmed() : c;
            a.replace(QLatin1Char('.'), QLatin1Char('_'));
            // Replaces Null by an empty text. It is collected here and written by migrate in front
            // of the field rules, which therefore see "" for a missing value.
            nullCheck += line(l1 + 2, QStringLiteral("If IsNull(") + a + QStringLiteral(")") + TAB + QStringLiteral("Then")) +
                         line(l1 + 3, a + QStringLiteral(" = ") + Q + Q) + line(l1 + 2, QStringLiteral("End if"));
            // The field objects are fetched once, by their zero-based position in the select list,
            // so their order must match list. An ADO field follows the current row, which is why
            // the loop only has to read its value again.
            binding += line(l1 + 3, QStringLiteral("Set fld") + a + QStringLiteral(" = ") + QStringLiteral(".Fields(") +
                                        QString::number(i) + QStringLiteral(")"));
            values += line(l1 + 3, a + QStringLiteral(" = ") + QStringLiteral("fld") + a + QStringLiteral(".value"));
        }
        // Cuts the comma after the last column and everything behind it, including the newly
        // opened literal when that column had an even index.
        list = list.left(list.lastIndexOf(QLatin1Char(',')));
        QString sql = Q + QStringLiteral(" Select ") + list + Q + QStringLiteral(" & _ ") + CRLF + tabs(l0) + TAB + Q +
                      QStringLiteral(" From ") + src.fromPart + Q;
        if (!src.where.isEmpty())
            sql += QStringLiteral(" & _ ") + CRLF + tabs(l0) + TAB + Q + QStringLiteral(" Where ") + modifyWhere(src.where) + Q;

        // Makes a name from the tables read: "[dbo].[Orders] a, Items" ends as dbo_Ordersa_Items.
        // Brackets and spaces vanish, while dots, commas and # become underscores.
        suffix = src.fromPart;
        suffix.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        suffix.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char(','), QLatin1Char('_')).replace(QLatin1Char('#'), QLatin1Char('_'));
        suffix.remove(QLatin1Char(' '));
        // A source with the same suffix shares the connection already opened, so it is declared,
        // opened and closed only once.
        if (!connections.contains(QStringLiteral("ObjCn_") + suffix)) {
            // Declared at script level, outside the procedures, so that HandleErrors can reach it
            // too. The different spelling of Objcn does no harm, as VBScript names ignore case.
            declarations += line(1, QStringLiteral("dim Objcn_") + suffix);
            opening += line(1, QStringLiteral("Set ObjCn_") + suffix + QStringLiteral(" = ") + QStringLiteral(" CreateObject(") + Q +
                                   QStringLiteral("ADODB.Connection") + Q + QStringLiteral(")"));
            closing += line(1, QStringLiteral("ObjCn_") + suffix + QStringLiteral(".Close")) +
                       line(1, QStringLiteral("Set ObjCn_") + suffix + QStringLiteral(" = Nothing"));
            connections << QStringLiteral("ObjCn_") + suffix;
            // A flat file is reached through the text driver with a connection string built from
            // several literals; any other source goes by its data source name, login and password
            // as three arguments.
            if (src.flatFile) {
                opening += line(1, QStringLiteral("ObjCn_") + suffix + QStringLiteral(".open ") + Q +
                                       QStringLiteral("Driver={Microsoft Text Driver (*.txt; *.csv)};") + Q);
                for (const QString& part : {QStringLiteral("Dbq=") + src.dataFolder + QStringLiteral(";"),
                                            QStringLiteral("DefaultDir=") + src.dataFolder + QStringLiteral(";"),
                                            QStringLiteral("Uid=Admin;Pwd=;"), QStringLiteral("Extensions=asc,csv,tab,txt;"),
                                            QStringLiteral("Persist Security Info=False")})
                    opening += QStringLiteral(" & _ ") + CRLF + tabs(l0) + TAB + Q + part + Q;
            } else {
                opening += line(1, QStringLiteral("ObjCn_") + suffix + QStringLiteral(".Open ") + Q + src.dsn + Q +
                                       QStringLiteral(" , ") + Q + src.login + Q + QStringLiteral(" , ") + Q + src.password + Q);
            }
        }
        // Stands after the opening code and the statements of beforeMigrate in the finished
        // script, so an error still set by them is handled before the query is sent.
        QString code = errorBlock(l0, kind);
        code += line(l0, QStringLiteral("SQLQuery = ") + sql) + CRLF;
        // Noted outside the connection test above, since each call opens a recordset of its own
        // even on a shared connection.
        recordsets << QStringLiteral("VarRs_") + suffix;
        code += line(l0, QStringLiteral("Set VarRs_") + suffix + QStringLiteral(" = ") + QStringLiteral("ObjCn_") + suffix +
                             QStringLiteral(".Execute( SQLQuery )")) + CRLF;
        code += errorBlock(l0, kind);
        code += line(l0, QStringLiteral("With VarRs_") + suffix);
        level = l1;
        // With no rows the script skips both the field binding and the loop. The closing .Close is
        // written behind the matching End If and so runs either way.
        code += CRLF + line(l1, QStringLiteral("If Not .BOF and Not .EOF then "));
        level = l0 + 2;
        code += line(level, binding);
        int loopLine = level;
        // Steps over the first rows before the loop begins; with a skip of 2 the script calls
        // .MoveNext twice and the third row is the first one copied.
        if (src.skip != 0) {
            const int l3 = l0 + 3;
            code += line(l3, QStringLiteral("For IntRecCount = 1 to ") + QString::number(src.skip)) +
                    line(l3, TAB + QStringLiteral(".MoveNext")) + line(l3, QStringLiteral("Next"));
            loopLine = l3;
        }
        code += line(loopLine, QStringLiteral("Do while Not .EOF "));
        // The same depth with or without skipped rows. migrate counts on these three levels when
        // it closes the loop, the If and the With.
        level = l0 + 3;
        code += line(level, values) + errorBlock(level, kind);
        return code;
    }

    // The script counts rows and looks for a cancel request only when the count passes 100, that
    // is on the 101st row. The counter goes back to 0 when CheckForCancel returns False, so the
    // file system is not asked for every row.
    QString cancelCheck(int at) const
    {
        return line(at, QStringLiteral("nCancelCheck=nCancelCheck + 1")) + line(at, QStringLiteral("If nCancelCheck > 100 Then")) +
               line(at, TAB + QStringLiteral("if CheckForCancel()= false then")) +
               line(at, TAB + TAB + QStringLiteral("nCancelCheck = 0")) + line(at, TAB + QStringLiteral("End If")) +
               line(at, QStringLiteral("End if"));
    }

    // Writes what happens to one row: join the fields into Str_Record_Value, hand the record over,
    // then count towards the cancel check. Driver 0 passes it to a record object, the others write
    // a line to a data file.
    QString dump() const
    {
        const QString I = tabs(level);
        const QString S = spec.separator;
        const QString t = objectName();
        QString r;
        // Each rule ends with the separator and begins the next assignment, so after the last rule
        // an unfinished "Str_Record_Value = Str_Record_Value & " remains. Both branches below
        // depend on it: one cuts it off, the other completes it.
        for (const QString& rule : spec.fieldRules)
            r += rule + QStringLiteral(" & ") + Q + S + Q + CRLF + I + TAB + TAB +
                 QStringLiteral(" Str_Record_Value = Str_Record_Value & ");
        QString out;
        if (spec.driver == 0) {
            if (!r.trimmed().isEmpty())
                r = r.left(r.lastIndexOf(QLatin1String("Str_Record_Value =")));
            out += CRLF;
            out += CRLF + CRLF + I + QStringLiteral("Str_Record_Value = ") + r;
            // The separator goes over as its character code. Asc reads the first character only,
            // so the separator should be a single character here.
            out += CRLF + CRLF + I + QStringLiteral("IntRetValue = Obj") + t + QStringLiteral("Tarvo.AddRecord(Str_Record_Value, Asc(") +
                   Q + S + Q + QStringLiteral("))");
            // Any result but 0 counts as a refusal: the code is logged and the whole record is
            // kept in the bad file. The script then goes on with the next row.
            out += CRLF + CRLF + I + QStringLiteral("If IntRetValue <> 0 then ");
            out += CRLF + I + TAB + QStringLiteral("ObjLog.WriteLine (") + Q + QStringLiteral("ERROR: ") + Q +
                   QStringLiteral(" & IntRetValue & ") + Q + QStringLiteral(" - ") + Q + QStringLiteral(" & ") + Q +
                   QStringLiteral(" Tarvo KVD Error.") + Q + QStringLiteral(")");
            out += CRLF + I + TAB + QStringLiteral("ObjBadFile.WriteLine (Str_Record_Value)") + CRLF + I + QStringLiteral("End If ");
            // Counts refused records as well, because it stands behind the End If.
            out += CRLF + CRLF + I + t + QStringLiteral("IntRecordCount =  ") + t + QStringLiteral("IntRecordCount + 1 ");
            // Commits once the counter exceeds the rate: with a rate of 1000 that happens at
            // record 1001, and CheckAndCommit then sets the counter back to 0.
            out += CRLF + CRLF + I + QStringLiteral("Call CheckAndCommit(") + QString::number(spec.commitRate) + QStringLiteral(")") + CRLF;
            out += CRLF + CRLF + I + QStringLiteral("If ERR then ");
            out += CRLF + CRLF + I + QStringLiteral("Objerr.ErrorMessage = Err.Description");
            out += CRLF + I + TAB + QStringLiteral("ObjLog.WriteLine (") + Q + QStringLiteral("ERROR: ") + Q +
                   QStringLiteral(" & IntRetValue & ") + Q + QStringLiteral(" - ") + Q + QStringLiteral(" & ") +
                   QStringLiteral("err.Description") + QStringLiteral(")") + CRLF + I + QStringLiteral("End If ");
        } else {
            // Completes the open assignment with two zeros. With one field a and the separator |
            // the line written is a|0|0| for most drivers.
            out += CRLF + CRLF + I + QStringLiteral(" Str_Record_Value = ") + r + QStringLiteral("0") + QStringLiteral(" & ") + Q + S + Q +
                   QStringLiteral(" & ") + QStringLiteral("0");
            // Driver 8 gets no separator at the end, so the same record is a|0|0 there.
            if (spec.driver != 8)
                out += QStringLiteral(" & ") + Q + S + Q;
            out += CRLF + CRLF + I + QStringLiteral("Obj") + t + QStringLiteral("DatFile.WriteLine(Str_Record_Value)");
        }
        return out + cancelCheck(level);
    }

    // "migrate" of the source: its loop with the dump of record 1 in it.
    QString migrate(const QString& kind)
    {
        QString suffix, nullCheck;
        // Must come first: it fills suffix and nullCheck and leaves level at the depth of the loop
        // body.
        QString out = openRecordset(kind, suffix, nullCheck);
        const QString I = tabs(level);
        // dump takes its indentation from level, so the depth is raised just for that call.
        ++level;
        const QString dumpCode = dump();
        --level;
        out += CRLF + (CRLF + I + nullCheck + CRLF + I + dumpCode + CRLF + I);
        // Has to follow the dump, which works on the current row; without it the script's loop
        // would never reach .EOF.
        out += line(level, QStringLiteral(".MoveNext "));
        --level;
        out += line(level, QStringLiteral("Loop "));
        // The rows since the last commit are still open when the loop ends. A limit of 0 commits
        // whenever at least one record was counted.
        if (spec.driver == 0) {
            const QString J = tabs(level);
            out += CRLF + CRLF + J + QStringLiteral("Call CheckAndCommit(0)") + CRLF;
            out += CRLF + CRLF + J + QStringLiteral("If ERR then ");
            out += CRLF + CRLF + J + QStringLiteral("Objerr.ErrorMessage = Err.Description");
            out += CRLF + J + TAB + QStringLiteral("ObjLog.WriteLine (") + Q + QStringLiteral("ERROR: ") + Q +
                   QStringLiteral(" & IntRetValue & ") + Q + QStringLiteral(" - ") + Q + QStringLiteral(" & ") +
                   QStringLiteral("err.Description") + QStringLiteral(")");
            out += CRLF + J + QStringLiteral("End If ");
        }
        --level;
        out += line(level, QStringLiteral("End If")) + line(level, QStringLiteral(".Close"));
        // Back to the depth openRecordset was called with, so the code that follows lines up with
        // the With.
        --level;
        out += line(level, QStringLiteral("End With ")) + line(level, QStringLiteral("Set VarRs_") + suffix + QStringLiteral(" =  Nothing "));
        return out;
    }

    // Writes the body of the dump procedure between its start and end log lines. It also fills the
    // lists and texts the other parts need, so it has to run before them.
    QString precondition()
    {
        level = 1;
        const QString I = TAB;
        QString code = CRLF + I + QStringLiteral("ObjLog.WriteLine(") + Q + QStringLiteral("Start Execution ") + Q +
                       QStringLiteral(" & VbTab & Now()) ") + CRLF + I;
        // Splits at CRLF only and drops empty lines, so the blank lines in a block from
        // splitRangeBlock vanish.
        for (const QString& l : spec.beforeMigrate.split(CRLF, Qt::SkipEmptyParts))
            code += l + QStringLiteral(" ") + CRLF + I;
        // The kind is Sub because this code stands in the _dump procedure.
        code += migrate(QStringLiteral(" Sub ")) + QStringLiteral(" ");
        if (spec.driver == 0) {
            code += CRLF + CRLF + I + QStringLiteral("If Err then ");
            code += CRLF + CRLF + I + QStringLiteral("Objerr.ErrorMessage = Err.Description");
            code += CRLF + I + TAB + QStringLiteral("ObjLog.WriteLine (") + Q + QStringLiteral("ERROR: ") + Q +
                    QStringLiteral(" & IntRetValue & ") + Q + QStringLiteral(" - ") + Q + QStringLiteral(" & ") +
                    QStringLiteral("err.Description") + QStringLiteral(")") + CRLF;
            code += I + QStringLiteral("End If ");
        }
        code += CRLF + I + QStringLiteral("ObjLog.WriteLine(") + Q + QStringLiteral("END Execution ") + Q +
                QStringLiteral(" & VbTab & Now()) ") + CRLF + I;
        return code;
    }

    // Correct only after precondition, since it writes one release for each name in connections
    // and recordsets.
    QString handleErrors() const
    {
        const QString J = tabs(level - 1);
        QString s = CRLF + J + QStringLiteral("Sub HandleErrors()") + CRLF;
        // The message is stored and logged before Err.Clear, which empties the description.
        s += J + TAB + QStringLiteral("Objerr.ErrorMessage = Err.Description") + CRLF;
        s += J + TAB + QStringLiteral("ObjLog.WriteLine (") + Q + QStringLiteral("ERROR: ") + Q +
             QStringLiteral(" & CStr(Err.Number) & ") + Q + QStringLiteral(" - ") + Q + QStringLiteral(" & Err.Description)") + CRLF;
        s += J + TAB + QStringLiteral("Err.Clear   ' Clear the error.");
        for (const QString& c : connections)
            s += CRLF + J + TAB + QStringLiteral(" ") + c + QStringLiteral(".Close ") + CRLF + J + TAB + QStringLiteral(" Set ") + c +
                 QStringLiteral(" = Nothing ");
        for (const QString& r : recordsets)
            s += CRLF + J + TAB + QStringLiteral(" Set ") + r + QStringLiteral(" = Nothing ");
        return s + CRLF + J + QStringLiteral("End Sub") + CRLF;
    }

    // Writes one test per target table and returns the matching counter declarations through
    // counters, so both use the same names. For "a.b,c" these are a_bIntRecordCount and
    // cIntRecordCount.
    QString checkAndCommit(QString& counters) const
    {
        const QString T = tabs(level);
        QString s = QStringLiteral("Sub CheckAndCommit(intNrRec)");
        counters.clear();
        for (const QString& entry : spec.table.split(QLatin1Char(','))) {
            const QString u = QString(entry).replace(QLatin1Char('.'), QLatin1Char('_'));
            counters += CRLF + TAB + QStringLiteral("dim ") + u + QStringLiteral("IntRecordCount");
            // Strictly greater, so that CheckAndCommit(0) does nothing for a table without new
            // records.
            s += CRLF + T + QStringLiteral("If ") + u + QStringLiteral("IntRecordCount > intNrRec Then");
            s += CRLF + T + TAB + QStringLiteral("IntRetValue = Obj") + u + QStringLiteral("Tarvo.ExecDbCmd(1)");
            // The next batch counts from zero; without this every later call would commit again.
            s += CRLF + tabs(level + 1) + u + QStringLiteral("IntRecordCount = 0 ") + CRLF + T + QStringLiteral("End If");
        }
        return s + CRLF + tabs(level - 1) + QStringLiteral("End Sub");
    }
};

} // namespace

QString buildLegacyScript(const LegacyScriptSpec& spec)
{
    Generator g(spec);
    const QString root = QString(spec.table).toLower().replace(QLatin1Char('.'), QLatin1Char('_'));
    // Runs before any text is put together, because g.declarations, g.opening and g.closing are
    // empty until then.
    const QString p = g.precondition();

    QString text = g.declarations + CRLF;
    text += QStringLiteral("Dim fso") + CRLF + QStringLiteral("Dim strCancelFileName") + CRLF + QStringLiteral("Dim nCancelCheck") + CRLF;
    // The outer procedure resumes after errors, so one that leaves the dump procedure ends up here
    // and is passed to HandleErrors.
    text += QStringLiteral("Sub ") + root + QStringLiteral("()") + CRLF + TAB + QStringLiteral("On Error Resume Next") + CRLF + TAB +
            QStringLiteral("call ") + root + QStringLiteral("_dump") + CRLF + TAB + QStringLiteral("if err then") + CRLF + TAB + TAB +
            QStringLiteral("call HandleErrors") + CRLF + TAB + QStringLiteral("End If") + CRLF + QStringLiteral("end sub") + CRLF + CRLF;
    text += QStringLiteral("Sub ") + root + QStringLiteral("_dump()") + CRLF + QStringLiteral("set fso = CreateObject(") + Q +
            QStringLiteral("Scripting.FileSystemObject") + Q + QStringLiteral(")") + CRLF + QStringLiteral("nCancelCheck = 0");
    // The connections are opened before the body that queries them and closed after it; the last
    // commit follows the closing.
    text += CRLF + g.opening + CRLF + p + CRLF + g.closing + CRLF + QStringLiteral("Call CheckAndCommit(0)") + CRLF + CRLF +
            QStringLiteral("End Sub") + CRLF;
    if (!spec.functions.trimmed().isEmpty())
        text += CRLF + QStringLiteral("'********************************  Function Part *****************************") + CRLF +
                spec.functions;
    text += CRLF + g.handleErrors();
    QString counters;
    // Fills counters as it writes the procedure, so the declarations can be put in front only in a
    // separate statement afterwards. They belong at script level because the dump and
    // CheckAndCommit share them.
    text += CRLF + g.checkAndCommit(counters);
    text = counters + CRLF + text;
    // Ends the run by raising error 665 when the cancel file exists; otherwise it returns False,
    // which lets cancelCheck start counting again.
    text += CRLF + CRLF + QStringLiteral("function CheckForCancel()") + CRLF + TAB + QStringLiteral("CheckForCancel = False") + CRLF + TAB +
            QStringLiteral("if fso.fileexists(strCancelFileName) then") + CRLF + TAB + TAB + QStringLiteral("Err.Raise 665,,") + Q +
            QStringLiteral("Execution of Batch Cancelled") + Q + CRLF + TAB + TAB + QStringLiteral("Exit Function") + CRLF + TAB +
            QStringLiteral("End If") + CRLF + QStringLiteral("End function");
    text += CRLF + CRLF + QStringLiteral("Function LogError(StrErrMessage)") + CRLF + TAB + QStringLiteral("ObjLog.writeline(StrErrMessage)") +
            CRLF + QStringLiteral("End Function");
    // Goes on last so that the target tables are the script's first line, written as a comment.
    text = QStringLiteral("'TargetTables:") + spec.table + CRLF + text;
    text += CRLF + QStringLiteral("'*****************************************************************************");
    return text;
}

// Script lines that fetch the key range of table t and keep the first comma-separated part of each
// end. For Orders and Id they set varstr_from_Orders_Id and varstr_to_Orders_Id, the names
// splitWherePart uses. A missing end raises an error and leaves the procedure.
QString splitRangeBlock(const QString& t, const QString& f)
{
    // Both names become parts of script variables, so they must be plain identifiers without dots
    // or spaces.
    const QStringList lines = {
        QStringLiteral("GetFromToRange \"%1\", FromRng, ToRng").arg(t),
        QStringLiteral("If FromRng <> \"\" then "),
        TAB + QStringLiteral("arrfld = split(FromRng,\",\")"),
        QString(),
        TAB + QStringLiteral("varstr_from_%1_%2 = arrfld(0)").arg(t, f),
        QStringLiteral("Else "),
        TAB + QStringLiteral(" RaiseError \"From Range Not found for table %1\"").arg(t),
        TAB + QStringLiteral("call HandleErrors"),
        TAB + QStringLiteral("Exit Sub"),
        QStringLiteral("End if"),
        QStringLiteral("If ToRng <> \"\" then "),
        QStringLiteral("arrfld = split(ToRng,\",\")"),
        QString(),
        TAB + QStringLiteral("varstr_to_%1_%2 = arrfld(0)").arg(t, f),
        QStringLiteral("Else "),
        TAB + QStringLiteral(" RaiseError \"To Range Not found for table %1\"").arg(t),
        TAB + QStringLiteral("Call HandleErrors "),
        TAB + QStringLiteral("Exit Sub"),
        QStringLiteral("End if"),
    };
    return lines.join(CRLF);
}

// The lower end is left out and the upper one included, so ranges that meet do not share a row:
// 100 to 200 takes 200 but not 100. The varstr prefix makes modifyWhere replace the names with
// their values.
QString splitWherePart(const QString& t, const QString& f)
{
    return QStringLiteral("((%1.%2 > varstr_from_%1_%2) and (%1.%2 <= varstr_to_%1_%2))").arg(t, f);
}

// The script procedures that splitRangeBlock calls. An entry "1|100" splits into two parts and
// gives "1" and "100"; an entry without a bar gives two empty texts, which the calling block
// treats as a missing range. The results travel back through the parameters, which VBScript passes
// by reference.
QString splitFunctions()
{
    const QStringList lines = {
        QStringLiteral("sub GetFromToRange(StrSrcTable,StrFrom,StrTo)"),
        TAB + QStringLiteral("dim strtmp"),
        TAB + QStringLiteral("dim arrFromTo"),
        TAB + QStringLiteral("strtmp = objsplitdict.item(StrSrcTable)"),
        TAB + QStringLiteral("arrFromTo = split(strtmp,\"|\")"),
        TAB + QStringLiteral("if ubound(arrFromTo) > 0 then"),
        TAB + TAB + QStringLiteral("strFrom = arrFromTo(0)"),
        TAB + TAB + QStringLiteral("StrTo = arrFromTo(1)"),
        TAB + QStringLiteral("Else "),
        TAB + TAB + QStringLiteral("strFrom =\"\""),
        TAB + TAB + QStringLiteral("StrTo = \"\""),
        TAB + QStringLiteral("end if"),
        QStringLiteral("end sub"),
        QStringLiteral("sub RaiseError(strmsg)"),
        TAB + QStringLiteral("Err.raise 999,,strmsg"),
        QStringLiteral("end sub"),
    };
    // Begins with a line break so that it can be appended directly to other function text.
    return CRLF + lines.join(CRLF);
}

} // namespace qorx::script::test
