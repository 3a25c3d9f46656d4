#include "InterpreterInternal.h"

#include "QorxError.h"
#include "TextRoom.h"
#include "ValueOps.h"

#include <algorithm>

namespace qorx::script {

using detail::fail;

namespace {

bool reachesOnlyItsOwn(const Procedure& p, const Program& program);

// Whether the expressions reach no variable but the procedure's own (see Procedure::reach).
bool ownVariablesOnly(std::vector<const Expr*> todo, const Program& program)
{
    while (!todo.empty()) {
        const Expr& e = *todo.back();
        todo.pop_back();
        if (e.kind == ExprKind::Name) {
            const auto& n = static_cast<const NameExpr&>(e);
            if (n.role == NameRole::Unresolved || (n.role == NameRole::Variable && n.slot.frame != Slot::Frame::Local) ||
                (n.role == NameRole::Procedure && !reachesOnlyItsOwn(*program.procedures[size_t(n.index)], program)))
                return false;
        } else if (e.kind == ExprKind::Member) {
            if (const auto& m = static_cast<const MemberExpr&>(e); !m.object && m.withSlot.frame != Slot::Frame::Local)
                return false;
        }
        pushSubexpressions(e, todo);
    }
    return true;
}

bool ownVariablesOnly(const Block& block, const Program& program)
{
    std::vector<const Expr*> exprs;
    std::vector<const Block*> blocks{&block};
    while (!blocks.empty()) {
        const Block& b = *blocks.back();
        blocks.pop_back();
        for (const StmtPtr& stmt : b) {
            switch (stmt->kind) {
            case StmtKind::Dim:
                for (const DimStmt::Item& item : static_cast<const DimStmt&>(*stmt).items)
                    exprs.push_back(item.name.get());
                break;
            case StmtKind::Assign: {
                const auto& a = static_cast<const AssignStmt&>(*stmt);
                exprs.insert(exprs.end(), {a.target.get(), a.value.get()});
                break;
            }
            case StmtKind::Call: {
                const auto& c = static_cast<const CallStmt&>(*stmt);
                exprs.push_back(c.callee.get());
                for (const ExprPtr& arg : c.args)
                    if (arg)
                        exprs.push_back(arg.get());
                break;
            }
            case StmtKind::If:
                for (const IfStmt::Branch& branch : static_cast<const IfStmt&>(*stmt).branches) {
                    exprs.push_back(branch.condition.get());
                    blocks.push_back(&branch.body);
                }
                blocks.push_back(&static_cast<const IfStmt&>(*stmt).elseBody);
                break;
            case StmtKind::Select: {
                const auto& sel = static_cast<const SelectStmt&>(*stmt);
                exprs.push_back(sel.subject.get());
                for (const SelectStmt::Case& c : sel.cases) {
                    for (const ExprPtr& label : c.labels)
                        exprs.push_back(label.get());
                    blocks.push_back(&c.body);
                }
                blocks.push_back(&sel.elseBody);
                break;
            }
            case StmtKind::Do: {
                const auto& d = static_cast<const DoStmt&>(*stmt);
                if (d.condition)
                    exprs.push_back(d.condition.get());
                blocks.push_back(&d.body);
                break;
            }
            case StmtKind::For: {
                const auto& f = static_cast<const ForStmt&>(*stmt);
                exprs.insert(exprs.end(), {f.counter.get(), f.from.get(), f.to.get()});
                if (f.step)
                    exprs.push_back(f.step.get());
                blocks.push_back(&f.body);
                break;
            }
            case StmtKind::With: {
                const auto& w = static_cast<const WithStmt&>(*stmt);
                if (w.slot.frame != Slot::Frame::Local)
                    return false;
                exprs.push_back(w.object.get());
                blocks.push_back(&w.body);
                break;
            }
            case StmtKind::Exit:
            case StmtKind::OnError: break;
            }
        }
    }
    return ownVariablesOnly(std::move(exprs), program);
}

// A procedure met again while its reach is being worked out (a recursion) counts as reaching
// further: what it reaches is not known yet.
bool reachesOnlyItsOwn(const Procedure& p, const Program& program)
{
    using Reach = Procedure::Reach;
    if (p.reach == Reach::Unknown) {
        p.reach = Reach::Looking;
        p.reach = ownVariablesOnly(p.body, program) ? Reach::Own : Reach::Wider;
    }
    return p.reach == Reach::Own;
}

// Fills a plan for "x = x & ..." (see AppendPlan), or says that the statement has none.
void planAppend(const AssignStmt& a, const Program& program)
{
    AppendPlan& plan = a.append;
    plan.state = AppendPlan::State::No;
    if (a.isSet || a.target->kind != ExprKind::Name || a.value->kind != ExprKind::Binary)
        return;
    const auto& target = static_cast<const NameExpr&>(*a.target);
    if (target.role != NameRole::Variable)
        return;
    std::vector<const BinaryExpr*> chain{static_cast<const BinaryExpr*>(a.value.get())};
    while (chain.back()->op == BinaryOp::Concat && chain.back()->left->kind == ExprKind::Binary)
        chain.push_back(static_cast<const BinaryExpr*>(chain.back()->left.get()));
    if (chain.back()->op != BinaryOp::Concat || chain.back()->left->kind != ExprKind::Name)
        return;
    const auto& first = static_cast<const NameExpr&>(*chain.back()->left);
    if (first.role != NameRole::Variable || first.slot.frame != target.slot.frame || first.slot.index != target.slot.index)
        return;
    std::vector<const Expr*> todo;
    for (const BinaryExpr* b : chain)
        todo.push_back(b->right.get());
    while (!todo.empty()) {
        const Expr& e = *todo.back();
        todo.pop_back();
        switch (e.kind) {
        case ExprKind::Name: {
            const auto& n = static_cast<const NameExpr&>(e);
            if (n.role == NameRole::Unresolved)
                return;
            if (n.role == NameRole::Procedure && !reachesOnlyItsOwn(*program.procedures[size_t(n.index)], program))
                plan.callsProcedures = true;
            if (n.role == NameRole::Variable)
                plan.reads.push_back(&n);
            break;
        }
        case ExprKind::Member:
            if (const auto& m = static_cast<const MemberExpr&>(e); !m.object)
                plan.withSlots.push_back(m.withSlot);
            break;
        default: break;
        }
        pushSubexpressions(e, todo);
    }
    std::reverse(chain.begin(), chain.end());
    plan.chain = std::move(chain);
    plan.state = AppendPlan::State::Yes;
}

// A new text that nobody else holds goes into the room the variable's old text had, when that is
// no one else's either: a row built by "x = a" and then "x = x & b ..." then grows its text once
// for the whole run instead of several times a row. Copying is no dearer than making the new text
// was; a room much larger than the text is let go, so that one long text is not kept for good.
// A short text held elsewhere too (a field's value of the current row) is copied as well: its
// holder then keeps the only reference and can write the next row's value into the same room.
bool reuseText(QString& room, const QString& text)
{
    constexpr qsizetype kLeastRoom = 4096;
    constexpr qsizetype kCopiedShared = 256;
    if (!room.isDetached() || (!text.isDetached() && text.size() > kCopiedShared) ||
        room.capacity() < text.size() || room.capacity() > std::max(kLeastRoom, 4 * text.size()))
        return false;
    return replaceInRoom(room, text);
}

// Fills a plan for "x = a & b & ..." whose first piece is not x (see JoinPlan), or says that the
// statement has none.
void planJoin(const AssignStmt& a)
{
    JoinPlan& plan = a.join;
    plan.state = JoinPlan::State::No;
    if (a.isSet || a.target->kind != ExprKind::Name || a.value->kind != ExprKind::Binary ||
        static_cast<const NameExpr&>(*a.target).role != NameRole::Variable)
        return;
    std::vector<const BinaryExpr*> chain{static_cast<const BinaryExpr*>(a.value.get())};
    if (chain.back()->op != BinaryOp::Concat)
        return;
    while (chain.back()->left->kind == ExprKind::Binary &&
           static_cast<const BinaryExpr&>(*chain.back()->left).op == BinaryOp::Concat)
        chain.push_back(static_cast<const BinaryExpr*>(chain.back()->left.get()));
    std::reverse(chain.begin(), chain.end());
    plan.pieces.push_back(chain.front()->left.get());
    for (const BinaryExpr* b : chain)
        plan.pieces.push_back(b->right.get());
    plan.joins = std::move(chain);
    plan.state = JoinPlan::State::Yes;
}

// Whether the statement is "x = a & x", whose a prependInPlace puts in front of x's text.
bool isPrepend(const AssignStmt& a)
{
    if (a.isSet || a.target->kind != ExprKind::Name || a.value->kind != ExprKind::Binary)
        return false;
    const auto& join = static_cast<const BinaryExpr&>(*a.value);
    const auto& target = static_cast<const NameExpr&>(*a.target);
    if (join.op != BinaryOp::Concat || join.right->kind != ExprKind::Name || target.role != NameRole::Variable)
        return false;
    const auto& last = static_cast<const NameExpr&>(*join.right);
    return last.role == NameRole::Variable && last.slot.frame == target.slot.frame &&
           last.slot.index == target.slot.index;
}

// The first way that the statement's shape allows, in the order the ways are tried.
AssignStmt::Path pathOf(const AssignStmt& a, const Program& program)
{
    using Path = AssignStmt::Path;
    if (a.append.state == AppendPlan::State::Unknown)
        planAppend(a, program);
    if (a.append.state == AppendPlan::State::Yes)
        return Path::Append;
    if (isPrepend(a))
        return Path::Prepend;
    if (a.join.state == JoinPlan::State::Unknown)
        planJoin(a);
    if (a.join.state == JoinPlan::State::Yes)
        return Path::Join;
    // "x = f.Value", f a variable or the With block's object.
    if (!a.isSet && a.target->kind == ExprKind::Name &&
        static_cast<const NameExpr&>(*a.target).role == NameRole::Variable && a.value->kind == ExprKind::Member) {
        const auto& m = static_cast<const MemberExpr&>(*a.value);
        if (!m.object || (m.object->kind == ExprKind::Name &&
                          static_cast<const NameExpr&>(*m.object).role == NameRole::Variable))
            return Path::CopyMember;
    }
    return Path::General;
}

// The room of a statement under way (appendAfterCalls, joinInRoom), empty, one per statement that
// a procedure it calls may nest; a room much larger than usual is let go afterwards, so that one
// long text is not kept for good.
class StatementRoom
{
public:
    StatementRoom(std::deque<QString>& rooms, size_t& depth) : m_depth(depth)
    {
        if (depth == rooms.size())
            rooms.emplace_back();
        m_room = &rooms[depth];
        m_room->resize(0);
        ++m_depth;
    }
    ~StatementRoom()
    {
        --m_depth;
        if (m_room->capacity() > 4096)
            *m_room = QString();
    }
    StatementRoom(const StatementRoom&) = delete;
    StatementRoom& operator=(const StatementRoom&) = delete;
    QString& text() { return *m_room; }

private:
    size_t& m_depth;
    QString* m_room = nullptr;
};

} // namespace

// "x = x & a & b" appends a and b to the text x holds, where a copy of x would otherwise be made
// for each row a loop builds (a statement whose AppendPlan holds). An error on the way leaves x as
// it was.
bool Interpreter::appendInPlace(const AssignStmt& a)
{
    Value* target = slot(static_cast<const NameExpr&>(*a.target).slot);
    if (!target->isString())
        return false;
    // Operands that read x must see its text as it was before the statement: they are all
    // evaluated before x grows.
    bool readsTarget = a.append.callsProcedures;
    for (const NameExpr* n : a.append.reads)
        readsTarget = readsTarget || slot(n->slot) == target;
    for (const Slot& s : a.append.withSlots)
        readsTarget = readsTarget || slot(s) == target;
    if (readsTarget)
        return appendAfterCalls(a);
    const qsizetype before = target->string().size();
    try {
        for (const BinaryExpr* b : a.append.chain) {
            // No operand reads x here (readsTarget), so a variable's text is read where it lies.
            Value holder;
            const Value& right = operand(*b->right, holder);
            try {
                ops::appendText(target->string(), right);
            } catch (const QorxError& e) {
                located(e, b->pos);
            }
        }
    } catch (...) {
        target->string().truncate(before);
        throw;
    }
    return true;
}

// The same where the operands call procedures of the script or read x themselves (x = x &
// Mid(x, 1, 1)). As the run time does, x's text is taken before them and the statement assigns
// that text with the operands after it: the operands are joined in a room of their own while x
// stays as it is for them, and then appended to x, unless one of them gave x another text (x's
// text, held here too, cannot change in place). Appended, not copied: a loop that grows x by a
// piece of itself takes time in proportion to its rounds.
bool Interpreter::appendAfterCalls(const AssignStmt& a)
{
    const Slot& targetSlot = static_cast<const NameExpr&>(*a.target).slot;
    QString before = slot(targetSlot)->string();
    StatementRoom room(m_appendRooms, m_appendDepth);
    QString& tail = room.text();
    for (const BinaryExpr* b : a.append.chain) {
        const Value right = eval(*b->right);
        try {
            ops::appendText(tail, right);
            ops::checkStringLength(qint64(before.size()) + tail.size());
        } catch (const QorxError& e) {
            located(e, b->pos);
        }
    }
    Value* target = slot(targetSlot);
    if (target->isString() && target->string().constData() == before.constData() &&
        target->string().size() == before.size()) {
        before = QString();
        target->string().append(tail);
    } else {
        before.append(tail);
        *target = Value(std::move(before));
    }
    return true;
}

// "x = a & b & ..." joins its pieces in a room of the statement's and then swaps that room with
// x's text, whose room the next run of the statement joins in: a record line is then built in
// one room for the whole run, neither made anew nor copied into x for each row. x keeps its text
// until every piece is evaluated, so that a piece that reads x, or fails, sees or leaves it as
// it was. Null when every piece is Null, as "&" gives it.
bool Interpreter::joinInRoom(const AssignStmt& a)
{
    if (a.join.state == JoinPlan::State::Unknown)
        planJoin(a);
    if (a.join.state != JoinPlan::State::Yes)
        return false;
    StatementRoom under(m_appendRooms, m_appendDepth);
    QString& room = under.text();
    const std::vector<const Expr*>& pieces = a.join.pieces;
    bool allNull = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Value holder;
        const Value& piece = operand(*pieces[i], holder);
        // The first piece is the left operand of the first "&", whose place an error takes.
        const BinaryExpr& join = *a.join.joins[i == 0 ? 0 : i - 1];
        try {
            ops::appendText(room, piece);
        } catch (const QorxError& e) {
            located(e, join.pos);
        }
        allNull = allNull && piece.isNull();
    }
    Value* target = slot(static_cast<const NameExpr&>(*a.target).slot);
    if (allNull) {
        *target = Value::null();
    } else {
        if (!target->isString() || !target->string().isDetached())
            *target = Value(QString());
        std::swap(room, target->string());
    }
    return true;
}

