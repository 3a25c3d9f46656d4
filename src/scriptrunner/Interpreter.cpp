#include "InterpreterInternal.h"

#include "Builtins.h"
#include "ColumnCheck.h"
#include "ErrObject.h"
#include "QorxError.h"
#include "ValueOps.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <optional>

namespace qorx::script {

namespace detail {

QString where(SourcePos pos)
{
    return QStringLiteral(" (line %1, column %2)").arg(pos.line).arg(pos.column);
}

void fail(long number, SourcePos pos, const QString& detail)
{
    QString text = errorText(number);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    throw ScriptError(number, text + where(pos), pos);
}

void placed(const ScriptError& e, SourcePos pos)
{
    if (e.pos().isKnown())
        throw e;
    const QString description = e.raisedByScript() ? e.description() : e.description() + where(pos);
    throw ScriptError(e.number(), description, pos, e.source(), e.raisedByScript());
}

} // namespace detail

using detail::fail;
using detail::placed;
using detail::where;

namespace {

// Deep enough for any generated script; a runaway recursion stops with "Out of stack space", at
// this depth or where the thread's stack runs short, whichever comes first.
constexpr int kMaxDepth = 2000;

// The most arguments a built-in's call site hands over where they lie without a frame.
constexpr size_t kPlaced = 4;

} // namespace

Interpreter::Interpreter(const Program& program)
    : m_program(program), m_globals(program.globalNames.size()), m_scriptFrame(std::make_unique<Frame>()),
      m_errObject(std::make_shared<ErrObject>())
{
    m_err = m_errObject.get();
    m_errRef = m_errObject;
    m_frame = m_scriptFrame.get();
}

Interpreter::~Interpreter() = default;

ObjectRef Interpreter::createObject(const QString& progId)
{
    ObjectRef o = m_factory ? m_factory(progId) : nullptr;
    if (!o)
        throw QorxError(err::CannotCreateObject, QString(),
                        errorText(err::CannotCreateObject) + QStringLiteral(": '%1'").arg(progId));
    return o;
}

Value* Interpreter::global(const QString& name)
{
    // Found by a table made at the first question: a runner sets two objects per target table,
    // and a script may list tens of thousands of tables.
    if (m_globalIndex.isEmpty())
        for (size_t i = m_program.globalNames.size(); i-- > 0;)
            m_globalIndex.insert(m_program.globalNames[i].toCaseFolded(), int(i));
    const auto it = m_globalIndex.constFind(name.toCaseFolded());
    return it == m_globalIndex.constEnd() ? nullptr : &m_globals[size_t(*it)];
}

int Interpreter::procedureIndex(const QString& name) const
{
    for (size_t i = 0; i < m_program.procedures.size(); ++i)
        if (m_program.procedures[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void Interpreter::runScriptLevel()
{
    m_frame = m_scriptFrame.get();
    execBlock(m_program.statements);
}

Value Interpreter::call(int procedureIndex)
{
    return callProcedure(procedureIndex, ArgList{}, m_program.procedures[size_t(procedureIndex)]->pos);
}

void Interpreter::located(const QorxError& e, SourcePos pos)
{
    throw ScriptError(e.number(), e.description() + where(pos), pos, e.source());
}

// ---------------------------------------------------------------------------------------------
// Expressions

Value Interpreter::eval(const Expr& e)
{
    if (m_stack.exhausted())
        fail(28, e.pos);
    // A dispatcher with nothing of its own to keep, as exec is.
    switch (e.kind) {
    case ExprKind::Literal: return static_cast<const LiteralExpr&>(e).value;
    case ExprKind::Name: return nameValue(static_cast<const NameExpr&>(e));
    case ExprKind::Member: return evalMember(static_cast<const MemberExpr&>(e));
    case ExprKind::Call: return evalCall(static_cast<const CallExpr&>(e));
    case ExprKind::Unary: return evalUnary(static_cast<const UnaryExpr&>(e));
    case ExprKind::Binary: return evalBinary(static_cast<const BinaryExpr&>(e));
    case ExprKind::Paren: return eval(*static_cast<const ParenExpr&>(e).inner);
    }
    return Value();
}

namespace {

std::optional<ops::Comparison> comparisonOf(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Equal: return ops::Comparison::Equal;
    case BinaryOp::NotEqual: return ops::Comparison::NotEqual;
    case BinaryOp::Less: return ops::Comparison::Less;
    case BinaryOp::Greater: return ops::Comparison::Greater;
    case BinaryOp::LessEqual: return ops::Comparison::LessOrEqual;
    case BinaryOp::GreaterEqual: return ops::Comparison::GreaterOrEqual;
    default: return std::nullopt;
    }
}

// Whether reading the expression can run nothing else: a constant or a variable.
bool readsOnly(const Expr& e)
{
    return e.kind == ExprKind::Literal ||
           (e.kind == ExprKind::Name && static_cast<const NameExpr&>(e).role == NameRole::Variable);
}

} // namespace

// The conditions of a row's If and Do statements are mostly a comparison with a constant, "Err"
// or "Not rs.EOF": each is answered without the operator's value, without a copy of a variable's
// text that is only compared, and without asking Err's default member through the object.
bool Interpreter::truth(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Binary: {
        const auto& b = static_cast<const BinaryExpr&>(e);
        const std::optional<ops::Comparison> comparison = comparisonOf(b.op);
        // Where the right operand reads only, nothing can change the left one while it is read.
        if (!comparison || !readsOnly(*b.right))
            break;
        Value leftHolder;
        Value rightHolder;
        const Value& left = operand(*b.left, leftHolder);
        const Value& right = operand(*b.right, rightHolder);
        try {
            return ops::isTrue(ops::compare(*comparison, left, right));
        } catch (const QorxError& x) {
            located(x, b.pos);
        }
        break;
    }
    case ExprKind::Unary: {
        const auto& u = static_cast<const UnaryExpr&>(e);
        if (u.op != UnaryOp::Not || u.operand->kind == ExprKind::Unary)
            break;
        Value holder;
        const Value& v = operand(*u.operand, holder);
        if (v.kind() == Value::Kind::Boolean)
            return !v.boolean();
        try {
            return ops::isTrue(ops::logicalNot(v));
        } catch (const QorxError& x) {
            located(x, u.pos);
        }
        break;
    }
    case ExprKind::Call:
        // IsNull(x) and its like: the built-in is asked without the walk of an expression.
        if (const auto& c = static_cast<const CallExpr&>(e); c.plan.placedBuiltin)
            return ops::isTrue(callPlaced(c));
        break;
    case ExprKind::Name:
        // Err's default member is its Number.
        if (static_cast<const NameExpr&>(e).role == NameRole::ErrObject)
            return m_err->number() != 0;
        break;
    default: break;
    }
    return ops::isTrue(eval(e));
}

Value Interpreter::evalMember(const MemberExpr& m)
{
    Value holder;
    return member(objectFor(m, nullptr, holder), m, Access::Get, ArgList{}, nullptr);
}

Value Interpreter::nameValue(const NameExpr& n)
{
    switch (n.role) {
    case NameRole::Variable: return *slot(n.slot);
    case NameRole::Procedure: return callProcedure(n.index, ArgList{}, n.pos);
    case NameRole::Builtin: return callBuiltin(n.index, ArgList{}, n.pos);
    case NameRole::ErrObject: return Value(m_errRef);
    case NameRole::Unresolved: break;
    }
    fail(err::TypeMismatch, n.pos, n.name);
}

// A run of unary operators, applied from the innermost out in a loop.
Value Interpreter::evalUnary(const UnaryExpr& u)
{
    QVarLengthArray<const UnaryExpr*, 8> run{&u};
    while (run.back()->operand->kind == ExprKind::Unary)
        run.push_back(static_cast<const UnaryExpr*>(run.back()->operand.get()));
    Value v = eval(*run.back()->operand);
    for (auto it = run.rbegin(); it != run.rend(); ++it) {
        try {
            v = (*it)->op == UnaryOp::Negate ? ops::negate(v) : ops::logicalNot(v);
        } catch (const QorxError& x) {
            located(x, (*it)->pos);
        }
    }
    return v;
}

namespace {

// Fills a plan for a chain "a & b & ..." of constants and variables (see JoinPlan), or says that
// the chain is none.
void planPieces(const BinaryExpr& b)
{
    JoinPlan& plan = b.join;
    plan.state = JoinPlan::State::No;
    std::vector<const BinaryExpr*> chain{&b};
    while (chain.back()->left->kind == ExprKind::Binary)
        chain.push_back(static_cast<const BinaryExpr*>(chain.back()->left.get()));
    for (const BinaryExpr* link : chain)
        if (link->op != BinaryOp::Concat || !readsOnly(*link->right))
            return;
    if (!readsOnly(*chain.back()->left))
        return;
    std::reverse(chain.begin(), chain.end());
    plan.pieces.push_back(chain.front()->left.get());
    for (const BinaryExpr* link : chain)
        plan.pieces.push_back(link->right.get());
    plan.joins = std::move(chain);
    plan.state = JoinPlan::State::Yes;
}

} // namespace

// A chain of "&" over constants and variables (a lookup's condition, "code = '" & x & "'") joins
// its pieces in a room of its own, which the text it gives shares: once that text is dropped, as
// an argument is after its call, the next run joins in the same room instead of making a text for
// each operator of each row. Nothing runs while the pieces are read, so the room is not in use by
// another run of the chain. Null when every piece is Null, as "&" gives it.
Value Interpreter::joinPieces(const BinaryExpr& b)
{
    constexpr qsizetype kMostRoom = 4096;
    QString& room = b.room;
    if (!room.isDetached() || room.capacity() > kMostRoom)
        room = QString();
    room.resize(0);
    const std::vector<const Expr*>& pieces = b.join.pieces;
    bool allNull = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Value unused;
        const Value& piece = operand(*pieces[i], unused);
        try {
            ops::appendText(room, piece);
        } catch (const QorxError& e) {
            // The first piece is the left operand of the first "&", whose place an error takes.
            located(e, b.join.joins[i == 0 ? 0 : i - 1]->pos);
        }
        allNull = allNull && piece.isNull();
    }
    return allNull ? Value::null() : Value(room);
}

// "a & b & c ..." leans left as deep as it is long: the operators are applied in a loop from the
// innermost out, each left operand before its right one as always.
Value Interpreter::evalBinary(const BinaryExpr& b)
{
    if (b.op == BinaryOp::Concat) {
        if (b.join.state == JoinPlan::State::Unknown)
            planPieces(b);
        if (b.join.state == JoinPlan::State::Yes)
            return joinPieces(b);
    }
    QVarLengthArray<const BinaryExpr*, 16> chain{&b};
    while (chain.back()->left->kind == ExprKind::Binary)
        chain.push_back(static_cast<const BinaryExpr*>(chain.back()->left.get()));
    Value left = eval(*chain.back()->left);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Value holder;
        left = apply(**it, std::move(left), operand(*(*it)->right, holder));
    }
    return left;
}

