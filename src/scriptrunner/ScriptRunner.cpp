/*
 * Runs a conversion script from its text to a report. The first line names the target tables,
 * which decide the object names that the text is compiled against; then the entry Sub and the
 * options that the script needs are checked. Faults found up to there, or in reading the split and
 * lookup files, become refusals and nothing is run. After that a Run binds the objects, executes
 * the script level and the entry Sub, and ends the transaction before it closes the files. The
 * error text in the shared ErrorHolder decides between commit and rollback.
 */
#include "ScriptRunner.h"

#include "AdoObjects.h"
#include "ColumnCheck.h"
#include "Compile.h"
#include "ComponentObject.h"
#include "ComponentRegistry.h"
#include "DataSources.h"
#include "ErrObject.h"
#include "FileSystem.h"
#include "HashKeys.h"
#include "Interpreter.h"
#include "LookupObjects.h"
#include "ProgressMeter.h"
#include "QorxError.h"
#include "RunnerObjects.h"
#include "TargetLoader.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <set>

namespace qorx::script {

namespace {

const QString kConvClass = QStringLiteral("Qorx20Convdll.ClsConvdll");

// The tables of the script's first line "'TargetTables:a,b".
QStringList targetTablesOf(const QString& text)
{
    // Trimming also takes off the CR that a CR LF line end leaves before the LF.
    const QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString marker = QStringLiteral("'TargetTables:");
    if (!first.startsWith(marker, Qt::CaseInsensitive))
        return {};
    // "'TargetTables:dbo.a, b," gives "dbo.a" and "b": SkipEmptyParts drops the empty last part,
    // and the test on the trimmed text drops parts that are only blanks.
    QStringList tables;
    for (const QString& t : first.mid(marker.size()).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!t.trimmed().isEmpty())
            tables << t.trimmed();
    return tables;
}

// "dbo.orders" becomes "dbo_orders", since a dot cannot stand inside a script name. The same form
// names the data file and is what the target is asked for, so each use has to go through here.
QString objectName(const QString& table)
{
    return QString(table).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// The runner's objects, then per target table Obj<t>DatFile and Obj<t>Tarvo: the names a script
// binds beside its own.
constexpr int RunnerObjectCount = 7;

// The order is a contract: the resolver numbers the globals in it, so a name's index here is its
// global slot. The fixed names must stay first and match RunnerObjectCount, and each table adds
// its DatFile before its Tarvo, because runScript computes the Tarvo slots from that.
QStringList runnerNames(const QStringList& tables)
{
    QStringList names = {QStringLiteral("ObjLog"),      QStringLiteral("ObjBadFile"),
                         QStringLiteral("Objerr"),      QStringLiteral("ObjCnv"),
                         QStringLiteral("ObjHash"),     QStringLiteral("ObjLF"),
                         QStringLiteral("objsplitdict")};
    for (const QString& t : tables)
        names << QStringLiteral("Obj") + objectName(t) + QStringLiteral("DatFile")
              << QStringLiteral("Obj") + objectName(t) + QStringLiteral("Tarvo");
    return names;
}

// Every expression inside `top`, `top` first. With a stack of its own: an operator chain is a
// tree as deep as the chain is long.
void visit(const Expr& top, const std::function<void(const Expr&)>& f)
{
    // Nodes come off the end of the stack, so the order of the calls is not promised to be that of
    // the text; a caller that needs text order sorts by position.
    std::vector<const Expr*> todo{&top};
    while (!todo.empty()) {
        const Expr& e = *todo.back();
        todo.pop_back();
        f(e);
        pushSubexpressions(e, todo);
    }
}

// Null entries of the list are skipped.
void visitAll(const std::vector<ExprPtr>& list, const std::function<void(const Expr&)>& f)
{
    for (const ExprPtr& e : list)
        if (e)
            visit(*e, f);
}

// Recursion follows only the nesting of blocks; the expressions of each statement are walked with
// the stack above. A new statement kind that holds expressions or a block needs a case here, or
// the option checks and the record columns will miss what it holds.
void visit(const Block& block, const std::function<void(const Expr&)>& f)
{
    for (const StmtPtr& s : block) {
        switch (s->kind) {
        case StmtKind::Assign: {
            const auto& a = static_cast<const AssignStmt&>(*s);
            visit(*a.target, f);
            visit(*a.value, f);
            break;
        }
        case StmtKind::Call: {
            const auto& c = static_cast<const CallStmt&>(*s);
            visit(*c.callee, f);
            visitAll(c.args, f);
            break;
        }
        case StmtKind::If: {
            const auto& i = static_cast<const IfStmt&>(*s);
            for (const IfStmt::Branch& b : i.branches) {
                visit(*b.condition, f);
                visit(b.body, f);
            }
            visit(i.elseBody, f);
            break;
        }
        case StmtKind::Select: {
            const auto& sel = static_cast<const SelectStmt&>(*s);
            visit(*sel.subject, f);
            for (const SelectStmt::Case& c : sel.cases) {
                visitAll(c.labels, f);
                visit(c.body, f);
            }
            visit(sel.elseBody, f);
            break;
        }
        case StmtKind::Do: {
            const auto& d = static_cast<const DoStmt&>(*s);
            // The condition is null for a loop that has none.
            if (d.condition)
                visit(*d.condition, f);
            visit(d.body, f);
            break;
        }
        case StmtKind::For: {
            const auto& fo = static_cast<const ForStmt&>(*s);
            visit(*fo.from, f);
            visit(*fo.to, f);
            if (fo.step)
                visit(*fo.step, f);
            visit(fo.body, f);
            break;
        }
        case StmtKind::With: {
            const auto& w = static_cast<const WithStmt&>(*s);
            visit(*w.object, f);
            visit(w.body, f);
            break;
        }
        // Other kinds hand nothing to f.
        default: break;
        }
    }
}

// Every expression of the program.
void visitProgram(const Program& p, const std::function<void(const Expr&)>& f)
{
    visit(p.statements, f);
    for (const auto& proc : p.procedures)
        visit(proc->body, f);
}

// The record columns of each table's data file (by the table's object name, lower case), as the
// column checks of the program name them "table.field", in the order of the text. Every dump of a
// table lists the same fields in the same order, so a field named again is no new column; it is
// a DB2 frame only where every dump gives it one.
QHash<QString, RecordColumns> recordColumnsOf(const Program& p)
{
    // Each check is kept with its position because the walk does not deliver them in text order,
    // while the column order of a record has to be that of the text.
    std::vector<std::pair<SourcePos, CheckedColumn>> checks;
    visitProgram(p, [&](const Expr& e) {
        if (std::optional<CheckedColumn> c = checkedColumnOf(e, p))
            checks.emplace_back(e.pos, std::move(*c));
    });
    // Line first, then column: 12:40 comes before 13:2. Checks at equal positions keep the order
    // in which they were found.
    std::stable_sort(checks.begin(), checks.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.line, a.first.column) < std::pair(b.first.line, b.first.column);
    });
    QHash<QString, RecordColumns> tables;
    for (const auto& [pos, check] : checks) {
        // The last dot parts table from field, as the table may hold dots itself: "dbo.orders.id"
        // goes under "dbo_orders". A name without a dot, or with its only dot in front, has no
        // table and is left out.
        const qsizetype dot = check.column.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue;
        RecordColumns& columns = tables[objectName(check.column.left(dot)).toLower()];
        // The first check of a table sets the separator for all of its columns.
        if (columns.fields.isEmpty())
            columns.separator = check.separator;
        // A check with another separator cannot describe a column of the same split, and counting
        // it would shift the numbers of the columns after it.
        if (columns.separator != check.separator)
            continue;
        const qsizetype known = columns.fields.indexOf(check.column);
        // fields and db2Frames grow together, so one index serves both.
        if (known < 0) {
            columns.fields << check.column;
            columns.db2Frames << check.db2Frame;
        } else {
            // One check without the frame is enough to clear the flag for good: true, false, true
            // ends as false. The writer then looks at the framed character of that field like any
            // other.
            columns.db2Frames[known] = columns.db2Frames[known] && check.db2Frame;
        }
    }
    return tables;
}

// The index of the global variable that `e` names, or -1.
int globalIndex(const Expr& e)
{
    // The frame has to be tested as well as the role, since a procedure's local can have the same
    // index as a global.
    if (e.kind != ExprKind::Name)
        return -1;
    const auto& n = static_cast<const NameExpr&>(e);
    return n.role == NameRole::Variable && n.slot.frame == Slot::Frame::Global ? n.slot.index : -1;
}

QString defaultPath(const QString& option, const QString& folder, const QString& name)
{
    return option.isEmpty() ? QDir(folder).filePath(name) : option;
}

// The runner's side of a run that got past the checks.
class Run
{
public:
    // Options and report are held by reference and must outlive the Run; the report is filled in
    // as the run goes on.
    Run(const RunOptions& o, RunReport& report) : m_options(o), m_report(report), m_meter(o.progress) {}

