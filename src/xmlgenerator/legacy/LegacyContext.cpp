/*
 * Turns the errors of the legacy generator's steps into the text and log form of the procedure
 * that failed, and holds the small text helpers its writers share. An exception thrown in a step
 * run by guarded becomes a QorxError, which failWith words through the table in shapeOf and hands
 * to fail with the matching way of logging. The escaping helpers work in two passes over the same
 * four characters, one that counts and one that writes, so the two must be changed together.
 */
#include "LegacyContext.h"

#include "Clock.h"
#include "RuleText.h"
#include "Vb.h"

#include <string_view>

namespace qorx::xmlgen::legacy {

namespace {

// The fixed parts of one handler's text, joined as lead, error number, between, description, end
// and hint. The way of logging sits beside them because it depends on whether the text brings its
// own line end.
struct HandlerShape
{
    const char* lead;
    const char* between; // between the number and the description
    const char* end;     // after the description, before a hint
    LogWrite write;
};

HandlerShape shapeOf(Handler h)
{
    switch (h) {
    case Handler::Standard:
        return {"\t\tERROR:- ", " - ", "\r\n", LogWrite::Raw};
    case Handler::CreateXml:
        return {"\t\tERROR in Create_XML:- ", " - ", "\r\n", LogWrite::Raw};
    case Handler::PreCondition:
        return {"ERROR:", "-", "", LogWrite::Line};
    case Handler::DumpTag:
        return {"\t\tERROR in Construct_Dump_Tag :-", " - ", "\r\n", LogWrite::Raw};
    case Handler::FunctionTag:
        return {"\t\tERROR in Construct_Function_Tag :- ", " - ", "\r\n", LogWrite::Raw};
    case Handler::MScriptXml:
        return {"\t\tERROR in Create_MScript_Xml:", ":", "", LogWrite::Line};
    case Handler::MScriptInfo:
        return {"\t\tERROR in Construct_MScript_info_Tag :", ":", "", LogWrite::Line};
    case Handler::MScriptDump:
        return {"\t\tERROR in Construct_Dump_Tag :", ":", "", LogWrite::Line};
    case Handler::ConversionCodes:
        return {"\t\tERROR in Create_Conversion_Code_XML:- ", " - ", "\r\n", LogWrite::Raw};
    case Handler::SchemaIni:
        return {"\t\tERROR in Build_Schema_ini :- ", " - ", "\r\n", LogWrite::Raw};
    case Handler::LegacyFileDetails:
        return {"\t\tERROR in Get_Legacy_File_details :- ", " - ", "\r\nHint : for File : ", LogWrite::Raw};
    case Handler::ReplaceAll:
        return {"\t\tERROR:in Replace_Empty_Default_Target()  ErrNo.", ":",
                "\r\nHint : for Rules : ", LogWrite::Line};
    case Handler::ReplaceTarget:
        return {"\t\tERROR:in Replace_Target()  ErrNo.", ":", "", LogWrite::Line};
    case Handler::ReplaceEmptyDefault:
        return {"\t\tERROR:in Replace_Empty_Default()  ErrNo.", ":", "\r\nHint : for rules", LogWrite::Line};
    case Handler::SplitQueries:
        return {"\t\tERROR:in AddSplitQueries_to_Precondition  ErrNo.", ":", "", LogWrite::Line};
    case Handler::StoreField:
        return {"\t\tERROR in Store_Field_Details_in_Dictionary:- ", " - ", "\r\nHint : for field ",
                LogWrite::Line};
    case Handler::SplitInfo:
        return {"\t\tERROR in ConstructSplitInfoFile:- ", " - ", "\r\n", LogWrite::Raw};
    }
    // Reached only by a value outside the enumerators, which then reads like the standard handler.
    // The switch has no default, so a compiler can warn when a new enumerator has no case.
    return {"\t\tERROR:- ", " - ", "\r\n", LogWrite::Raw};
}

} // namespace

QString handlerText(Handler handler, const QorxError& e, const QString& hint)
{
    const HandlerShape s = shapeOf(handler);
    return QLatin1String(s.lead) + errorNumberText(e.number()) + QLatin1String(s.between) + e.description() +
           QLatin1String(s.end) + hint;
}

LogWrite handlerWrite(Handler handler)
{
    return shapeOf(handler).write;
}

LegacyContext::LegacyContext()
{
    // The lambda captures nothing, so it stays valid wherever the context is copied or moved.
    standardFormat = [](const QorxError& e) { return handlerText(Handler::Standard, e); };
    standardWrite = LogWrite::Raw;
}

void LegacyContext::resetObjectState()
{
    // The included functions and the split conditions are not touched here; LegacyDocument::create
    // clears those itself.
    variablesText.clear();
    fieldDetails.clear();
}

void LegacyContext::failWith(Handler handler, const QorxError& e, const QString& hint)
{
    fail(handlerText(handler, e, hint), handlerWrite(handler));
}

// A step that returns false passes through without a log entry. Guarded steps can therefore be
// nested: the innermost one that catches the error records it, and the outer ones only hand the
// false on.
bool guarded(LegacyContext& ctx, Handler handler, const std::function<bool()>& step,
             const std::function<QString()>& hint)
{
    try {
        return step();
    } catch (...) {
        const QorxError e = asQorxError(std::current_exception());
        // The step's own locals are gone by now, so a hint may only refer to things that outlive
        // the step.
        ctx.failWith(handler, e, hint ? hint() : QString());
        return false;
    }
}

namespace {
// Each of the four characters becomes its entity and no entity is looked at again, so one pass
// that maps every character on its own writes what the four replacements in turn ("&" first)
// write.
qsizetype escapedGrowth(QStringView text)
{
    // Counts the characters added, not the final length: "&amp;" has five characters in place of
    // one and adds 4. For a<"b" the sum is 3 + 5 + 5 = 13, so 5 characters become 18.
    qsizetype extra = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            extra += 4;
            break;
        case u'<':
        case u'>':
            extra += 3;
            break;
        case u'"':
            extra += 5;
            break;
        default:
            break;
        }
    }
    return extra;
}

