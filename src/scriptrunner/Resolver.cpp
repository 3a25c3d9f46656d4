/*
 * Binds the names in a parsed program to procedures, builtins and variable slots, writing the
 * result into the nodes. Predeclared names and script-level variables become globals first, then
 * procedure bodies are walked, then the script's own statements. For each body, collect gathers
 * declared and assigned names beforehand, since a use may stand above the line that introduces the
 * name. Problems are recorded and the walk goes on, so one run can report several; resolve returns
 * them in text order.
 */
#include "Resolver.h"

#include "Builtins.h"
#include "Parser.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

namespace qorx::script {

namespace {

// Names are compared without regard to case, so lookups must go through this form. The original
// spelling is kept for messages and globalNames.
QString key(const QString& name)
{
    return name.toLower();
}

// Names that statements of a block give values to: Dim, assignment targets ("x = ", "a(i) = "),
// For counters.
struct Declared
{
    // Repeats are kept, with their positions, so that a second declaration can be reported where
    // it stands.
    std::vector<std::pair<QString, SourcePos>> dims;
    QSet<QString> assigned;
    // First spelling of each name in order of appearance. Global slots are numbered from this list
    // because the iteration order of a QSet is not fixed.
    std::vector<QString> assignedInOrder;
};

// Declared ahead because the overloads for a block and for a statement call each other.
void collect(const Block& block, Declared& d);

// "a(i) = 1" counts as giving a value to a. "obj.p = 1" changes a member and records nothing, so
// it does not bring obj into being.
void collectTarget(const Expr& target, Declared& d)
{
    const Expr* root = &target;
    if (root->kind == ExprKind::Call)
        root = static_cast<const CallExpr*>(root)->callee.get();
    if (root->kind != ExprKind::Name)
        return;
    const QString k = key(static_cast<const NameExpr*>(root)->name);
    if (!d.assigned.contains(k)) {
        d.assigned.insert(k);
        d.assignedInOrder.push_back(static_cast<const NameExpr*>(root)->name);
    }
}

// Descends into nested bodies, so a name assigned deep inside an If counts for the whole procedure
// or script. Kinds that introduce no names fall to default.
void collect(const Stmt& s, Declared& d)
{
    switch (s.kind) {
    case StmtKind::Dim:
        for (const DimStmt::Item& item : static_cast<const DimStmt&>(s).items)
            d.dims.emplace_back(item.name->name, item.name->pos);
        break;
    case StmtKind::Assign: collectTarget(*static_cast<const AssignStmt&>(s).target, d); break;
    case StmtKind::If: {
        const auto& i = static_cast<const IfStmt&>(s);
        for (const IfStmt::Branch& b : i.branches)
            collect(b.body, d);
        collect(i.elseBody, d);
        break;
    }
    case StmtKind::Select: {
        const auto& sel = static_cast<const SelectStmt&>(s);
        for (const SelectStmt::Case& c : sel.cases)
            collect(c.body, d);
        collect(sel.elseBody, d);
        break;
    }
    case StmtKind::Do: collect(static_cast<const DoStmt&>(s).body, d); break;
    case StmtKind::For: {
        const auto& f = static_cast<const ForStmt&>(s);
        // The counter is null when the loop's header could not be parsed.
        if (f.counter)
            collectTarget(*f.counter, d);
        collect(f.body, d);
        break;
    }
    case StmtKind::With: collect(static_cast<const WithStmt&>(s).body, d); break;
    default: break;
    }
}

void collect(const Block& block, Declared& d)
{
    for (const StmtPtr& s : block)
        collect(*s, d);
}

// Walks one program once: run moves the diagnostics out at the end. The tables for globals and
// procedures last for the whole run, while those for locals, loops and With blocks are reset for
// each procedure.
class Resolver
{
public:
    // Predeclared names are added before anything else, so they take the first new global slots,
    // in the order given.
    Resolver(Program& program, const QStringList& predeclared) : m_program(program)
    {
        for (const QString& n : predeclared)
            addGlobal(n);
    }

