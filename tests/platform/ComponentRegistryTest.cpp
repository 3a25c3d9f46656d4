/*
 * Checks how component classes are created by name and how their members are reached by text, with
 * a small sample component as the subject. Each test takes a new object from greeter(), so a name
 * or count set in one test does not reach another, while the registry behind instance() is shared
 * by the process. Arguments are converted to the parameter's type on the way in. Failures arrive
 * as a QorxError or, for an overflow inside an operation, as properties of the object.
 */
#include "ComponentRegistry.h"
#include "QorxError.h"

#include <gtest/gtest.h>

using namespace qorx;

namespace {

std::unique_ptr<QObject> greeter()
{
    // Other letter case than registered, and a library nobody linked: loaded on demand.
    return ComponentRegistry::instance().create(QStringLiteral("qorxsample.GREETER"));
}

} // namespace

TEST(ComponentRegistry, CreatesByNameInOtherCaseLoadingTheLibraryOnDemand)
{
    auto object = greeter();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(ComponentRegistry::instance().isRegistered(QStringLiteral("QorxSample.Greeter")));
}

TEST(ComponentRegistry, PropertiesAndOperationsBindByNameWithoutCase)
{
    auto object = greeter();
    late::setProperty(object.get(), QStringLiteral("name"), QStringLiteral("Ada"));
    EXPECT_EQ(late::property(object.get(), QStringLiteral("NAME")).toString(), QStringLiteral("Ada"));
    const QVariant result = late::call(object.get(), QStringLiteral("greet"), {QStringLiteral("Hello")});
    EXPECT_EQ(result.toString(), QStringLiteral("Hello, Ada!"));
    // Arguments convert to the parameter type, as late binding did.
    EXPECT_TRUE(late::call(object.get(), QStringLiteral("ADD"), {QStringLiteral("5")}).toBool());
    // The object is new and has had one Add, so the text "5", converted to a number, leaves a
    // count of exactly 5.
    EXPECT_EQ(late::property(object.get(), QStringLiteral("count")).toInt(), 5);
}

// One value per parameter of the operation, in order. Several are texts where the operation takes
// another type, such as "true" and "7". The error cases reuse the list, cut short or with one
// value spoilt, so its length and order matter to them too.
QVariantList letterArguments()
{
    return {QStringLiteral("Ada"),
            QStringLiteral("Bo"),
            3,
            QStringLiteral("4"),
            2026,
            QStringLiteral("true"),
            QStringLiteral("2.5"),
            QStringLiteral("Re"),
            QStringLiteral("l1"),
            QStringLiteral("l2"),
            QStringLiteral("l3"),
            QStringLiteral("7"),
            QStringLiteral("Yours")};
}

TEST(ComponentRegistry, ThirteenArgumentsReachTheirOwnParametersConverted)
{
    auto object = greeter();
    // The text "true" comes back as "True", which shows that it passed through a boolean. The
    // values are all different, so swapped arguments would show.
    EXPECT_EQ(late::call(object.get(), QStringLiteral("letter"), letterArguments()).toString(),
              QStringLiteral("Ada|Bo|3|4|2026|True|2.5|Re|l1|l2|l3|7|Yours"));
}

TEST(ComponentRegistry, EventsReachTheSinkWithTheirArguments)
{
    auto object = greeter();
    late::setProperty(object.get(), QStringLiteral("Name"), QStringLiteral("Bo"));
    QStringList seen;
    // The sink must be in place before Greet runs. It is declared after the object and the list,
    // so it is destroyed first and its callback cannot outlive what it uses.
    EventSink sink(object.get(), [&](const QString& name, const QVariantList& args) {
        seen << name + QLatin1Char(':') + args.value(0).toString();
    });
    late::call(object.get(), QStringLiteral("Greet"), {QStringLiteral("Hi")});
    EXPECT_EQ(seen, QStringList{QStringLiteral("Greeted:Hi, Bo!")});
}

TEST(ComponentRegistry, UnknownClassOrMemberGivesAClearError)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        long number;
    };
    auto object = greeter();
    const Case cases[] = {
        {"unknown class", [] { ComponentRegistry::instance().create(QStringLiteral("NoSuchLib.NoClass")); },
         429},
        {"class missing in a loaded library",
         [] { ComponentRegistry::instance().create(QStringLiteral("QorxSample.Nobody")); }, 429},
        {"unknown property", [&] { late::property(object.get(), QStringLiteral("Colour")); }, 438},
        {"read-only property", [&] { late::setProperty(object.get(), QStringLiteral("Count"), 3); }, 438},
        {"unknown operation", [&] { late::call(object.get(), QStringLiteral("Wave")); }, 438},
        {"wrong argument count", [&] { late::call(object.get(), QStringLiteral("Greet")); }, 5},
        {"argument of the wrong type",
         [&] { late::call(object.get(), QStringLiteral("Add"), {QStringLiteral("x")}); }, 13},
        {"twelve arguments for thirteen parameters",
         [&] { late::call(object.get(), QStringLiteral("Letter"), letterArguments().mid(0, 12)); }, 5},
        {"thirteenth argument of the wrong type",
         [&] {
             QVariantList args = letterArguments();
             args[11] = QStringLiteral("many");
             late::call(object.get(), QStringLiteral("Letter"), args);
         },
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.act();
            // Not fatal, so the remaining cases still run when one raises nothing.
            ADD_FAILURE() << "no error";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

// The first Add brings the count to 32000; 1000 more would make 33000, beyond the 16-bit limit of
// 32767. The operation then returns false, leaves number 6 and "Overflow" in its error properties,
// and the count stays at 32000.
TEST(ComponentRegistry, OverflowInsideAnOperationBecomesErrorProperties)
{
    auto object = greeter();
    EXPECT_TRUE(late::call(object.get(), QStringLiteral("Add"), {32000}).toBool());
    EXPECT_FALSE(late::call(object.get(), QStringLiteral("Add"), {1000}).toBool());
    EXPECT_EQ(late::property(object.get(), QStringLiteral("ErrorNumber")).toInt(), 6);
    EXPECT_EQ(late::property(object.get(), QStringLiteral("ErrorDescription")).toString(), QStringLiteral("Overflow"));
    EXPECT_EQ(late::property(object.get(), QStringLiteral("Count")).toInt(), 32000);
}
