#pragma once

#include "HostObject.h"
#include "ScriptError.h"
#include "Value.h"

#include <QString>

#include <memory>
#include <vector>

// The syntax tree of a script. The parser builds it; the resolver fills in what every name
// stands for (a variable slot, a procedure, a built-in); the evaluator walks it.
namespace qorx::script {

class Interpreter;

// Where a variable lives: the script's globals or the running procedure's locals.
struct Slot
{
    enum class Frame { Global, Local };
    Frame frame = Frame::Global;
    int index = -1;
};

enum class ExprKind { Literal, Name, Member, Call, Unary, Binary, Paren };

struct Expr
{
    explicit Expr(ExprKind k, SourcePos p) : kind(k), pos(p) {}
    virtual ~Expr() = default;
    ExprKind kind;
    SourcePos pos;
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr
{
    LiteralExpr(Value v, SourcePos p) : Expr(ExprKind::Literal, p), value(std::move(v)) {}
    Value value;
};

// What a name stands for, once resolved.
enum class NameRole { Unresolved, Variable, Procedure, Builtin, ErrObject };

struct NameExpr : Expr
{
    NameExpr(QString n, SourcePos p) : Expr(ExprKind::Name, p), name(std::move(n)) {}
    QString name;
    NameRole role = NameRole::Unresolved;
    Slot slot;      // Variable
    int index = -1; // Procedure or Builtin
};

// A member cache of one call site: the member bound for the last object class seen there.
struct MemberCache
{
    const void* key = nullptr;
    MemberId member = NoMember;
    // The early-bound call for `arity` arguments, when that class offers one (-1: none asked yet).
    int arity = -1;
    BoundCall bound;
    // Whether the call's arguments can run a procedure of the script (-1: not yet looked at).
    signed char argumentsRunScript = -1;
};

// `object.name`; without object, `.name` inside a With block (withSlot holds its object).
struct MemberExpr : Expr
{
    MemberExpr(ExprPtr o, QString n, SourcePos p) : Expr(ExprKind::Member, p), object(std::move(o)), name(std::move(n)) {}
    ExprPtr object;
    QString name;
    Slot withSlot;
    mutable MemberCache cache;
};

struct Procedure;

// How a call site hands over each of its arguments, worked out at its first run for the callee
// it has (what a name stands for is fixed once the script is checked): left out, a constant where
// it lies, a variable by reference, or a value evaluated for the call.
struct ArgumentPlan
{
    enum class Pass : unsigned char { LeftOut, InPlace, ByReference, Evaluated };
    bool made = false;
    bool readOnly = false;
    // Whether any argument is Evaluated: a call whose arguments all lie where they are needs no
    // temporaries of its own.
    bool evaluates = false;
    // Whether the callee is a column check (ColumnCheck.h) whose separator and column lie in the
    // call and whose value is given: the call site answers most calls itself.
    bool columnCheck = false;
    // For a built-in's call site whose few arguments all lie where they are (IsNull(x), Space(16)):
    // the built-in's function, which the site calls with them as they lie, without a frame.
    Value (*placedBuiltin)(Interpreter&, const ArgList&) = nullptr;
    const Procedure* to = nullptr;
    std::vector<Pass> passes;
};

// `callee(args)`: a procedure or built-in call, an array index, or a member with arguments.
// A null argument was left out.
struct CallExpr : Expr
{
    CallExpr(ExprPtr c, std::vector<ExprPtr> a, SourcePos p) : Expr(ExprKind::Call, p), callee(std::move(c)), args(std::move(a)) {}
    ExprPtr callee;
    std::vector<ExprPtr> args;
    mutable ArgumentPlan plan;
};

enum class UnaryOp { Negate, Not };

struct UnaryExpr : Expr
{
    UnaryExpr(UnaryOp o, ExprPtr e, SourcePos p) : Expr(ExprKind::Unary, p), op(o), operand(std::move(e)) {}
    ~UnaryExpr() override;
    UnaryOp op;
    ExprPtr operand;
};

enum class BinaryOp {
    Concat, Add, Subtract, Multiply, Divide, IntDivide, Mod,
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Is,
    And, Or, Xor
};

// How a chain "a & b & ..." joins its pieces in a room of its own, worked out at its first run:
// "x = a & b & ..." (a not x) hands that room to x (AssignStmt::join), a chain of constants and
// variables anywhere else gives a text that shares it (BinaryExpr::join). `pieces` are the
// operands, leftmost first.
struct BinaryExpr;
struct JoinPlan
{
    enum class State { Unknown, No, Yes };
    State state = State::Unknown;
    std::vector<const Expr*> pieces;
    std::vector<const BinaryExpr*> joins; // the "&" after each piece but the first
};

struct BinaryExpr : Expr
{
    BinaryExpr(BinaryOp o, ExprPtr l, ExprPtr r, SourcePos p) : Expr(ExprKind::Binary, p), op(o), left(std::move(l)), right(std::move(r)) {}
    ~BinaryExpr() override;
    BinaryOp op;
    ExprPtr left;
    ExprPtr right;
    // For the top "&" of a chain whose pieces are all constants or variables.
    mutable JoinPlan join;
    mutable QString room;
};

// A chain of operators is a tree as deep as the chain is long: the left operands of an "&" chain,
// a run of unary minus. It is freed link by link, never by a recursion along it.
inline void releaseChain(ExprPtr e)
{
    while (e) {
        ExprPtr link;
        if (e->kind == ExprKind::Binary)
            link = std::move(static_cast<BinaryExpr&>(*e).left);
        else if (e->kind == ExprKind::Unary)
            link = std::move(static_cast<UnaryExpr&>(*e).operand);
        e = std::move(link);
    }
}

inline UnaryExpr::~UnaryExpr()
{
    releaseChain(std::move(operand));
}

inline BinaryExpr::~BinaryExpr()
{
    releaseChain(std::move(left));
}

// "(x)": a value, never a variable passed by reference.
struct ParenExpr : Expr
{
    ParenExpr(ExprPtr e, SourcePos p) : Expr(ExprKind::Paren, p), inner(std::move(e)) {}
    ExprPtr inner;
};

enum class StmtKind { Dim, Assign, Call, If, Select, Do, For, With, Exit, OnError };

// Pushes the expressions directly inside `e` onto `todo`, for walkers that keep a stack of their
// own (an operator chain is a tree as deep as the chain is long): a member's object, a call's
// callee and then its arguments, a unary's operand, a binary's left and then its right operand,
// what a parenthesis holds. A name or a literal has none.
inline void pushSubexpressions(const Expr& e, std::vector<const Expr*>& todo)
{
    switch (e.kind) {
    case ExprKind::Member:
        if (const auto& m = static_cast<const MemberExpr&>(e); m.object)
            todo.push_back(m.object.get());
        break;
    case ExprKind::Call: {
        const auto& c = static_cast<const CallExpr&>(e);
        todo.push_back(c.callee.get());
        for (const ExprPtr& a : c.args)
            if (a)
                todo.push_back(a.get());
        break;
    }
    case ExprKind::Unary: todo.push_back(static_cast<const UnaryExpr&>(e).operand.get()); break;
    case ExprKind::Binary:
        todo.push_back(static_cast<const BinaryExpr&>(e).left.get());
        todo.push_back(static_cast<const BinaryExpr&>(e).right.get());
        break;
    case ExprKind::Paren: todo.push_back(static_cast<const ParenExpr&>(e).inner.get()); break;
    case ExprKind::Name:
    case ExprKind::Literal: break;
    }
}

struct Stmt
{
    explicit Stmt(StmtKind k, SourcePos p) : kind(k), pos(p) {}
    virtual ~Stmt() = default;
    StmtKind kind;
    SourcePos pos;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct DimStmt : Stmt
{
    struct Item
    {
        std::unique_ptr<NameExpr> name;
        int upperBound = -1; // -1: not an array
    };
    explicit DimStmt(SourcePos p) : Stmt(StmtKind::Dim, p) {}
    std::vector<Item> items;
};

// How "x = x & a & b" may append to x's own text instead of copying it: worked out at the
// statement's first run. `reads` are the variables the right-hand operands read, each checked at
// run time for being x, under its name or another (a ByRef parameter). When they read x or call a
// procedure of the script that could read or change x (`callsProcedures`: one that reaches more
// than its own variables), x keeps its text until all of them are evaluated, and is appended to
// only when none of them changed it.
struct AppendPlan
{
    enum class State { Unknown, No, Yes };
    State state = State::Unknown;
    bool callsProcedures = false;
    std::vector<const BinaryExpr*> chain; // innermost "&" first
    std::vector<const NameExpr*> reads;
    std::vector<Slot> withSlots;
};

struct AssignStmt : Stmt
{
    AssignStmt(ExprPtr t, ExprPtr v, bool s, SourcePos p) : Stmt(StmtKind::Assign, p), target(std::move(t)), value(std::move(v)), isSet(s) {}
    ExprPtr target;
    ExprPtr value;
    bool isSet;
    // Which of the interpreter's ways the statement takes, worked out from its shape at its first
    // run, so that a row does not test it for each way in turn: appending to x's own text
    // (AppendPlan), putting a piece in front of it ("x = a & x"), joining in a room (JoinPlan),
    // copying a member's value where its object keeps it ("x = f.Value", BoundCall::peek), or
    // evaluating and storing.
    enum class Path : unsigned char { Unknown, Append, Prepend, Join, CopyMember, General };
    mutable Path path = Path::Unknown;
    mutable AppendPlan append;
    mutable JoinPlan join;
};

struct CallStmt : Stmt
{
    CallStmt(ExprPtr c, std::vector<ExprPtr> a, SourcePos p) : Stmt(StmtKind::Call, p), callee(std::move(c)), args(std::move(a)) {}
    ExprPtr callee; // a NameExpr or MemberExpr
    std::vector<ExprPtr> args;
    mutable ArgumentPlan plan;
};

struct IfStmt : Stmt
{
    struct Branch
    {
        ExprPtr condition;
        Block body;
    };
    explicit IfStmt(SourcePos p) : Stmt(StmtKind::If, p) {}
    std::vector<Branch> branches;
    Block elseBody;
};

struct SelectStmt : Stmt
{
    struct Case
    {
        std::vector<ExprPtr> labels;
        Block body;
    };
    explicit SelectStmt(SourcePos p) : Stmt(StmtKind::Select, p) {}
    ExprPtr subject;
    std::vector<Case> cases;
    bool hasElse = false;
    Block elseBody;
};

struct DoStmt : Stmt
{
    enum class Test { None, WhileBefore, UntilBefore, WhileAfter, UntilAfter };
    explicit DoStmt(SourcePos p) : Stmt(StmtKind::Do, p) {}
    Test test = Test::None;
    ExprPtr condition;
    Block body;
};

struct ForStmt : Stmt
{
    explicit ForStmt(SourcePos p) : Stmt(StmtKind::For, p) {}
    std::unique_ptr<NameExpr> counter;
    ExprPtr from;
    ExprPtr to;
    ExprPtr step; // may be null
    Block body;
};

struct WithStmt : Stmt
{
    explicit WithStmt(SourcePos p) : Stmt(StmtKind::With, p) {}
    ExprPtr object;
    Slot slot; // holds the object while the block runs
    Block body;
};

enum class ExitKind { Sub, Function, Do, For };

struct ExitStmt : Stmt
{
    ExitStmt(ExitKind k, SourcePos p) : Stmt(StmtKind::Exit, p), what(k) {}
    ExitKind what;
};

struct OnErrorStmt : Stmt
{
    OnErrorStmt(bool r, SourcePos p) : Stmt(StmtKind::OnError, p), resumeNext(r) {}
    bool resumeNext;
};

struct Parameter
{
    QString name;
    bool byRef = true;
    SourcePos pos;
};

struct Procedure
{
    QString name;
    bool isFunction = false;
    std::vector<Parameter> params;
    Block body;
    SourcePos pos;
    // Filled by the resolver: locals are the parameters first, then (for a function) the
    // result, then the procedure's other variables and With slots.
    int localCount = 0;
    int resultSlot = -1;
    // Whether the interpreter may answer a call without walking the body (ColumnCheck.h),
    // worked out at the first call.
    enum class Shortcut { Unknown, None, ColumnCheck };
    mutable Shortcut shortcut = Shortcut::Unknown;
    // Whether the procedure, and every procedure it calls, reaches no variable but its own
    // parameters and locals (Own), so that a call cannot see or change a variable of its caller's
    // that is not passed to it; worked out at the first need (Looking meanwhile).
    enum class Reach { Unknown, Looking, Own, Wider };
    mutable Reach reach = Reach::Unknown;
};

// A whole script: its script-level statements and its procedures in text order.
struct Program
{
    Block statements;
    std::vector<std::unique_ptr<Procedure>> procedures;
    // Filled by the resolver.
    std::vector<QString> globalNames;
};

} // namespace qorx::script