Value Interpreter::apply(const BinaryExpr& b, Value left, const Value& right)
{
    try {
        switch (b.op) {
        case BinaryOp::Concat: return ops::concat(std::move(left), right);
        case BinaryOp::Add: return ops::add(left, right);
        case BinaryOp::Subtract: return ops::subtract(left, right);
        case BinaryOp::Multiply: return ops::multiply(left, right);
        case BinaryOp::Divide: return ops::divide(left, right);
        case BinaryOp::IntDivide: return ops::intDivide(left, right);
        case BinaryOp::Mod: return ops::modulo(left, right);
        case BinaryOp::Equal: return ops::compare(ops::Comparison::Equal, left, right);
        case BinaryOp::NotEqual: return ops::compare(ops::Comparison::NotEqual, left, right);
        case BinaryOp::Less: return ops::compare(ops::Comparison::Less, left, right);
        case BinaryOp::Greater: return ops::compare(ops::Comparison::Greater, left, right);
        case BinaryOp::LessEqual: return ops::compare(ops::Comparison::LessOrEqual, left, right);
        case BinaryOp::GreaterEqual: return ops::compare(ops::Comparison::GreaterOrEqual, left, right);
        case BinaryOp::Is: return Value(ops::sameObject(left, right));
        case BinaryOp::And: return ops::logicalAnd(left, right);
        case BinaryOp::Or: return ops::logicalOr(left, right);
        case BinaryOp::Xor: return ops::logicalXor(left, right);
        }
    } catch (const QorxError& e) {
        located(e, b.pos);
    }
    return Value();
}