    std::vector<Diagnostic> run()
    {
        for (size_t i = 0; i < m_program.procedures.size(); ++i) {
            const Procedure& p = *m_program.procedures[i];
            const QString k = key(p.name);
            // A procedure without a name is not entered in the table, so nothing can call it, but
            // its body is still resolved below.
            if (p.name.isEmpty())
                continue;
            // The first definition keeps the entry, so calls bind to it even after the error.
            if (m_procedures.contains(k))
                error(p.pos, QStringLiteral("'%1' is defined twice").arg(p.name));
            else
                m_procedures.insert(k, int(i));
        }
        Declared script;
        collect(m_program.statements, script);
        QSet<QString> dimmed;
        for (const auto& [name, pos] : script.dims) {
            if (dimmed.contains(key(name)))
                error(pos, QStringLiteral("'%1' is declared twice").arg(name));
            dimmed.insert(key(name));
            checkNotProcedure(name, pos);
            // A Dim of a predeclared name reuses that global and is no error.
            if (!m_globals.contains(key(name)))
                addGlobal(name);
        }
        // Done before the procedures are walked, so that a procedure reading a name assigned at
        // script level finds the global instead of making a local. Names of procedures, builtins
        // and Err are left out; resolveTargetName reports assignments to them.
        for (const QString& name : script.assignedInOrder)
            if (!m_globals.contains(key(name)) && !m_procedures.contains(key(name)) && findBuiltin(name) < 0 &&
                key(name) != QLatin1String("err"))
                addGlobal(name);

        // Procedures first: a name that script-level code only reads becomes a global when the
        // script level is resolved, and must not turn a procedure's own name into it.
        for (auto& p : m_program.procedures)
            resolveProcedure(*p);
        // Replaces the set left by the last procedure. m_proc is null again by now, so new names
        // become globals.
        m_assigned = script.assigned;
        resolveBlock(m_program.statements);
        return std::move(m_errors);
    }

private:
    Program& m_program;
    // Lower-case name to index in globalNames.
    QHash<QString, int> m_globals;
    // Lower-case name to index in the program's procedures.
    QHash<QString, int> m_procedures;
    std::vector<Diagnostic> m_errors;

    // The procedure being resolved; null at script level.
    Procedure* m_proc = nullptr;
    // Meaningful only while m_proc is set; the entries of the last procedure stay behind at script
    // level, where lookups skip them.
    QHash<QString, int> m_locals;
    // Names given a value anywhere in the body being walked, including further down. resolveCallee
    // needs it to accept "a(1)" before a has a slot.
    QSet<QString> m_assigned;
    // Kinds of the loops around the current statement, innermost last.
    std::vector<ExitKind> m_loops;
    // Slots of the enclosing With blocks, innermost last.
    std::vector<Slot> m_withSlots;
    // How deep the walk is: blocks and what nests in expressions, as the parser counts them
    // (operator chains are followed in a loop and cost nothing). A tree the parser made stays
    // within its bound; this one, twice as wide, keeps a tree made otherwise off the stack's end.
    int m_depth = 0;
    // Not reset between procedures, so a program gets at most one message about depth.
    bool m_reportedTooDeep = false;

    // Counts a level for as long as it lives, so early returns restore the depth too. It cannot be
    // copied, since a copy would count down a second time.
    class Deeper
    {
    public:
        explicit Deeper(Resolver& r) : m_r(r) { ++m_r.m_depth; }
        ~Deeper() { --m_r.m_depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;

    private:
        Resolver& m_r;
    };

    // Past the bound the walk goes no deeper; the first place is reported.
    bool tooDeep(SourcePos pos)
    {
        // Callers count themselves first, so the outermost statement is at depth 1 and depth 2 *
        // kMaxNesting itself still passes.
        if (m_depth <= 2 * kMaxNesting)
            return false;
        if (!m_reportedTooDeep)
            error(pos, nestingTooDeep());
        m_reportedTooDeep = true;
        return true;
    }

    // Only records, so callers must return by themselves where going on makes no sense.
    void error(SourcePos pos, const QString& message) { m_errors.push_back(Diagnostic{pos, message}); }

