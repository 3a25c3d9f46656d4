/*
 * Checks the converter the way scripts and the command line reach it: created by class name, with
 * members found by name whatever their case. Arguments arrive as variants, often as text, and
 * results are compared as strings. TargetDb is state kept in the object and changes what later
 * date conversions return, so each test creates its own converter. Errors are expected as
 * QorxError with a number, or, when the converter is run through the host, as a return code.
 */
#include "ClsConvdll.h"
#include "Commands.h"
#include "ComponentRegistry.h"
#include "QorxError.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qorx;

namespace {

// Reads the bytes as Latin-1, so each one becomes exactly one character.
QString q(const char* s)
{
    return QString::fromLatin1(s);
}

std::unique_ptr<QObject> createConverter()
{
    return ComponentRegistry::instance().create(q("QORX20CONVDLL.clsconvdll"));
}

} // namespace

TEST(ClsConvdll, ScriptsBindMembersByNameWithoutRegardToCase)
{
    const std::unique_ptr<QObject> cnv = createConverter();
    // The spellings generated scripts and rule code use.
    const struct
    {
        const char* member;
        QVariantList args;
        QString expected;
    } cases[] = {
        {"Left_Align", {q(" ab"), 4}, q("ab  ")},
        {"Right_Align", {q("ab "), 4}, q("  ab")},
        {"Center_Align", {q("ab"), 3}, q("ab ")},
        {"to_Byte_Db2", {65}, QString(QChar(255)) + QChar(65) + QChar(255)},
        {"to_Enum_Db2", {256}, QString(QChar(254))},
        {"to_Enum_MsSql", {171}, q("AB")},
        {"TO_BYTE_MSSQL", {5}, q("05")},
        {"To_Native", {q(" x ")}, q(" x ")},
        {"to_utc", {q("")}, q("1970-01-04 00:00:00")},
        {"TO_DATE", {q("")}, q("1970-01-01 00:00:00")},
        {"checkempty", {q("")}, q(" ")},
        {"pelvartodate", {429.0}, q("1973-01-01 00:00:00")},
        {"PelvarToUtc", {99.0, 93000.0}, q("2038-01-01 00:00:00")},
    };
    // At width 3 the single spare blank of Center_Align goes to the right, while the three spare
    // blanks at width 5 further down split into two on the left and one on the right. That fits
    // half the spare width rounded to even: 0.5 to 0 and 1.5 to 2. An empty date gives 1970-01-04
    // from to_utc but 1970-01-01 from TO_DATE.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(late::call(cnv.get(), q(c.member), c.args).toString(), c.expected);
    }
}

TEST(ClsConvdll, TargetDbSetByNameSelectsTheMinimumDate)
{
    const std::unique_ptr<QObject> cnv = createConverter();
    // The value may be text or a number, as the second call shows, and it holds until it is set
    // again. The same argument "0" therefore gives 1753 first and -4712 after the change.
    late::setProperty(cnv.get(), q("targetdb"), q("2"));
    EXPECT_EQ(late::call(cnv.get(), q("to_date"), {q("0")}).toString(), q("1753-01-01 00:00:00"));
    late::setProperty(cnv.get(), q("TargetDb"), 1);
    EXPECT_EQ(late::call(cnv.get(), q("to_date"), {q("0")}).toString(), q("-4712-01-01 00:00:00"));
}

TEST(ClsConvdll, ErrorReachesTheCallerAndTheObjectStaysUsable)
{
    const std::unique_ptr<QObject> cnv = createConverter();
    try {
        late::call(cnv.get(), q("left_align"), {q("ab"), -1});
        // Reached only when the call returns normally, so a missing error cannot pass unnoticed.
        ADD_FAILURE() << "no error raised";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
    }
    EXPECT_THROW(late::call(cnv.get(), q("to_byte_db2"), {-1}), QorxError);
    EXPECT_THROW(late::call(cnv.get(), q("to_utc"), {q("not a date")}), QorxError);
    // The same object has raised three errors by now and must still convert.
    EXPECT_EQ(late::call(cnv.get(), q("left_align"), {q("ab"), 3}).toString(), q("ab "));
}