Value Interpreter::objectOf(const MemberExpr& m)
{
    return m.object ? eval(*m.object) : *slot(m.withSlot);
}

namespace {

// Whether evaluating the arguments can run a procedure of the script, which could assign the
// variable that the member is called on.
bool argumentsRunScript(const std::vector<ExprPtr>& args)
{
    std::vector<const Expr*> todo;
    for (const ExprPtr& a : args)
        if (a)
            todo.push_back(a.get());
    while (!todo.empty()) {
        const Expr& e = *todo.back();
        todo.pop_back();
        if (e.kind == ExprKind::Name) {
            const NameRole role = static_cast<const NameExpr&>(e).role;
            if (role == NameRole::Procedure || role == NameRole::Unresolved)
                return true;
        }
        pushSubexpressions(e, todo);
    }
    return false;
}

} // namespace

// The object a member is called on. Where a variable (or a With block) holds it and nothing
// evaluated before the call can assign that variable, the variable itself, without a counted
// copy of the object for every call; `holder` keeps the object otherwise. `args` is null for a
// member reached without arguments.
const Value& Interpreter::objectFor(const MemberExpr& m, const std::vector<ExprPtr>* args, Value& holder)
{
    if (args && m.cache.argumentsRunScript < 0)
        m.cache.argumentsRunScript = argumentsRunScript(*args) ? 1 : 0;
    if (!args || m.cache.argumentsRunScript == 0) {
        if (!m.object)
            return *slot(m.withSlot);
        if (m.object->kind == ExprKind::Name) {
            const auto& n = static_cast<const NameExpr&>(*m.object);
            if (n.role == NameRole::Variable)
                return *slot(n.slot);
        }
    }
    holder = objectOf(m);
    return holder;
}