    // Appends a slot and makes the name findable. Adding a known name again would point later
    // lookups at a new slot, so the callers in the walk check first.
    int addGlobal(const QString& name)
    {
        const int index = int(m_program.globalNames.size());
        m_program.globalNames.push_back(name);
        // Hidden slots such as "<with>" take an index but stay out of the table, so they cannot be
        // found by name or clash with each other.
        if (!name.startsWith(QLatin1Char('<')))
            m_globals.insert(key(name), index);
        return index;
    }

    // Needs m_proc. localCount serves both as the next free index and as the number of slots. An
    // empty name makes a slot that no lookup finds.
    int addLocal(const QString& name)
    {
        const int index = m_proc->localCount++;
        if (!name.isEmpty())
            m_locals.insert(key(name), index);
        return index;
    }

    // Each With block gets a slot of its own, so an inner block does not overwrite the object of
    // the outer one.
    Slot hiddenSlot()
    {
        if (m_proc)
            return Slot{Slot::Frame::Local, addLocal(QString())};
        return Slot{Slot::Frame::Global, addGlobal(QStringLiteral("<with>"))};
    }

    // Applied to script-level Dims only; inside a procedure a local may carry a procedure's name
    // and hides it in expressions.
    void checkNotProcedure(const QString& name, SourcePos pos)
    {
        if (m_procedures.contains(key(name)))
            error(pos, QStringLiteral("'%1' is a procedure, not a variable").arg(name));
    }

    // Hands out slots in a fixed order: parameters, the result of a function, then Dims. For a
    // function with parameters a and b and one Dim c, a is 0, b is 1, the result 2 and c 3.
    // Implicit variables follow as the walk meets them.
    void resolveProcedure(Procedure& p)
    {
        m_proc = &p;
        m_locals.clear();
        m_loops.clear();
        m_withSlots.clear();
        p.localCount = 0;
        for (const Parameter& param : p.params) {
            if (m_locals.contains(key(param.name)))
                error(param.pos, QStringLiteral("parameter '%1' is named twice").arg(param.name));
            // Also done for a repeated parameter, so that slot i still belongs to parameter i.
            addLocal(param.name);
        }
        // The slot is unnamed; assignments to the function's name reach it through isResultName.
        if (p.isFunction)
            p.resultSlot = addLocal(QString());
        Declared d;
        collect(p.body, d);
        for (const auto& [name, pos] : d.dims) {
            // Parameters are in the table already, so a Dim that repeats one is reported as well.
            if (m_locals.contains(key(name)))
                error(pos, QStringLiteral("'%1' is declared twice").arg(name));
            else
                addLocal(name);
        }
        m_assigned = d.assigned;
        resolveBlock(p.body);
        // From here on names resolve at script level until the next procedure is set.
        m_proc = nullptr;
    }

    // A variable that the name stands for, creating an implicit one when it is new.
    Slot variable(const QString& name, bool create = true)
    {
        // Locals hide globals. A name found in neither becomes a local inside a procedure and a
        // global at script level, so a procedure's implicit variables do not leak out.
        const QString k = key(name);
        if (m_proc) {
            const auto local = m_locals.constFind(k);
            if (local != m_locals.constEnd())
                return Slot{Slot::Frame::Local, *local};
        }
        const auto global = m_globals.constFind(k);
        if (global != m_globals.constEnd())
            return Slot{Slot::Frame::Global, *global};
        if (!create)
            return Slot{};
        if (m_proc)
            return Slot{Slot::Frame::Local, addLocal(name)};
        return Slot{Slot::Frame::Global, addGlobal(name)};
    }

    // Looks where variable looks but creates nothing. It must search the same tables, or callers
    // would create a slot for a name they took to be known.
    bool isKnownVariable(const QString& name) const
    {
        const QString k = key(name);
        return (m_proc && m_locals.contains(k)) || m_globals.contains(k);
    }

    bool isResultName(const QString& name) const
    {
        return m_proc && m_proc->isFunction && key(name) == key(m_proc->name);
    }

    // With min 1, max 3 and count 4 the message reads "takes 1 to 3 argument(s), not 4"; when both
    // bounds are equal just one number is shown.
    void checkArity(const NameExpr& n, int count, int min, int max)
    {
        if (count < min || count > max) {
            const QString expected = min == max ? QString::number(min) : QStringLiteral("%1 to %2").arg(min).arg(max);
            error(n.pos, QStringLiteral("'%1' takes %2 argument(s), not %3").arg(n.name, expected).arg(count));
        }
    }

