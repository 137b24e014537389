#include "FittedItemDelegate.h"

#include "FittedLabels.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>

FittedItemDelegate::FittedItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

void FittedItemDelegate::watch(const QAbstractItemModel *model) const
{
    if (m_watched == model)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_fitted.clear();
    m_watched = model;
    if (!model)
        return;
    const auto forget = [this] { m_fitted.clear(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model, &QAbstractItemModel::rowsMoved, this, forget);
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
            if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                m_fitted.clear();
        });
}

void FittedItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!option->features.testFlag(QStyleOptionViewItem::HasDisplay) || option->text.isEmpty())
        return;
    // The room the style writes the text in: the row's cell less its check
    // box and icon, less the text's margin on either side.
    const QWidget *widget = option->widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    const QFontMetrics &metrics = option->fontMetrics;
    if (metrics.horizontalAdvance(option->text) <= room)
        return;

    watch(index.model());
    Fitted &folder = m_fitted[QPersistentModelIndex(index.parent())];
    const QString font = option->font.key();
    if (folder.room != room || folder.font != font) {
        const QAbstractItemModel *model = index.model();
        const QModelIndex parent = index.parent();
        QList<LabelParts> labels;
        const int rows = model->rowCount(parent);
        labels.reserve(rows);
        for (int row = 0; row < rows; ++row)
            labels << LabelParts{model->index(row, index.column(), parent).data(Qt::DisplayRole).toString(), {}};
        const QStringList shown =
            FittedLabels::fit(labels, [&](const QString &text) { return metrics.horizontalAdvance(text) <= room; });
        folder = Fitted{room, font, {}};
        for (qsizetype i = 0; i < labels.size(); ++i)
            folder.shown.insert(labels.at(i).head, shown.at(i));
    }
    option->text = folder.shown.value(option->text, option->text);
}

QString FittedItemDelegate::shownText(const QModelIndex &index, const QWidget *view) const
{
    // The option the view paints the row with, as far as the room depends
    // on it.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.showDecorationSelected = view->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, view);
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = QSize(icon, icon);
    if (const auto *items = qobject_cast<const QAbstractItemView *>(view)) {
        option.rect = items->visualRect(index);
        if (items->iconSize().isValid())
            option.decorationSize = items->iconSize();
    }
    initStyleOption(&option, index);
    return option.text;
}
