/*
 * Shortens cell texts that are wider than the space the style gives them. Painting, size hints and
 * the two query methods all pass through initStyleOption, which leaves a fitting text alone and
 * otherwise fits the whole column under the same parent at once. The results stay in m_fitted
 * until the room, the font or the model's rows change; watch connects the model signals that empty
 * it. While sizeHint measures, the shortening is switched off.
 */
#include "FittedItemDelegate.h"

#include "FittedLabels.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QScopedValueRollback>
#include <QStyle>

FittedItemDelegate::FittedItemDelegate(QObject *parent, bool rowsFillView)
    : QStyledItemDelegate(parent), m_rowsFillView(rowsFillView)
{
}

// The cache belongs to one model at a time. m_watched turns null when its model is deleted, so a
// new model at the same address is still taken as new and the old texts are dropped.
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
            // An empty role list means that anything may have changed. A change of the check state
            // alone keeps the cache, since only display texts were fitted.
            if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                m_fitted.clear();
        });
}

qreal FittedItemDelegate::drawnWidth(const QString &text, const QFont &font)
{
    // The style lays the text out and cuts it where its natural width,
    // fractions and all, passes the room: a width rounded to whole pixels
    // may fit where the style cuts.
    return QFontMetricsF(font).horizontalAdvance(text);
}

qreal FittedItemDelegate::textRoom(const QStyleOptionViewItem &option)
{
    // The row's cell less its check box and icon, less the margin the style
    // leaves on either side of the text.
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // A focus margin of 2, for instance, gives 3 pixels on either side, so a text rectangle of 100
    // pixels leaves room for 94.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).width() - 2 * margin;
}

QSize FittedItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size;
    {
        // The base class calls initStyleOption for the hint. Without the flag it could measure a
        // shortened text, and the cell would never ask for its full width. The rollback restores
        // the flag on leaving the block.
        const QScopedValueRollback<bool> measuring(m_measuring, true);
        size = QStyledItemDelegate::sizeHint(option, index);
    }
    if (!m_rowsFillView)
        return size;
    const auto *list = qobject_cast<const QAbstractItemView *>(option.widget);
    if (list)
        size.setWidth(list->viewport()->width());
    return size;
}

void FittedItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills in the text, font and features that the checks below read. Without a
    // valid rectangle there is no room to fit to, so the text stays whole.
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_measuring || !option->features.testFlag(QStyleOptionViewItem::HasDisplay) || option->text.isEmpty()
        || !option->rect.isValid())
        return;
    const qreal room = textRoom(*option);
    if (drawnWidth(option->text, option->font) <= room)
        return;

    // This must precede taking the reference into m_fitted, since it may clear the hash.
    watch(index.model());
    Fitted &column = m_fitted[{QPersistentModelIndex(index.parent()), index.column()}];
    const QString font = option->font.key();
    // A new entry has an empty font key, so it is filled on first use, and again whenever the
    // width or font differs.
    if (column.room != room || column.font != font) {
        const QAbstractItemModel *model = index.model();
        const QModelIndex parent = index.parent();
        QList<LabelParts> labels;
        const int rows = model->rowCount(parent);
        labels.reserve(rows);
        // Every row counts, also those off screen or short enough, because a shortened text has to
        // be told apart from them too.
        for (int row = 0; row < rows; ++row)
            labels << LabelParts{model->index(row, index.column(), parent).data(Qt::DisplayRole).toString(), {}};
        const QFontMetricsF metrics(option->font);
        const QStringList shown =
            FittedLabels::fit(labels, [&](const QString &text) { return metrics.horizontalAdvance(text) <= room; });
        column = Fitted{room, font, {}};
        // Keyed by the full text, not the row, so rows with equal texts share one entry.
        for (qsizetype i = 0; i < labels.size(); ++i)
            column.shown.insert(labels.at(i).head, shown.at(i));
    }
    // A text that is not a key stays whole, such as a number the base class formatted by locale.
    option->text = column.shown.value(option->text, option->text);
}

QStyleOptionViewItem FittedItemDelegate::viewOption(const QModelIndex &index, const QWidget *view) const
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.showDecorationSelected = view->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, view);
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = QSize(icon, icon);
    if (const auto *items = qobject_cast<const QAbstractItemView *>(view)) {
        // A view's own icon size replaces the style's default, as the icon takes space from the
        // text.
        option.rect = items->visualRect(index);
        if (items->iconSize().isValid())
            option.decorationSize = items->iconSize();
    }
    // Comes last because the room depends on the rectangle, style and icon size set above.
    initStyleOption(&option, index);
    return option;
}

QString FittedItemDelegate::shownText(const QModelIndex &index, const QWidget *view) const
{
    return viewOption(index, view).text;
}

// In viewport coordinates, and still including the side margins that textRoom subtracts.
QRect FittedItemDelegate::textRect(const QModelIndex &index, const QWidget *view) const
{
    const QStyleOptionViewItem option = viewOption(index, view);
    return view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
}