    // The name is bound even when the count is wrong, so the walk can go on. Omitted arguments are
    // counted too, since their null entries are in the list.
    void bindProcedure(NameExpr& n, int index, int count)
    {
        n.role = NameRole::Procedure;
        n.index = index;
        const int params = int(m_program.procedures[size_t(index)]->params.size());
        checkArity(n, count, params, params);
    }

    void bindBuiltin(NameExpr& n, int index, int count)
    {
        n.role = NameRole::Builtin;
        n.index = index;
        const Builtin& b = builtins()[size_t(index)];
        checkArity(n, count, b.minArgs, b.maxArgs);
    }

    // A name where a value is read.
    void resolveValueName(NameExpr& n)
    {
        // Variables come first, so a script may reuse the name of a builtin for its own variable.
        if (isKnownVariable(n.name)) {
            n.role = NameRole::Variable;
            n.slot = variable(n.name);
            return;
        }
        const QString k = key(n.name);
        if (k == QLatin1String("err")) {
            n.role = NameRole::ErrObject;
            return;
        }
        // A bare procedure or builtin name in an expression is a call with no arguments, hence the
        // count of 0.
        if (const auto p = m_procedures.constFind(k); p != m_procedures.constEnd())
            return bindProcedure(n, *p, 0);
        if (const int b = findBuiltin(n.name); b >= 0)
            return bindBuiltin(n, b, 0);
        n.role = NameRole::Variable;
        n.slot = variable(n.name);
    }

    // A name that receives a value.
    void resolveTargetName(NameExpr& n)
    {
        // Inside a function, assigning to its name sets the result, unless a parameter or local of
        // that name exists.
        if (isResultName(n.name) && !(m_locals.contains(key(n.name)))) {
            n.role = NameRole::Variable;
            n.slot = Slot{Slot::Frame::Local, m_proc->resultSlot};
            return;
        }
        // A variable that is already known may share its name with a builtin, and assigning to it
        // is fine. Only an unknown name is tested against procedures, builtins and Err.
        if (!isKnownVariable(n.name)) {
            const QString k = key(n.name);
            if (m_procedures.contains(k) || findBuiltin(n.name) >= 0 || k == QLatin1String("err")) {
                error(n.pos, QStringLiteral("cannot assign to '%1'").arg(n.name));
                return;
            }
        }
        n.role = NameRole::Variable;
        n.slot = variable(n.name);
    }

    // A name called with `count` arguments, in an expression or as a statement.
    void resolveCallee(NameExpr& n, int count, bool statement)
    {
        const QString k = key(n.name);
        // In an expression "a(1)" can index a variable, so a variable wins here. A variable cannot
        // stand as a statement, so there procedures and builtins are tried first.
        if (isKnownVariable(n.name) && !statement) {
            n.role = NameRole::Variable;
            n.slot = variable(n.name);
            return;
        }
        if (const auto p = m_procedures.constFind(k); p != m_procedures.constEnd())
            return bindProcedure(n, *p, count);
        if (const int b = findBuiltin(n.name); b >= 0)
            return bindBuiltin(n, b, count);
        // Reached for a name that has no slot yet but is assigned somewhere in this body, such as
        // "a(0) = 1" as the first use of a. A name that is merely called is an error and does not
        // become an implicit variable.
        if (isKnownVariable(n.name) || m_assigned.contains(k)) {
            if (statement) {
                error(n.pos, QStringLiteral("'%1' is a variable, not a procedure").arg(n.name));
                return;
            }
            n.role = NameRole::Variable;
            n.slot = variable(n.name);
            return;
        }
        error(n.pos, QStringLiteral("'%1' is not defined").arg(n.name));
    }

    void resolveBlock(Block& block)
    {
        for (StmtPtr& s : block)
            resolveStmt(*s);
    }

    void resolveArgs(std::vector<ExprPtr>& args)
    {
        // A null entry stands for an omitted argument.
        for (ExprPtr& a : args)
            if (a)
                resolveExpr(*a);
    }

