#include "PatientColumns.h"

#include "FittedItemDelegate.h"
#include "FittedLabels.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <cmath>

PatientColumns::PatientColumns(QTreeView *view)
    : QObject(view), m_view(view), m_header(view->header()), m_viewport(view->viewport())
{
    m_view->setItemDelegate(new FittedItemDelegate(m_view));
    // The last column takes what the others leave, set here as the others
    // are: a stretched last section keeps a width of its own that may push
    // the row past the list's edge.
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setMinimumSectionSize(0);
    m_view->viewport()->installEventFilter(this);
}

void PatientColumns::watchModel()
{
    QAbstractItemModel *model = m_view->model();
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_needs.fill(0);
        measureRows(0);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int) {
        if (!parent.isValid())
            measureRows(first);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_needs.fill(0);
        measureRows(0);
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { measureRows(0); });
    measureRows(0);
}

QList<int> PatientColumns::widths(int room, const QList<int> &needs, const QList<int> &captions)
{
    QList<int> texts = needs;
    texts[Key] = 0;
    QList<int> least(texts.size());
    for (qsizetype column = Name; column < texts.size(); ++column)
        least[column] = std::min(texts.at(column), captions.value(column));
    least[Birthdate] = texts.at(Birthdate);
    least[Age] = texts.at(Age);
    QList<int> shared = FittedLabels::share(room, texts, least, {{Name, Owner, Id}, {Species, Gender}});
    int used = 0;
    for (const int width : std::as_const(shared))
        used += width;
    if (used < room) {
        // Every text is whole: the captions share what is left.
        QList<int> headed = texts;
        for (qsizetype column = Name; column < headed.size(); ++column)
            headed[column] = std::max(texts.at(column), captions.value(column));
        shared = FittedLabels::share(room, headed, texts, {{Name, Owner, Id, Species, Birthdate, Age, Gender}});
        used = 0;
        for (const int width : std::as_const(shared))
            used += width;
    }
    shared[Gender] += std::max(0, room - used);
    return shared;
}

bool PatientColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        share();
    return QObject::eventFilter(watched, event);
}

void PatientColumns::measureRows(int first)
{
    const QAbstractItemModel *model = m_view->model();
    if (!model || !m_header || !m_viewport)
        return;
    // What a cell's text needs besides its own width: the style's margins
    // on either side, measured on a cell too narrow for its text, which the
    // style then writes in all of the cell's room.
    QStyleOptionViewItem cell;
    cell.initFrom(m_view);
    cell.widget = m_view;
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.text = QString(200, u'M');
    cell.rect = QRect(0, 0, 1000, m_view->fontMetrics().height());
    const int margins = 1000 - int(std::floor(FittedItemDelegate::textRoom(cell)));
    const QFont font = m_view->font();
    for (int row = first; row < model->rowCount(); ++row) {
        for (int column = Name; column < Count && column < model->columnCount(); ++column) {
            const QString text = model->index(row, column).data().toString();
            // An empty cell shows nothing, whatever its room.
            const int need = text.isEmpty() ? 0 : int(std::ceil(FittedItemDelegate::drawnWidth(text, font))) + margins;
            m_needs[column] = std::max(m_needs[column], need);
        }
    }
    share();
}

void PatientColumns::share()
{
    QHeaderView *header = m_header;
    if (!header || !m_viewport || header->count() < Count)
        return;
    QList<int> needs;
    QList<int> captions;
    for (int column = 0; column < Count; ++column) {
        needs << m_needs[column];
        captions << header->sectionSizeHint(column);
    }
    const QList<int> shared = widths(m_viewport->width(), needs, captions);
    for (int column = Name; column < Count; ++column)
        header->resizeSection(column, shared.at(column));
}
