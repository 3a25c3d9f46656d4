/*
 * Keeps a three-level tree flat in one vector, where nodes refer to each other by position and
 * position 0 is the root. FillTree builds it from sorted entries, nodeChecked changes one box and
 * carries the change up and then down, and selectedDomains reads the checked leaves back. FillTree
 * needs an empty tree, because isRoot looks at the position alone.
 */
#include "DomainTree.h"

#include "QorxError.h"

namespace qorx::recoding {

void DomainTree::clear()
{
    m_nodes.clear();
}

int DomainTree::add(int parent, const QString& text, const QString& key)
{
    const int index = int(m_nodes.size());
    m_nodes.push_back({text, key, parent, {}, false});
    // The parent is reached by position after the push_back, since a growing vector moves its
    // nodes and would invalidate an earlier reference.
    if (parent >= 0)
        m_nodes[size_t(parent)].children.push_back(index);
    return index;
}

void DomainTree::FillTree(const QList<DomainEntry>& domains)
{
    if (domains.isEmpty())
        return;
    const int root = add(-1, QStringLiteral("Domains"), QString());
    QString package = domains.first().cpac;
    int packageNode = add(root, package, package);
    qint16 running = 0;
    for (const DomainEntry& d : domains) {
        // Packages are told apart exactly, letter case counting.
        if (d.cpac != package) {
            package = d.cpac;
            packageNode = add(root, package, package);
        }
        add(packageNode, d.cdom, d.cdom + QString::number(running));
        // The number runs on across packages, so one domain code under two packages still gets two
        // different keys.
        running = addInt16(running, 1, QStringLiteral("FillTree"));
    }
}

void DomainTree::nodeChecked(int index, bool checked)
{
    // Set before the walks: AnySiblingChecked counts the node itself, and CopyParentCheck reads
    // its new state.
    m_nodes[size_t(index)].checked = checked;
    if (!isRoot(index))
        CheckAncestors(index, checked);
    if (!node(index).children.empty())
        CopyParentCheck(node(index).children.front());
}

void DomainTree::CheckAncestors(int index, bool checked)
{
    if (checked) {
        // Iterative form of "check the parent, and carry on from it unless it is the root".
        for (int at = index; !isRoot(at);) {
            const int parent = node(at).parent;
            m_nodes[size_t(parent)].checked = true;
            at = parent;
        }
        return;
    }
    // With domains 2 and 3 under package 1, clearing 2 stops at once while 3 is checked; clearing
    // 3 afterwards clears 1 as well, and the root unless another package is checked.
    for (int at = index;;) {
        if (isRoot(at)) {
            m_nodes[size_t(at)].checked = false;
            return;
        }
        if (AnySiblingChecked(at))
            return;
        const int parent = node(at).parent;
        m_nodes[size_t(parent)].checked = false;
        at = parent;
    }
}

void DomainTree::CopyParentCheck(int index)
{
    // From `index` on, every sibling takes the parent's state and passes it to its own subtree.
    const int parent = node(index).parent;
    const std::vector<int>& siblings = node(parent).children;
    bool started = false;
    for (int sibling : siblings) {
        started = started || sibling == index;
        if (!started)
            continue;
        m_nodes[size_t(sibling)].checked = node(parent).checked;
        if (!node(sibling).children.empty())
            CopyParentCheck(node(sibling).children.front());
    }
}

bool DomainTree::AnySiblingChecked(int index) const
{
    for (int sibling : node(node(index).parent).children)
        if (node(sibling).checked)
            return true;
    return false;
}

QList<DomainEntry> DomainTree::selectedDomains() const
{
    QList<DomainEntry> domains;
    // FillTree adds a package together with its first domain, so a childless node with a parent is
    // a domain.
    for (const TreeNode& n : m_nodes)
        if (n.checked && n.children.empty() && n.parent >= 0)
            domains.append({node(n.parent).text, n.text});
    return domains;
}

QString DomainTree::SelDomains() const
{
    QStringList texts;
    for (const DomainEntry& d : selectedDomains())
        texts << d.text();
    return texts.join(QLatin1Char(';'));
}

} // namespace qorx::recoding