    void resolveMemberObject(MemberExpr& m)
    {
        // Only the object is resolved; the member's name is not checked. Without an object the
        // member belongs to the innermost With.
        if (m.object) {
            resolveExpr(*m.object);
            return;
        }
        if (m_withSlots.empty()) {
            error(m.pos, QStringLiteral("'.%1' outside a With block").arg(m.name));
            return;
        }
        m.withSlot = m_withSlots.back();
    }

    void resolveExpr(Expr& top)
    {
        // Counted before the check, and released on each return below.
        Deeper deeper(*this);
        if (tooDeep(top.pos))
            return;
        // Down the chain to its first operand; the right operands follow in text order.
        QVarLengthArray<BinaryExpr*, 16> chain;
        // For ((a + b) + c) + d the loop stores the nodes of d, c and b and stops at a. Unary
        // nodes have no second operand, so they are stepped through without being stored.
        Expr* e = &top;
        for (;;) {
            if (e->kind == ExprKind::Unary) {
                e = static_cast<UnaryExpr*>(e)->operand.get();
            } else if (e->kind == ExprKind::Binary) {
                chain.push_back(static_cast<BinaryExpr*>(e));
                e = chain.back()->left.get();
            } else {
                break;
            }
        }
        resolveOperand(*e);
        // The outermost node was stored first, so going backwards visits b, c, d in text order.
        // Each right operand is just one level deeper than this expression, however long the chain
        // is.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            resolveExpr(*(*it)->right);
    }

    // An expression that is no operator.
    void resolveOperand(Expr& e)
    {
        switch (e.kind) {
        case ExprKind::Literal: return;
        case ExprKind::Name: return resolveValueName(static_cast<NameExpr&>(e));
        case ExprKind::Member: return resolveMemberObject(static_cast<MemberExpr&>(e));
        case ExprKind::Call: {
            auto& c = static_cast<CallExpr&>(e);
            // The argument count is passed along because the arity check happens where the name is
            // bound.
            if (c.callee->kind == ExprKind::Name)
                resolveCallee(static_cast<NameExpr&>(*c.callee), int(c.args.size()), false);
            else
                resolveExpr(*c.callee);
            resolveArgs(c.args);
            return;
        }
        case ExprKind::Paren: return resolveExpr(*static_cast<ParenExpr&>(e).inner);
        // resolveExpr steps through these before it calls here; the cases complete the switch.
        case ExprKind::Unary:
        case ExprKind::Binary: return resolveExpr(e);
        }
    }

    // Checks what checkTarget in the parser cannot know, namely what the name stands for.
    void resolveTarget(Expr& target)
    {
        switch (target.kind) {
        case ExprKind::Name: return resolveTargetName(static_cast<NameExpr&>(target));
        case ExprKind::Member: return resolveMemberObject(static_cast<MemberExpr&>(target));
        case ExprKind::Call: {
            auto& c = static_cast<CallExpr&>(target);
            if (c.callee->kind == ExprKind::Name) {
                auto& n = static_cast<NameExpr&>(*c.callee);
                resolveCallee(n, int(c.args.size()), false);
                // Unresolved means that resolveCallee has already reported the name, so no second
                // message is added.
                if (n.role != NameRole::Variable && n.role != NameRole::Unresolved)
                    error(n.pos, QStringLiteral("cannot assign to '%1'").arg(n.name));
            } else {
                resolveExpr(*c.callee);
                // "obj.p(1) = x" passes because its callee is a member; "a(1)(2) = x" does not.
                if (c.callee->kind != ExprKind::Member)
                    error(c.pos, QStringLiteral("cannot assign to this expression"));
            }
            resolveArgs(c.args);
            return;
        }
        default: error(target.pos, QStringLiteral("cannot assign to this expression"));
        }
    }

    // Searches all enclosing loops, so Exit For is valid inside a Do that sits in a For.
    bool inLoop(ExitKind k) const
    {
        return std::find(m_loops.begin(), m_loops.end(), k) != m_loops.end();
    }