// A member may write back to an argument passed by reference; where that argument is the very
// variable holding the object, the object is kept by a copy for the call.
const Value& Interpreter::unaliased(const Value& object, const ArgList& args, Value& holder)
{
    if (&object == &holder)
        return object;
    for (int i = 0; i < args.count; ++i)
        if (args.items[i] == &object) {
            holder = object;
            return holder;
        }
    return object;
}

namespace {

Procedure::Shortcut shortcutOf(const Procedure& p)
{
    if (p.shortcut == Procedure::Shortcut::Unknown)
        p.shortcut = isColumnCheck(p) ? Procedure::Shortcut::ColumnCheck : Procedure::Shortcut::None;
    return p.shortcut;
}

void makePlan(const std::vector<ExprPtr>& exprs, ArgumentPlan& plan, const Procedure* byRefTo, bool readOnly)
{
    using Pass = ArgumentPlan::Pass;
    // A built-in only reads its arguments, and so does a column check (it assigns none of its
    // parameters): a constant is handed over where it lies.
    const bool reads = readOnly || (byRefTo && shortcutOf(*byRefTo) == Procedure::Shortcut::ColumnCheck);
    plan.passes.assign(exprs.size(), Pass::Evaluated);
    for (size_t i = 0; i < exprs.size(); ++i) {
        const Expr* e = exprs[i].get();
        if (!e) {
            plan.passes[i] = Pass::LeftOut;
        } else if (reads && e->kind == ExprKind::Literal) {
            plan.passes[i] = Pass::InPlace;
        } else if (e->kind == ExprKind::Name) {
            // A variable passed on its own is passed by reference (unless the procedure takes the
            // parameter ByVal, which copies it anyway).
            const bool byRef = !byRefTo || (i < byRefTo->params.size() && byRefTo->params[i].byRef);
            if (static_cast<const NameExpr&>(*e).role == NameRole::Variable && byRef)
                plan.passes[i] = Pass::ByReference;
        }
    }
    plan.evaluates = std::find(plan.passes.begin(), plan.passes.end(), Pass::Evaluated) != plan.passes.end();
    plan.columnCheck = reads && !readOnly && exprs.size() == 3 && plan.passes[0] != Pass::LeftOut &&
                       plan.passes[1] == Pass::InPlace &&
                       (plan.passes[2] == Pass::InPlace || plan.passes[2] == Pass::ByReference);
    plan.to = byRefTo;
    plan.readOnly = readOnly;
    plan.made = true;
}

} // namespace