// Writes without a bounds check: `w` needs room for the text's size plus its escapedGrowth.
// Returns the position behind the last character written.
char16_t* writeEscaped(char16_t* w, QStringView text)
{
    auto put = [&w](std::u16string_view s) {
        for (const char16_t c : s)
            *w++ = c;
    };
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            put(u"&amp;");
            break;
        case u'<':
            put(u"&lt;");
            break;
        case u'>':
            put(u"&gt;");
            break;
        case u'"':
            put(u"&quot;");
            break;
        default:
            *w++ = c.unicode();
            break;
        }
    }
    return w;
}
} // namespace

QString escapeXml(const QString& text)
{
    const qsizetype extra = escapedGrowth(text);
    if (extra == 0)
        return text;
    // The buffer starts uninitialized, so the count must match exactly what is written: too small
    // a count overruns it, too large a one leaves garbage at the end.
    QString out(text.size() + extra, Qt::Uninitialized);
    writeEscaped(reinterpret_cast<char16_t*>(out.data()), text);
    return out;
}

void appendEscapedXml(QString& out, QStringView text)
{
    const qsizetype extra = escapedGrowth(text);
    if (extra == 0) {
        out += text;
        return;
    }
    // The old length is taken before the resize, and the data pointer after it, since resizing may
    // move the buffer. For the same reason `text` must not be a view into `out`.
    const qsizetype at = out.size();
    out.resize(at + text.size() + extra);
    writeEscaped(reinterpret_cast<char16_t*>(out.data()) + at, text);
}

QString fixedWidth(const QString& s, int width)
{
    // leftJustified pads but does not cut by default, so left does the cutting: at width 4, "ab"
    // gets two blanks and "abcdef" becomes "abcd".
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

QString nowText()
{
    return vb::GeneralDateNow();
}

} // namespace qorx::xmlgen::legacy