    void resolveStmt(Stmt& s)
    {
        Deeper deeper(*this);
        if (tooDeep(s.pos))
            return;
        switch (s.kind) {
        case StmtKind::Dim:
            // The slots were made before the walk, so this finds them and creates none.
            for (DimStmt::Item& item : static_cast<DimStmt&>(s).items) {
                item.name->role = NameRole::Variable;
                item.name->slot = variable(item.name->name);
            }
            return;
        case StmtKind::Assign: {
            auto& a = static_cast<AssignStmt&>(s);
            // The value goes first, so with two new names in "x = y" the slot of y is numbered
            // before that of x.
            resolveExpr(*a.value);
            resolveTarget(*a.target);
            return;
        }
        case StmtKind::Call: {
            auto& c = static_cast<CallStmt&>(s);
            if (c.callee->kind == ExprKind::Name)
                resolveCallee(static_cast<NameExpr&>(*c.callee), int(c.args.size()), true);
            else
                resolveExpr(*c.callee);
            resolveArgs(c.args);
            return;
        }
        case StmtKind::If: {
            auto& i = static_cast<IfStmt&>(s);
            for (IfStmt::Branch& b : i.branches) {
                // A condition can be null when the parser could not read the header; the body is
                // resolved all the same.
                if (b.condition)
                    resolveExpr(*b.condition);
                resolveBlock(b.body);
            }
            resolveBlock(i.elseBody);
            return;
        }
        case StmtKind::Select: {
            auto& sel = static_cast<SelectStmt&>(s);
            if (sel.subject)
                resolveExpr(*sel.subject);
            for (SelectStmt::Case& c : sel.cases) {
                for (ExprPtr& l : c.labels)
                    resolveExpr(*l);
                resolveBlock(c.body);
            }
            resolveBlock(sel.elseBody);
            return;
        }
        case StmtKind::Do: {
            auto& d = static_cast<DoStmt&>(s);
            if (d.condition)
                resolveExpr(*d.condition);
            m_loops.push_back(ExitKind::Do);
            resolveBlock(d.body);
            m_loops.pop_back();
            return;
        }
        case StmtKind::For: {
            auto& f = static_cast<ForStmt&>(s);
            // Without a counter the header was not read, so the whole loop is skipped.
            if (!f.counter)
                return;
            resolveExpr(*f.from);
            resolveExpr(*f.to);
            if (f.step)
                resolveExpr(*f.step);
            // The counter follows the rules of an assignment, so the name of a procedure or
            // builtin that is no variable is refused.
            resolveTargetName(*f.counter);
            m_loops.push_back(ExitKind::For);
            resolveBlock(f.body);
            m_loops.pop_back();
            return;
        }
        case StmtKind::With: {
            auto& w = static_cast<WithStmt&>(s);
            // Resolved before the new slot is pushed, so in a nested "With .child" the dot refers
            // to the outer With.
            if (w.object)
                resolveExpr(*w.object);
            w.slot = hiddenSlot();
            m_withSlots.push_back(w.slot);
            resolveBlock(w.body);
            m_withSlots.pop_back();
            return;
        }
        case StmtKind::Exit: {
            const ExitKind k = static_cast<ExitStmt&>(s).what;
            // At script level m_proc is null, which makes both Exit Sub and Exit Function errors
            // there.
            if (k == ExitKind::Sub && !(m_proc && !m_proc->isFunction))
                error(s.pos, QStringLiteral("'Exit Sub' outside a Sub"));
            else if (k == ExitKind::Function && !(m_proc && m_proc->isFunction))
                error(s.pos, QStringLiteral("'Exit Function' outside a Function"));
            else if (k == ExitKind::Do && !inLoop(ExitKind::Do))
                error(s.pos, QStringLiteral("'Exit Do' outside a Do loop"));
            else if (k == ExitKind::For && !inLoop(ExitKind::For))
                error(s.pos, QStringLiteral("'Exit For' outside a For loop"));
            return;
        }
        case StmtKind::OnError: return;
        }
    }
};

} // namespace

// Changes the program in place, even when it returns errors. Sorting is needed because procedures
// are walked before script-level code that may stand above them; the stable sort keeps messages at
// the same position in the order they were found.
std::vector<Diagnostic> resolve(Program& program, const QStringList& predeclared)
{
    std::vector<Diagnostic> errors = Resolver(program, predeclared).run();
    std::stable_sort(errors.begin(), errors.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
    });
    return errors;
}

} // namespace qorx::script