// Where an argument that is not Evaluated lies (null for one left out).
Value* Interpreter::inPlace(const Expr* e, ArgumentPlan::Pass pass)
{
    using Pass = ArgumentPlan::Pass;
    switch (pass) {
    case Pass::InPlace: return const_cast<Value*>(&static_cast<const LiteralExpr&>(*e).value);
    case Pass::ByReference: return slot(static_cast<const NameExpr&>(*e).slot);
    case Pass::LeftOut:
    case Pass::Evaluated: break;
    }
    return nullptr;
}

void Interpreter::evalArgs(const std::vector<ExprPtr>& exprs, ArgumentPlan& plan, Arguments& args,
                           const Procedure* byRefTo, bool readOnly)
{
    using Pass = ArgumentPlan::Pass;
    if (!plan.made || plan.to != byRefTo || plan.readOnly != readOnly)
        makePlan(exprs, plan, byRefTo, readOnly);
    const size_t count = exprs.size();
    const Pass* passes = plan.passes.data();
    for (size_t i = 0; i < count; ++i) {
        const Expr* e = exprs[i].get();
        if (passes[i] == Pass::Evaluated)
            args.hold(i, [&] { return eval(*e); });
        else
            args.slot(i) = inPlace(e, passes[i]);
    }
}

Value Interpreter::evalCall(const CallExpr& c)
{
    const Expr& callee = *c.callee;
    if (callee.kind == ExprKind::Name) {
        const auto& n = static_cast<const NameExpr&>(callee);
        switch (n.role) {
        case NameRole::Procedure: {
            if (c.plan.columnCheck)
                return callColumnCheck(c);
            Arguments args(c.args.size());
            evalArgs(c.args, c.plan, args, m_program.procedures[size_t(n.index)].get());
            return callProcedure(n.index, args, n.pos);
        }
        case NameRole::Builtin: {
            if (c.plan.placedBuiltin)
                return callPlaced(c);
            Arguments args(c.args.size());
            evalArgs(c.args, c.plan, args, nullptr, true);
            if (!c.plan.evaluates && c.args.size() <= kPlaced)
                c.plan.placedBuiltin = builtins()[size_t(n.index)].call;
            return callBuiltin(n.index, args.list(), n.pos);
        }
        case NameRole::Variable: {
            Arguments args(c.args.size());
            evalArgs(c.args, c.plan, args, nullptr);
            return index(*slot(n.slot), args.list(), Access::Get, nullptr, c.pos);
        }
        default: fail(err::TypeMismatch, n.pos, n.name);
        }
    }
    if (callee.kind == ExprKind::Member) {
        const auto& m = static_cast<const MemberExpr&>(callee);
        Value holder;
        const Value& object = objectFor(m, &c.args, holder);
        Arguments args(c.args.size());
        evalArgs(c.args, c.plan, args, nullptr);
        return member(unaliased(object, args.list(), holder), m, Access::Get, args.list(), nullptr);
    }
    const Value target = eval(callee);
    Arguments args(c.args.size());
    evalArgs(c.args, c.plan, args, nullptr);
    return index(target, args.list(), Access::Get, nullptr, c.pos);
}

