#include "TextFit.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace qorx::controls {

void fitColumnsToTexts(QTreeView& view, int first, int count)
{
    QHeaderView* header = view.header();
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    // Each entry measured by the delegate that paints it, in its own font (bold rows are wider)
    // and with its icon, unbounded as the view measures for its own resize to contents; as many
    // rows as the header itself measures.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect();
    option.widget = &view;
    option.font = view.font();
    option.decorationSize = view.iconSize();
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view.textElideMode();
    const int precision = header->resizeContentsPrecision();
    const int rowCount = model->rowCount(view.rootIndex());
    const int last = count < 0 ? rowCount : std::min(rowCount, first + count);
    const int end = precision < 0 ? last : std::min(last, first + precision + 1);
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        int needed = header->sectionSizeHint(c);
        for (int r = first; r < end; ++r) {
            const QModelIndex index = model->index(r, c, view.rootIndex());
            needed = std::max(needed, view.itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        if (header->sectionSize(c) < needed)
            header->resizeSection(c, needed);
    }
}

} // namespace qorx::controls
