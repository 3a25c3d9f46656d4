// The domain tree of the search window: how it is built and how a check carries through it.

#include "DomainTree.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qorx::test {
namespace {

using recoding::DomainEntry;
using recoding::DomainTree;

// The code qty stands in both packages, so a test can tell nodes apart only by package and code
// together. Built from this list the tree has tc at index 1 with its domains at 2 to 4, and td at
// 5 with 6 and 7.
const QList<DomainEntry> kDomains = {
    {"tc", "dsca"}, {"tc", "item"}, {"tc", "qty"}, {"td", "orno"}, {"td", "qty"},
};

// "Domains", "tc", "tc/item" ...
int find(const DomainTree& tree, const QString& path)
{
    for (int i = 0; i < tree.count(); ++i) {
        const auto& n = tree.node(i);
        // The root has parent -1 and a package has parent 0, so both are named by their text
        // alone; a domain gets its package in front, as in "tc/item".
        const QString p = n.parent <= 0 ? n.text : tree.node(n.parent).text + QLatin1Char('/') + n.text;
        if (p == path)
            return i;
    }
    // ADD_FAILURE marks the test as failed but does not end it, so the caller goes on with index
    // 0, the root.
    ADD_FAILURE() << "no node " << path.toStdString();
    return 0;
}

// The paths come in node order, not in the order of the clicks, and have the same form that find()
// takes.
QStringList checkedNodes(const DomainTree& tree)
{
    QStringList out;
    for (int i = 0; i < tree.count(); ++i) {
        const auto& n = tree.node(i);
        if (n.checked)
            out << (n.parent <= 0 ? n.text : tree.node(n.parent).text + QLatin1Char('/') + n.text);
    }
    return out;
}

TEST(FillTree, AddsTheRootThePackagesAndTheDomainsWithRunningKeys)
{
    DomainTree tree;
    tree.FillTree(kDomains);
    QStringList nodes;
    for (int i = 0; i < tree.count(); ++i)
        nodes << tree.node(i).text + QLatin1Char('|') + tree.node(i).key + QLatin1Char('|') +
                     QString::number(tree.node(i).parent);
    // Each entry is text, key and parent index. The number in a domain key runs on across packages
    // and packages take none: orno gets 3 because qty of tc had 2. Its parent is 5, the index of
    // td.
    EXPECT_EQ(nodes, (QStringList{"Domains||-1", "tc|tc|0", "dsca|dsca0|1", "item|item1|1", "qty|qty2|1",
                                  "td|td|0", "orno|orno3|5", "qty|qty4|5"}));
    EXPECT_EQ(checkedNodes(tree), QStringList());
}

TEST(FillTree, AnApplicationWithoutDomainsGivesAnEmptyTree)
{
    DomainTree tree;
    // An empty list gives no root node either.
    tree.FillTree({});
    EXPECT_EQ(tree.count(), 0);
}

TEST(FillTree, PackagesDifferingInLetterCaseAreTwoNodes)
{
    DomainTree tree;
    tree.FillTree({{"TC", "a"}, {"tc", "b"}});
    EXPECT_EQ(tree.node(1).text, QStringLiteral("TC"));
    // Index 2 is the domain a below TC, so the second package comes at 3.
    EXPECT_EQ(tree.node(3).text, QStringLiteral("tc"));
    EXPECT_EQ(tree.node(0).children.size(), 2u);
}

struct CheckCase
{
    const char* name;
    // Applied in order to one tree, so a later click starts from the state the earlier ones left.
    std::vector<std::pair<const char*, bool>> clicks;
    QStringList checked;
    // The expected SelDomains() text: package and code run together, with semicolons between
    // domains.
    const char* domains;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class TreeCheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(TreeCheckTest, CarriesTheCheckUpAndDown)
{
    DomainTree tree;
    tree.FillTree(kDomains);
    for (const auto& [path, state] : GetParam().clicks)
        tree.nodeChecked(find(tree, QString::fromUtf8(path)), state);
    EXPECT_EQ(checkedNodes(tree), GetParam().checked);
    EXPECT_EQ(tree.SelDomains(), QString::fromUtf8(GetParam().domains));
}

const CheckCase kChecks[] = {
    {"LastDomainAlone", {{"td/qty", true}}, {"Domains", "td", "td/qty"}, "tdqty"},
    {"DomainChecksPackageAndRoot", {{"tc/item", true}}, {"Domains", "tc", "tc/item"}, "tcitem"},
    {"UncheckingTheOnlyDomainUnchecksPackageAndRoot", {{"tc/item", true}, {"tc/item", false}}, {}, ""},
    {"PackageStaysWhileASiblingIsChecked",
     {{"tc/item", true}, {"tc/dsca", true}, {"tc/item", false}},
     {"Domains", "tc", "tc/dsca"},
     "tcdsca"},
    {"RootStaysWhileAnotherPackageIsChecked",
     {{"tc/item", true}, {"td/orno", true}, {"tc/item", false}},
     {"Domains", "td", "td/orno"},
     "tdorno"},
    {"RootChecksEverything",
     {{"Domains", true}},
     {"Domains", "tc", "tc/dsca", "tc/item", "tc/qty", "td", "td/orno", "td/qty"},
     "tcdsca;tcitem;tcqty;tdorno;tdqty"},
    {"RootUnchecksEverything", {{"Domains", true}, {"Domains", false}}, {}, ""},
    {"PackageChecksItsDomains", {{"td", true}}, {"Domains", "td", "td/orno", "td/qty"}, "tdorno;tdqty"},
    {"UncheckingAPackageKeepsTheOther",
     {{"Domains", true}, {"tc", false}},
     {"Domains", "td", "td/orno", "td/qty"},
     "tdorno;tdqty"},
    {"SameDomainCodeInTwoPackages",
     {{"tc/qty", true}, {"td/qty", true}},
     {"Domains", "tc", "tc/qty", "td", "td/qty"},
     "tcqty;tdqty"},
};

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Clicks, TreeCheckTest, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TreeCheck, TheDomainListFollowsTheText)
{
    DomainTree tree;
    tree.FillTree(kDomains);
    tree.nodeChecked(find(tree, QStringLiteral("td/orno")), true);
    // Clicked second but expected first, since the list goes by the tree and not by the clicks.
    tree.nodeChecked(find(tree, QStringLiteral("tc/dsca")), true);
    EXPECT_EQ(tree.selectedDomains(), (QList<DomainEntry>{{"tc", "dsca"}, {"td", "orno"}}));
}

} // namespace
} // namespace qorx::test