    // `entry` must be a valid index of a Sub without parameters, which runScript has made sure of.
    // `target`, `split` and `lookup` may each be null.
    void execute(const CompiledScript& compiled, const QStringList& tables, int entry,
                 std::unique_ptr<TargetDatabase> target, std::shared_ptr<SplitDictionary> split,
                 std::shared_ptr<LookupObject> lookup)
    {
        m_target = std::move(target);
        // The folder comes first because the next two writers open their files as soon as they are
        // made, by default inside it.
        fs::createFolder(m_options.outFolder);
        // The log is appended to, so the lines of earlier runs stay; the bad file starts anew.
        m_log = std::make_shared<LineWriter>(m_report.logFile, LineWriter::Open::Append, LineWriter::Flush::EachLine);
        m_bad = std::make_shared<LineWriter>(m_report.badFile, LineWriter::Open::Create);
        m_error = std::make_shared<ErrorHolder>();

        auto conv = std::make_shared<ComponentObject>(ComponentRegistry::instance().create(kConvClass));
        // Set before any script code can call a conversion.
        late::setProperty(conv->object(), QStringLiteral("TargetDb"), m_options.targetDb);

        Interpreter in(compiled.program);
        set(in, QStringLiteral("ObjLog"), m_log);
        set(in, QStringLiteral("ObjBadFile"), m_bad);
        set(in, QStringLiteral("Objerr"), m_error);
        set(in, QStringLiteral("ObjCnv"), conv);
        set(in, QStringLiteral("ObjHash"), std::make_shared<HashKeys>());
        // Without a lookup file ObjLF stays unbound; runScript has already refused a script that
        // names it in that case.
        if (lookup)
            set(in, QStringLiteral("ObjLF"), lookup);
        set(in, QStringLiteral("objsplitdict"), split ? split : std::make_shared<SplitDictionary>());
        // Worked out once for the whole program, then handed out by table.
        const QHash<QString, RecordColumns> columns = recordColumnsOf(compiled.program);
        for (const QString& t : tables) {
            const QString name = objectName(t);
            // The file is made only at its first line, so a table that gets no records makes none.
            auto writer = std::make_shared<LineWriter>(QDir(m_options.outFolder).filePath(name + QStringLiteral(".dat")),
                                                       LineWriter::Open::CreateAtFirstLine);
            writer->setMeter(&m_meter);
            // A table without column checks gets empty columns. Its records are still held to
            // Latin-1 and one line each, but a refusal then names the whole record instead of a
            // field.
            writer->holdRecords(columns.value(name.toLower()));
            m_dataFiles.push_back(writer);
            set(in, QStringLiteral("Obj") + name + QStringLiteral("DatFile"), writer);
            set(in, QStringLiteral("Obj") + name + QStringLiteral("Tarvo"),
                std::make_shared<TarvoObject>(name, m_target.get(), &m_meter));
        }
        const TextFolders folders{m_options.dataFolder, QFileInfo(m_options.script).absolutePath()};
        // The factory keeps `this` for the meter, which is sound because the interpreter is local
        // to this method and ends before the Run does.
        in.setObjectFactory([folders, this](const QString& progId) -> ObjectRef {
            if (progId.compare(QLatin1String("Scripting.FileSystemObject"), Qt::CaseInsensitive) == 0)
                return std::make_shared<FileSystemObject>();
            if (progId.compare(QLatin1String("ADODB.Connection"), Qt::CaseInsensitive) == 0) {
                auto connection = std::make_shared<AdoConnection>(folders);
                connection->setMeter(&m_meter);
                return connection;
            }
            return nullptr;
        });

        // An error at script level is only recorded; HandleErrors is not called for it.
        try {
            in.runScriptLevel();
        } catch (const ScriptError& e) {
            m_error->setErrorMessage(e.description());
        }
        // Any message left by the script level, raised or assigned to Objerr by the script, keeps
        // the entry from running.
        if (m_error->errorMessage().isEmpty()) {
            // Assigned after the script level, so that no assignment there can overwrite it. A
            // script without a global of this name is not told the path.
            if (Value* cancel = in.global(QStringLiteral("strCancelFileName")))
                *cancel = Value(m_report.cancelFile);
            try {
                in.call(entry);
            } catch (const ScriptError& e) {
                handleRemainingError(in, e);
            }
        }
        // Reached after a ScriptError too, since both blocks above catch it. A QorxError passes by
        // and is reported by runScript.
        finish(tables);
    }

private:
    const RunOptions& m_options;
    RunReport& m_report;
    // Null when no target was given. The Tarvo objects hold the bare pointer, so it has to outlive
    // the interpreter they are bound in.
    std::unique_ptr<TargetDatabase> m_target;
    std::shared_ptr<LineWriter> m_log;
    std::shared_ptr<LineWriter> m_bad;
    std::shared_ptr<ErrorHolder> m_error;
    std::vector<std::shared_ptr<LineWriter>> m_dataFiles;
    ProgressMeter m_meter;