// A number that its parameter's type cannot hold is an overflow, not a wrapped value; a width
// past the largest field is an overflow, not gigabytes of blanks; no number is a type mismatch.
TEST(ClsConvdll, ArgumentsOutsideWhatTheirTypesHoldRaise)
{
    const std::unique_ptr<QObject> cnv = createConverter();
    const struct
    {
        const char* name;
        const char* member;
        // 4294967297 is 2^32 + 1 and would wrap round to 1, while -2147483649 is one below the
        // smallest 32-bit value. 2147483647 still fits and comes out as 7FFFFFFF. Both the text
        // "nan" and a real NaN have to be refused.
        QVariantList args;
        long error; // 0: no error
        const char* result;
    } cases[] = {
        {"byte past 32 bits", "to_byte_mssql", {q("4294967297")}, err::Overflow, ""},
        {"byte below 32 bits", "to_byte_mssql", {q("-2147483649")}, err::Overflow, ""},
        {"a wide number", "to_enum_db2", {qlonglong(2147483648LL)}, err::Overflow, ""},
        {"largest 32-bit value", "to_byte_mssql", {q("2147483647")}, 0, "7FFFFFFF"},
        {"width of two billion", "left_align", {q("x"), q("2000000000")}, err::Overflow, ""},
        {"width one past a field", "right_align", {q("x"), 32768}, err::Overflow, ""},
        {"centred past a field", "center_align", {q("x"), q("40000")}, err::Overflow, ""},
        {"day nan", "PelvarToDate", {q("nan")}, err::TypeMismatch, ""},
        {"day infinite", "PelvarToDate", {q("inf")}, err::TypeMismatch, ""},
        {"day nan as a number", "PelvarToDate", {std::nan("")}, err::TypeMismatch, ""},
        {"time nan", "PelvarToUTC", {q("429"), q("nan")}, err::TypeMismatch, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QString result = late::call(cnv.get(), q(c.member), c.args).toString();
            // A row that expects an error fails here if the call returns, and a row that expects
            // none fails in the handler, where its 0 is compared with the error's number.
            EXPECT_EQ(c.error, 0) << "no error raised";
            EXPECT_EQ(result, q(c.result));
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), c.error) << e.description().toStdString();
        }
    }
    // The largest width still allowed; the table above shows that 32768 is refused.
    EXPECT_EQ(late::call(cnv.get(), q("left_align"), {q("x"), 32767}).toString().size(), 32767);
}

TEST(ClsConvdll, HostInvokeConvertsCommandLineArguments)
{
    const struct
    {
        // What follows the class name on the command line. An argument of the form name=value sets
        // a property before the member is called, as TargetDb=1 does for to_date.
        QStringList args;
        int rc;
        // Must match the output to the last blank, and stays empty when the conversion fails, as
        // it does for "soon".
        const char* out;
    } cases[] = {
        {{q("PelvarToDate"), q("429")}, 0, "Result: 1973-01-01 00:00:00\n"},
        {{q("pelvartodate"), q("-8401")}, 0, "Result: 1950-01-01 00:00:00\n"},
        {{q("to_enum_mssql"), q("255")}, 0, "Result: FF\n"},
        {{q("TargetDb=1"), q("to_date"), q("0")}, 0, "Result: -4712-01-01 00:00:00\n"},
        {{q("center_align"), q("ab"), q("5")}, 0, "Result:   ab \n"},
        {{q("PelvarToDate"), q("soon")}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QString out, err;
        QTextStream o(&out), e(&err);
        host::Io io{o, e};
        const int rc = host::runHost(QStringList{q("invoke"), q("Qorx20Convdll.ClsConvdll")} + c.args, io);
        // QTextStream buffers what is written, so without flushing the strings could still be
        // incomplete when they are compared.
        o.flush();
        e.flush();
        EXPECT_EQ(rc, c.rc) << err.toStdString();
        EXPECT_EQ(out, q(c.out));
    }
}