// "x = a & x" puts a in front of the text x holds, where a new text of both would otherwise be
// made for each round: a text that grows at its front keeps room there as it keeps room at its
// end, so a loop of such prepends takes time in proportion to its rounds. As "&" reads its left
// operand first, a is evaluated before x is read, whatever a does to x.
bool Interpreter::prependInPlace(const AssignStmt& a)
{
    if (!isPrepend(a))
        return false;
    const auto& join = static_cast<const BinaryExpr&>(*a.value);
    const auto& target = static_cast<const NameExpr&>(*a.target);
    Value front = eval(*join.left);
    Value* text = slot(target.slot);
    if (!text->isString() || front.isObject() || front.isArray()) {
        Value joined = apply(join, std::move(front), *text);
        *slot(target.slot) = std::move(joined);
        return true;
    }
    // Null in front of a text leaves the text.
    if (front.isNull())
        return true;
    try {
        const QString piece = front.isString() ? std::move(front.string()) : ops::toString(front);
        ops::checkStringLength(qint64(piece.size()) + text->string().size());
        text->string().prepend(piece);
    } catch (const QorxError& e) {
        located(e, join.pos);
    }
    return true;
}

// "x = f.Value" copies the value of the current row's field into x's room where the recordset keeps
// it, without a counted copy of it handed up through the member call and dropped after: a row reads
// each of its fields so. Only where the member's call site has bound it for the object's class and
// that class lets it be peeked at; anywhere else the general way evaluates the member, and meets
// what is wrong with it.
bool Interpreter::copyMember(const AssignStmt& a)
{
    const auto& m = static_cast<const MemberExpr&>(*a.value);
    const Value& object = *slot(m.object ? static_cast<const NameExpr&>(*m.object).slot : m.withSlot);
    if (!object.isObject() || !object.object())
        return false;
    HostObject& o = *object.object();
    if (m.cache.key != o.bindingKey() || m.cache.arity != 0 || !m.cache.bound.peek)
        return false;
    const Value* value;
    try {
        value = m.cache.bound.peek(o, m.cache.bound.binding);
    } catch (const QorxError& e) {
        located(e, m.pos);
    } catch (const ScriptError& e) {
        detail::placed(e, m.pos);
    }
    if (value->isObject())
        return false;
    Value* to = slot(static_cast<const NameExpr&>(*a.target).slot);
    if (to == value || (value->isString() && to->isString() && reuseText(to->string(), value->string())))
        return true;
    *to = *value;
    return true;
}

