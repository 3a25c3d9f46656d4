#pragma once

#include "Ast.h"
#include "HostObject.h"
#include "StackGuard.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qorx {
class QorxError;
}

namespace qorx::script {

class ErrObject;

// Walks a resolved program. Variables live in slots (the script's globals, or the locals of the
// running procedure); no name is looked up while the script runs. A run-time error is a
// ScriptError thrown by the failing node; a procedure running under On Error Resume Next puts it
// into Err and goes on with its next statement, any other lets it pass to its caller.
class Interpreter
{
public:
    using ObjectFactory = std::function<ObjectRef(const QString& progId)>;

    explicit Interpreter(const Program& program);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // What CreateObject makes of a class name; null (or no factory) gives error 429.
    void setObjectFactory(ObjectFactory factory) { m_factory = std::move(factory); }
    ObjectRef createObject(const QString& progId);

    // The global of that name (any letter case), or null.
    Value* global(const QString& name);
    int procedureIndex(const QString& name) const;

    // Runs the script-level statements; an error that none of them handles is thrown.
    void runScriptLevel();
    // Calls a procedure without arguments; an error that it does not handle is thrown.
    Value call(int procedureIndex);

    // The script's Err object.
    ErrObject& err() { return *m_err; }
    const ObjectRef& errValue() const { return m_errRef; }

private:
    enum class Flow { Normal, ExitDo, ExitFor, ExitProcedure };
    struct Frame;
    class Arguments;

    const Program& m_program;
    std::vector<Value> m_globals;
    // Case-folded name -> index of its first global.
    QHash<QString, int> m_globalIndex;
    Frame* m_frame = nullptr;
    std::unique_ptr<Frame> m_scriptFrame;
    std::shared_ptr<ErrObject> m_errObject;
    ErrObject* m_err = nullptr;
    ObjectRef m_errRef;
    ObjectFactory m_factory;
    int m_depth = 0;
    StackGuard m_stack;
    // The rooms of appendAfterCalls and joinInRoom, one per statement under way (a procedure it calls may run
    // another); a deque, so that those under way stay where they are.
    std::deque<QString> m_appendRooms;
    size_t m_appendDepth = 0;

    Value* slot(const Slot& s);

    Flow execBlock(const Block& block);
    Flow exec(const Stmt& s);
    [[gnu::noinline]] Flow execDim(const DimStmt& d);
    [[gnu::noinline]] Flow execIf(const IfStmt& i);
    [[gnu::noinline]] Flow execSelect(const SelectStmt& sel);
    [[gnu::noinline]] Flow execWith(const WithStmt& w);
    void execAssign(const AssignStmt& a);
    bool appendInPlace(const AssignStmt& a);
    bool appendAfterCalls(const AssignStmt& a);
    bool joinInRoom(const AssignStmt& a);
    bool prependInPlace(const AssignStmt& a);
    bool copyMember(const AssignStmt& a);
    void execCall(const CallStmt& c);
    Flow execFor(const ForStmt& f);
    Flow execDo(const DoStmt& d);

    Value eval(const Expr& e);
    // Whether a condition holds, as isTrue(eval(e)) has it.
    bool truth(const Expr& e);
    // The value of `e` where it lies when it is a constant or a variable, else evaluated into
    // `holder`: for a value only read before anything else runs.
    const Value& operand(const Expr& e, Value& holder);
    [[gnu::noinline]] const Value& evaluated(const Expr& e, Value& holder);
    bool checkedAtSite(const CallExpr& c, Value& holder, const Value*& place);
    [[gnu::noinline]] Value failedCheck(const CallExpr& c, const Value* place);
    Value callColumnCheck(const CallExpr& c);
    [[gnu::noinline]] Value evalMember(const MemberExpr& m);
    Value evalCall(const CallExpr& c);
    Value evalUnary(const UnaryExpr& u);
    Value evalBinary(const BinaryExpr& b);
    Value joinPieces(const BinaryExpr& b);
    Value apply(const BinaryExpr& b, Value left, const Value& right);
    Value nameValue(const NameExpr& n);
    Value objectOf(const MemberExpr& m);
    const Value& objectFor(const MemberExpr& m, const std::vector<ExprPtr>* args, Value& holder);
    const Value& unaliased(const Value& object, const ArgList& args, Value& holder);
    Value* inPlace(const Expr* e, ArgumentPlan::Pass pass);
    void evalArgs(const std::vector<ExprPtr>& exprs, ArgumentPlan& plan, Arguments& args, const Procedure* byRefTo,
                  bool readOnly = false);
    Value member(const Value& object, const MemberExpr& m, Access access, const ArgList& args, const Value* assigned);
    Value index(const Value& target, const ArgList& args, Access access, const Value* assigned, SourcePos pos);
    Value callProcedure(int procedureIndex, Arguments& args, SourcePos pos);
    Value callProcedure(int procedureIndex, const ArgList& args, SourcePos pos);
    Value callBuiltin(int builtinIndex, const ArgList& args, SourcePos pos);
    Value callBuiltin(Value (*call)(Interpreter&, const ArgList&), const ArgList& args, SourcePos pos);
    Value callPlaced(const CallExpr& c);

    // A QorxError of the run time or a host object, placed at the node that failed.
    [[noreturn]] void located(const QorxError& e, SourcePos pos);
};

} // namespace qorx::script
