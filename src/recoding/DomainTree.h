#pragma once

// The search window's domain tree without the tree control: the root "Domains", one node per
// package, one per domain under its package, a check box on each, and the rules by which a
// check carries up and down the tree. Nodes are kept in the order they are added, which is the
// order in which the tree walks them.

#include "RecodingSession.h"

#include <QList>
#include <QString>

#include <vector>

namespace qorx::recoding {

struct TreeNode
{
    QString text;
    QString key; // empty for the root
    int parent = -1;
    std::vector<int> children;
    bool checked = false;
};

class DomainTree
{
public:
    // Removes every node.
    void clear();
    // Builds the tree from the domains of an application, ordered by package and domain, into
    // the cleared tree; nothing when there are none. A domain node's key is its code followed by
    // a running number, a 16-bit whole number: past 32,767 domains it throws QorxError 6.
    void FillTree(const QList<DomainEntry>& domains);

    int count() const { return int(m_nodes.size()); }
    const TreeNode& node(int index) const { return m_nodes[size_t(index)]; }
    bool isRoot(int index) const { return index == 0; }

    // A node's check box changed to `checked`: the node takes it, a package or the root passes it
    // to everything below, and every node above is checked exactly when something below it is.
    // SelDomains and the domain list follow.
    void nodeChecked(int index, bool checked);

    // The checked domains, as text ("tcdsca;tdorno") and as pairs, in tree order.
    QString SelDomains() const;
    QList<DomainEntry> selectedDomains() const;

private:
    int add(int parent, const QString& text, const QString& key);
    void CheckAncestors(int index, bool checked);
    void CopyParentCheck(int index);
    bool AnySiblingChecked(int index) const;

    std::vector<TreeNode> m_nodes;
};

} // namespace qorx::recoding