// A column check that the call's separator and column are given to (the record writer's, called
// for every field of every row) is answered at the call site, without a frame of arguments or a
// call of the procedure: whether it passes, with `place` where its value lies, the variable passed
// or `holder` that the argument is evaluated into. Deeper than a call may go, it does not pass, so
// that the call itself fails as any other.
bool Interpreter::checkedAtSite(const CallExpr& c, Value& holder, const Value*& place)
{
    const ArgumentPlan::Pass pass = c.plan.passes[0];
    if (pass == ArgumentPlan::Pass::Evaluated) {
        holder = eval(*c.args[0]);
        place = &holder;
    } else {
        place = inPlace(c.args[0].get(), pass);
    }
    return m_depth < kMaxDepth && !m_stack.exhausted() &&
           checkedColumn(*place, static_cast<const LiteralExpr&>(*c.args[1]).value);
}

// A column check that does not pass runs its statements as written, with the value the call site
// evaluated or the variable it passes by reference.
Value Interpreter::failedCheck(const CallExpr& c, const Value* place)
{
    const auto& n = static_cast<const NameExpr&>(*c.callee);
    Value* places[3] = {const_cast<Value*>(place), inPlace(c.args[1].get(), c.plan.passes[1]),
                        inPlace(c.args[2].get(), c.plan.passes[2])};
    return callProcedure(n.index, ArgList{places, 3}, n.pos);
}

Value Interpreter::callColumnCheck(const CallExpr& c)
{
    Value holder;
    const Value* place;
    if (!checkedAtSite(c, holder, place))
        return failedCheck(c, place);
    return place == &holder ? std::move(holder) : *place;
}

// An operand that is neither a constant nor a variable. A column check that passes gives its value
// where it lies, as a variable's is read.
const Value& Interpreter::evaluated(const Expr& e, Value& holder)
{
    if (e.kind == ExprKind::Call && static_cast<const CallExpr&>(e).plan.columnCheck && !m_stack.exhausted()) {
        const auto& c = static_cast<const CallExpr&>(e);
        const Value* place;
        if (checkedAtSite(c, holder, place))
            return *place;
        holder = failedCheck(c, place);
        return holder;
    }
    holder = eval(e);
    return holder;
}

// An element of an array, or the default member of an object called with arguments. For a Let
// on an array only the index is checked here; the caller stores the value.
Value Interpreter::index(const Value& target, const ArgList& args, Access access, const Value* assigned, SourcePos pos)
{
    try {
        if (target.isArray()) {
            if (args.count != 1)
                fail(err::SubscriptOutOfRange, pos);
            const qint32 i = ops::toLong(args[0]);
            const std::vector<Value>& items = target.array()->items;
            if (i < 0 || size_t(i) >= items.size())
                fail(err::SubscriptOutOfRange, pos);
            return assigned ? Value() : items[size_t(i)];
        }
        if (target.isObject() && target.object()) {
            HostObject& o = *target.object();
            const MemberId member = o.defaultMember();
            if (member == NoMember)
                fail(err::MemberNotSupported, pos);
            try {
                return o.invoke(member, access, args, assigned);
            } catch (const ScriptError& e) {
                placed(e, pos);
            }
        }
    } catch (const QorxError& e) {
        located(e, pos);
    }
    fail(err::TypeMismatch, pos);
}