    static void set(Interpreter& in, const QString& name, ObjectRef object)
    {
        // The name must be one that runnerNames lists; a name that is no global is passed over
        // silently.
        if (Value* v = in.global(name))
            *v = Value(std::move(object));
    }

    // An error raised out of the entry call goes to the script's HandleErrors, which generated
    // scripts define for it; without one (or when it fails too) the error itself is the outcome.
    void handleRemainingError(Interpreter& in, const ScriptError& e)
    {
        // Err is filled before the handler is called, as the handler has nothing else to learn the
        // error from.
        in.err().set(e);
        const int handler = in.procedureIndex(QStringLiteral("HandleErrors"));
        if (handler >= 0) {
            try {
                in.call(handler);
            } catch (const ScriptError&) {
                // Reported below through the message of the first error.
            }
        }
        // A message that the script or its handler left in Objerr is kept; the description of the
        // first error only fills the gap.
        if (m_error->errorMessage().isEmpty())
            m_error->setErrorMessage(e.description());
    }

    // A file that did not take every line written fails the run.
    void closeFile(LineWriter& file)
    {
        // Only the first message is kept, so a file that fails to close does not hide the error
        // that ended the run.
        try {
            file.close();
        } catch (const QorxError& e) {
            if (m_report.errorMessage.isEmpty())
                m_report.errorMessage = e.description();
        }
    }

