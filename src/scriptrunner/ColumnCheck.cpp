#include "ColumnCheck.h"

#include "ValueOps.h"

#include <cstring>

namespace qorx::script {

namespace {

template <class T> const T* as(const Expr* e, ExprKind kind)
{
    return e && e->kind == kind ? static_cast<const T*>(e) : nullptr;
}

bool isLocal(const Expr* e, int index)
{
    const auto* n = as<NameExpr>(e, ExprKind::Name);
    return n && n->role == NameRole::Variable && n->slot.frame == Slot::Frame::Local &&
           n->slot.index == index;
}

bool isLong(const Expr* e, qint32 value)
{
    const auto* l = as<LiteralExpr>(e, ExprKind::Literal);
    return l && l->value.kind() == Value::Kind::Long && l->value.longValue() == value;
}

bool isEmptyText(const Expr* e)
{
    const auto* l = as<LiteralExpr>(e, ExprKind::Literal);
    return l && l->value.isString() && l->value.string().isEmpty();
}

// InStr(1, <parameter 1> & "", <parameter 2>) > 0
bool isSeparatorTest(const Expr* e)
{
    const auto* greater = as<BinaryExpr>(e, ExprKind::Binary);
    if (!greater || greater->op != BinaryOp::Greater || !isLong(greater->right.get(), 0))
        return false;
    const auto* call = as<CallExpr>(greater->left.get(), ExprKind::Call);
    const auto* inStr = call ? as<NameExpr>(call->callee.get(), ExprKind::Name) : nullptr;
    if (!inStr || inStr->role != NameRole::Builtin ||
        inStr->name.compare(QLatin1String("InStr"), Qt::CaseInsensitive) != 0 || call->args.size() != 3)
        return false;
    const auto* text = as<BinaryExpr>(call->args[1].get(), ExprKind::Binary);
    return isLong(call->args[0].get(), 1) && text && text->op == BinaryOp::Concat &&
           isLocal(text->left.get(), 0) && isEmptyText(text->right.get()) && isLocal(call->args[2].get(), 1);
}

// A call of the runner's ObjCnv (a global the script does not declare) to one of the DB2 byte and
// enumeration conversions, with one argument: the only expression whose value is a frame that the
// conversions wrote, whatever the argument, read from a source or not, holds.
bool isDb2Conversion(const Expr* e)
{
    const auto* call = as<CallExpr>(e, ExprKind::Call);
    const auto* member = call ? as<MemberExpr>(call->callee.get(), ExprKind::Member) : nullptr;
    const auto* object = member ? as<NameExpr>(member->object.get(), ExprKind::Name) : nullptr;
    if (!object || object->role != NameRole::Variable || object->slot.frame != Slot::Frame::Global ||
        object->name.compare(QLatin1String("ObjCnv"), Qt::CaseInsensitive) != 0 || call->args.size() != 1)
        return false;
    return member->name.compare(QLatin1String("to_byte_DB2"), Qt::CaseInsensitive) == 0 ||
           member->name.compare(QLatin1String("to_enum_db2"), Qt::CaseInsensitive) == 0;
}

// Whether every character of the text could stand in the text of a scalar that is no text.
bool writableInScalarText(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool letterOrDigit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!letterOrDigit && u != ' ' && u != '.' && u != ',' && u != ':' && u != '/' && u != '+' && u != '-')
            return false;
    }
    return true;
}

// Whether the text holds the character. A field's text is mostly short: a look at each of its
// characters costs less than setting up the library's search, which pays off for long texts only.
// Four characters are looked at together, as the lanes of a word: a lane equal to c is zero after
// the exclusive or, and only a zero lane keeps its top bit through the subtraction and the mask.
bool holds(const QString& text, char16_t c)
{
    constexpr qsizetype kShort = 64;
    const qsizetype n = text.size();
    if (n > kShort)
        return text.contains(QChar(c));
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    constexpr quint64 kLanes = 0x0001000100010001u;
    constexpr quint64 kTops = 0x8000800080008000u;
    const quint64 pattern = kLanes * c;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        const quint64 x = word ^ pattern;
        if (((x - kLanes) & ~x & kTops) != 0)
            return true;
    }
    for (; i < n; ++i)
        if (p[i] == c)
            return true;
    return false;
}

} // namespace

bool isColumnCheck(const Procedure& p)
{
    if (!p.isFunction || p.params.size() != 3 || p.body.size() != 2)
        return false;
    for (const Parameter& param : p.params)
        if (!param.byRef)
            return false;
    if (p.body[0]->kind != StmtKind::If || p.body[1]->kind != StmtKind::Assign)
        return false;
    const auto& test = static_cast<const IfStmt&>(*p.body[0]);
    if (test.branches.size() != 1 || !test.elseBody.empty() ||
        !isSeparatorTest(test.branches[0].condition.get()))
        return false;
    const auto& result = static_cast<const AssignStmt&>(*p.body[1]);
    return !result.isSet && isLocal(result.target.get(), p.resultSlot) && isLocal(result.value.get(), 0);
}

std::optional<CheckedColumn> checkedColumnOf(const Expr& e, const Program& program)
{
    const auto* call = as<CallExpr>(&e, ExprKind::Call);
    const auto* callee = call ? as<NameExpr>(call->callee.get(), ExprKind::Name) : nullptr;
    if (!callee || callee->role != NameRole::Procedure || callee->index < 0 ||
        size_t(callee->index) >= program.procedures.size() || call->args.size() != 3 ||
        !isColumnCheck(*program.procedures[size_t(callee->index)]))
        return std::nullopt;
    const auto* separator = as<LiteralExpr>(call->args[1].get(), ExprKind::Literal);
    const auto* column = as<LiteralExpr>(call->args[2].get(), ExprKind::Literal);
    if (!separator || !column || !separator->value.isString() || !column->value.isString())
        return std::nullopt;
    return CheckedColumn{separator->value.string(), column->value.string(),
                         isDb2Conversion(call->args[0].get())};
}

bool checkedColumn(const ArgList& args)
{
    return checkedColumn(args[0], args[1]);
}

bool checkedColumn(const Value& value, const Value& separator)
{
    if (!separator.isString())
        return false;
    QString made;
    const QString* text = &made;
    switch (value.kind()) {
    case Value::Kind::Null:
        // Null & "" is the empty text, in which InStr finds nothing.
        return true;
    case Value::Kind::String:
        text = &value.string();
        break;
    case Value::Kind::Empty:
    case Value::Kind::Boolean:
    case Value::Kind::Long:
    case Value::Kind::Double:
    case Value::Kind::Date:
        // The text of a number, a date or a truth value is made of letters, digits, blanks and
        // ".,:/+-" only: a separator with another character in it cannot be found there.
        if (!separator.string().isEmpty() && !writableInScalarText(separator.string()))
            return true;
        made = ops::toString(value);
        break;
    case Value::Kind::Object:
    case Value::Kind::Array:
        return false;
    }
    // InStr from the first character: nothing in an empty text, an empty separator at once.
    if (text->isEmpty())
        return true;
    // A separator of one character, as the generator writes them, is looked for as a character:
    // a text search would set up for a longer pattern for every field of every row.
    const QString& sep = separator.string();
    if (sep.isEmpty() || (sep.size() == 1 ? holds(*text, sep.front().unicode()) : text->contains(sep)))
        return false;
    return true;
}

} // namespace qorx::script