Value Interpreter::member(const Value& object, const MemberExpr& m, Access access, const ArgList& args, const Value* assigned)
{
    if (!object.isObject())
        fail(err::ObjectRequired, m.pos, QLatin1Char('\'') + m.name + QLatin1Char('\''));
    HostObject* o = object.object().get();
    if (!o)
        fail(err::ObjectNotSet, m.pos);
    const void* key = o->bindingKey();
    if (m.cache.key != key) {
        const MemberId id = o->bind(m.name);
        if (id == NoMember)
            fail(err::MemberNotSupported, m.pos, QLatin1Char('\'') + m.name + QLatin1Char('\''));
        m.cache.key = key;
        m.cache.member = id;
        m.cache.arity = -1;
        m.cache.bound = {};
    }
    try {
        if (!assigned) {
            if (m.cache.arity != args.count) {
                m.cache.bound = o->bindCall(m.cache.member, args.count);
                m.cache.arity = args.count;
            }
            if (m.cache.bound.call)
                return m.cache.bound.call(*o, m.cache.bound.binding, args);
        }
        return o->invoke(m.cache.member, access, args, assigned);
    } catch (const QorxError& e) {
        located(e, m.pos);
    } catch (const ScriptError& e) {
        placed(e, m.pos);
    }
}

// A column check that its first argument passes gives that argument back: one evaluated for the
// call is handed on, not copied and dropped, as the record writer checks most fields of a row so.
Value Interpreter::callProcedure(int procedureIndex, Arguments& args, SourcePos pos)
{
    const Procedure& p = *m_program.procedures[size_t(procedureIndex)];
    if (shortcutOf(p) == Procedure::Shortcut::ColumnCheck && m_depth < kMaxDepth && !m_stack.exhausted() &&
        checkedColumn(args.list()))
        return args.take(0);
    return callProcedure(procedureIndex, args.list(), pos);
}

Value Interpreter::callProcedure(int procedureIndex, const ArgList& args, SourcePos pos)
{
    const Procedure& p = *m_program.procedures[size_t(procedureIndex)];
    if (m_depth >= kMaxDepth || m_stack.exhausted())
        fail(28, pos);
    if (shortcutOf(p) == Procedure::Shortcut::ColumnCheck && checkedColumn(args))
        return args[0];
    Frame frame;
    frame.storage.resize(p.localCount);
    frame.refs.resize(p.localCount);
    for (qsizetype i = 0; i < frame.refs.size(); ++i)
        frame.refs[i] = &frame.storage[i];
    for (size_t i = 0; i < p.params.size() && i < size_t(args.count); ++i) {
        if (!args.items[i])
            continue;
        if (p.params[i].byRef)
            frame.refs[qsizetype(i)] = args.items[i];
        else
            frame.storage[qsizetype(i)] = *args.items[i];
    }
    struct Enter
    {
        Interpreter& self;
        Frame* previous;
        Enter(Interpreter& s, Frame* f) : self(s), previous(s.m_frame)
        {
            self.m_frame = f;
            ++self.m_depth;
        }
        ~Enter()
        {
            self.m_frame = previous;
            --self.m_depth;
        }
    } enter(*this, &frame);
    execBlock(p.body);
    return p.isFunction ? std::move(frame.storage[qsizetype(p.resultSlot)]) : Value();
}

// IsNull(x), UCase(x), Space(16): a call whose arguments are all constants or variables hands them
// over where they lie, with no frame of temporaries to set up, to the built-in's function that its
// site keeps.
Value Interpreter::callPlaced(const CallExpr& c)
{
    Value* placed[kPlaced];
    for (size_t i = 0; i < c.args.size(); ++i)
        placed[i] = inPlace(c.args[i].get(), c.plan.passes[i]);
    return callBuiltin(c.plan.placedBuiltin, ArgList{placed, int(c.args.size())}, c.callee->pos);
}

Value Interpreter::callBuiltin(int builtinIndex, const ArgList& args, SourcePos pos)
{
    return callBuiltin(builtins()[size_t(builtinIndex)].call, args, pos);
}

Value Interpreter::callBuiltin(Value (*call)(Interpreter&, const ArgList&), const ArgList& args, SourcePos pos)
{
    try {
        return call(*this, args);
    } catch (const QorxError& e) {
        located(e, pos);
    } catch (const ScriptError& e) {
        placed(e, pos);
    }
}

} // namespace qorx::script