    // The order matters: the message must be known before the transaction ends, and the outcome
    // can be chosen only after commit and close, since both can still add an error.
    void finish(const QStringList& tables)
    {
        m_meter.finish();
        m_report.errorMessage = m_error->errorMessage();
        if (m_target) {
            try {
                if (m_report.errorMessage.isEmpty())
                    m_target->commit();
                else
                    m_target->rollback();
            } catch (const QorxError& e) {
                // A commit that fails turns a run without errors into a failed one.
                m_report.errorMessage = e.description();
            }
            for (const QString& t : tables) {
                const QString name = objectName(t);
                // Tables that took no record and refused none are not listed.
                if (m_target->added(name) || m_target->rejected(name))
                    m_report.targetTables.push_back({name, m_target->added(name), m_target->rejected(name)});
            }
            m_report.lastRejection = m_target->lastError();
        }
        for (const auto& writer : m_dataFiles) {
            closeFile(*writer);
            // The count comes from the writer and stays readable after the file is closed.
            if (writer->lines() > 0)
                m_report.dataFiles.push_back({writer->path(), writer->lines()});
        }
        closeFile(*m_log);
        closeFile(*m_bad);
        m_report.badLines = m_bad->lines();
        qint64 refused = 0;
        for (const auto& t : m_report.targetTables)
            refused += t.rejected;
        // The larger count, not the sum: 3 records refused by the target and 5 bad lines give 5. A
        // script may write a record that the target refused to the bad file as well, and a sum
        // would count it twice.
        m_report.rejectedRecords = std::max(refused, m_report.badLines);
        // An error outweighs rejections: a run with both is Failed.
        m_report.outcome = !m_report.errorMessage.isEmpty() ? RunReport::Outcome::Failed
                           : m_report.rejectedRecords > 0   ? RunReport::Outcome::Rejected
                                                            : RunReport::Outcome::Completed;
    }
};

} // namespace