void Interpreter::execAssign(const AssignStmt& a)
{
    using Path = AssignStmt::Path;
    if (a.path == Path::Unknown)
        a.path = pathOf(a, m_program);
    switch (a.path) {
    case Path::Append:
        // x may hold no text at this run: the statement then takes the next way its shape allows.
        if (appendInPlace(a) || prependInPlace(a) || joinInRoom(a))
            return;
        break;
    case Path::Prepend:
        if (prependInPlace(a))
            return;
        break;
    case Path::Join:
        if (joinInRoom(a))
            return;
        break;
    case Path::CopyMember:
        if (copyMember(a))
            return;
        break;
    case Path::Unknown:
    case Path::General: break;
    }
    Value v = eval(*a.value);
    try {
        if (a.isSet) {
            if (!v.isObject())
                fail(err::ObjectRequired, a.value->pos);
        } else if (v.isObject()) {
            v = ops::scalar(v);
        }
    } catch (const QorxError& e) {
        located(e, a.value->pos);
    }
    const Access access = a.isSet ? Access::Set : Access::Let;
    const Expr& target = *a.target;
    switch (target.kind) {
    case ExprKind::Name: {
        Value* to = slot(static_cast<const NameExpr&>(target).slot);
        if (v.isString() && to->isString() && reuseText(to->string(), v.string()))
            return;
        *to = std::move(v);
        return;
    }
    case ExprKind::Member: {
        const auto& m = static_cast<const MemberExpr&>(target);
        member(objectOf(m), m, access, ArgList{}, &v);
        return;
    }
    case ExprKind::Call: {
        const auto& c = static_cast<const CallExpr&>(target);
        Arguments args(c.args.size());
        evalArgs(c.args, c.plan, args, nullptr);
        if (c.callee->kind == ExprKind::Member) {
            const auto& m = static_cast<const MemberExpr&>(*c.callee);
            member(objectOf(m), m, access, args.list(), &v);
            return;
        }
        Value* array = slot(static_cast<const NameExpr&>(*c.callee).slot);
        index(*array, args.list(), access, &v, c.pos);
        if (array->isArray()) {
            ArrayData& data = array->mutableArray();
            const qint32 i = ops::toLong(args.list()[0]);
            data.items[size_t(i)] = std::move(v);
        }
        return;
    }
    default: fail(err::TypeMismatch, target.pos);
    }
}

} // namespace qorx::script