// Compiles with the same predeclared names as a run, so the runner's objects count as known. The
// entry Sub and the options are not looked at.
std::vector<Diagnostic> checkScriptText(const QString& text)
{
    return compileScript(text, runnerNames(targetTablesOf(text))).errors;
}

RunReport runScript(const RunOptions& optionsIn)
{
    RunReport report;
    // A copy, because defaults are filled into it below; the Run refers to this copy.
    RunOptions o = optionsIn;
    const QFileInfo scriptInfo(o.script);
    if (o.script.isEmpty() || !scriptInfo.isFile()) {
        report.refusals << QStringLiteral("cannot read the script '%1'").arg(o.script);
        return report;
    }
    QString text;
    try {
        text = readLatin1File(o.script);
    } catch (const QorxError& e) {
        report.refusals << e.description();
        return report;
    }
    // Only the last suffix is cut: "load.v2.vbs" logs to "load.v2.log".
    const QString base = scriptInfo.completeBaseName();
    if (o.outFolder.isEmpty())
        o.outFolder = scriptInfo.absolutePath();
    report.logFile = defaultPath(o.logFile, o.outFolder, base + QStringLiteral(".log"));
    report.badFile = defaultPath(o.badFile, o.outFolder, base + QStringLiteral(".bad"));

    const QStringList tables = targetTablesOf(text);
    const QStringList names = runnerNames(tables);
    // Global slots of the Tarvo objects. With two tables the names from index 7 on are DatFile,
    // Tarvo, DatFile, Tarvo, so the set is 8 and 10.
    std::set<int> tarvoSlots;
    for (int i = 0; i < int(names.size()); ++i)
        if (i >= RunnerObjectCount && (i - RunnerObjectCount) % 2 == 1)
            tarvoSlots.insert(i);
    const CompiledScript compiled = compileScript(text, names);
    for (const Diagnostic& d : compiled.errors)
        report.refusals << d.format(o.script);
    if (!report.refusals.isEmpty())
        return report;

    // Refusals from here to the check of the options are gathered before returning, so one attempt
    // shows them all.
    int entry = -1;
    if (!o.entry.isEmpty()) {
        for (size_t i = 0; i < compiled.program.procedures.size(); ++i)
            if (compiled.program.procedures[i]->name.compare(o.entry, Qt::CaseInsensitive) == 0)
                entry = int(i);
        // The run calls the entry with no arguments, hence no parameters. The test for -1 has to
        // come first, as it guards the indexing.
        if (entry < 0 || compiled.program.procedures[size_t(entry)]->isFunction ||
            !compiled.program.procedures[size_t(entry)]->params.empty())
            report.refusals << QStringLiteral("%1: no Sub '%2' without parameters to run").arg(o.script, o.entry);
    } else {
        // Functions are passed over, but a first Sub with parameters is refused rather than
        // skipped in favour of a later one.
        for (size_t i = 0; i < compiled.program.procedures.size() && entry < 0; ++i)
            if (!compiled.program.procedures[i]->isFunction)
                entry = int(i);
        if (entry < 0)
            report.refusals << QStringLiteral("%1: the script has no Sub to run").arg(o.script);
        else if (!compiled.program.procedures[size_t(entry)]->params.empty())
            report.refusals << QStringLiteral("%1: the first Sub, %2, takes parameters; name the entry with --entry")
                                   .arg(o.script, compiled.program.procedures[size_t(entry)]->name);
    }

    // What the script needs of the options, known before it runs.
    const int lookupSlot = int(names.indexOf(QStringLiteral("ObjLF")));
    bool usesLookup = false, addsRecords = false;
    visitProgram(compiled.program, [&](const Expr& e) {
        // Naming ObjLF anywhere counts, even in code that never runs. The -1 of other expressions
        // cannot match, as ObjLF is always among the names.
        usesLookup = usesLookup || globalIndex(e) == lookupSlot;
        if (e.kind == ExprKind::Member) {
            const auto& m = static_cast<const MemberExpr&>(e);
            // The object is tested first because a ".member" under With has none of its own.
            if (m.object && m.name.compare(QLatin1String("AddRecord"), Qt::CaseInsensitive) == 0)
                addsRecords = addsRecords || tarvoSlots.count(globalIndex(*m.object)) > 0;
        }
    });
    if (addsRecords && o.target.isEmpty())
        report.refusals << QStringLiteral("%1: the script adds records to the target; give --target").arg(o.script);
    if (usesLookup && o.lookupFile.isEmpty())
        report.refusals << QStringLiteral("%1: the script calls lookup functions; give --lookup").arg(o.script);
    if (!report.refusals.isEmpty())
        return report;
    // A check ends here, before the split and lookup files are read, the target is opened or any
    // file is made.
    if (o.checkOnly) {
        report.outcome = RunReport::Outcome::Completed;
        return report;
    }

    std::shared_ptr<SplitDictionary> split;
    std::shared_ptr<LookupObject> lookup;
    try {
        if (!o.splitFile.isEmpty())
            split = SplitDictionary::read(o.splitFile, tables);
        // The result is not used; the call is made for the error it can throw, which refuses the
        // run while nothing has been opened.
        if (!o.target.isEmpty())
            db::ConnectionInfo::parse(o.target);
        if (!o.lookupFile.isEmpty()) {
            lookup = std::make_shared<LookupObject>(LookupSource::read(o.lookupFile), lookupMemoryBound());
        }
    } catch (const QorxError& e) {
        report.refusals << e.description();
        return report;
    }

    if (o.cancelFile.isEmpty())
        o.cancelFile = QDir(paths::tempFolder()).filePath(base + QStringLiteral(".cancel"));
    report.cancelFile = o.cancelFile;
    // Failed holds until finish() decides otherwise, so every way out before that reports a
    // failure.
    report.outcome = RunReport::Outcome::Failed;
    std::unique_ptr<TargetDatabase> target;
    if (!o.target.isEmpty()) {
        // Every table before the first record: a missing one would refuse each record of its
        // table and the run would end having converted nothing. Nothing is written yet.
        try {
            target = TargetDatabase::open(o.target);
            for (const QString& t : tables)
                target->requireTable(objectName(t));
            // The run's own commits must show in its lookups there (and on SQLite a read
            // transaction held for the run would hold them up).
            if (lookup)
                lookup->setTargetIdentity(target->identity());
        } catch (const QorxError& e) {
            report.errorMessage = e.description();
            // Neither file has been made yet, so the report must not point to them.
            report.logFile.clear();
            report.badFile.clear();
            return report;
        }
    }
    try {
        Run run(o, report);
        run.execute(compiled, tables, entry, std::move(target), split, lookup);
    } catch (const QorxError& e) {
        // Whatever execute had already put into the report stays, but the outcome and the message
        // are those of this error.
        report.outcome = RunReport::Outcome::Failed;
        report.errorMessage = e.description();
    }
    return report;
}

} // namespace qorx::script
