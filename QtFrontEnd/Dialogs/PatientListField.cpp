/*
 * Joins a tree view to a patient model and reports the view's events as patient keys instead of
 * rows. The constructor styles the view, attaches the model and then connects the signals. A
 * search drops the highlight before it refills the model, and moving the highlight from code emits
 * currentKeyChanged just as a user's move does. Value and setting overrides are empty, since the
 * field stores nothing.
 */
#include "PatientListField.h"

#include "NavigableTreeView.h"
#include "PatientColumns.h"
#include "TreeField.h"

#include <QGridLayout>

// The view and the model number their columns in separate enums; a differing count or Gender
// position stops the build.
static_assert(int(PatientColumns::Count) == PatientListModel::ColumnCount
    && int(PatientColumns::Gender) == PatientListModel::GenderColumn);

PatientListField::PatientListField()
    : DialogField(Cfg_Settings::INVALID, QString()), m_view(new NavigableTreeView), m_model(new PatientListModel(this))
{
    TreeField::applyStyle(m_view, BackgroundColor(OPAQUE));
    auto *columns = new PatientColumns(m_view);
    m_view->setModel(m_model);
    columns->watchModel();
    m_view->setColumnHidden(PatientListModel::KeyColumn, true);
    // The list keeps the order of the search's rows.
    m_view->setSortingEnabled(false);
    connect(m_view.data(), &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex &index) { Q_EMIT rowActivated(m_model->idKey(index.row())); });
    // Connected after setModel, which gives the view a new selection model. Without a current row,
    // current.row() is -1, and idKey must turn that into key -1.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { Q_EMIT currentKeyChanged(m_model->idKey(current.row())); });
}

PatientListField::~PatientListField()
{
    // A view placed in a window has a parent that deletes it, and the QPointer is then null; only
    // a view never placed is deleted here.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void PatientListField::AddToLayout(QGridLayout *grid, int row, int column)
{
    grid->addWidget(m_view, row, column, 1, -1);
}

bool PatientListField::contains(QWidget *widget)
{
    return widget == m_view;
}

bool PatientListField::setFocus()
{
    const QModelIndex first = m_model->index(0, 0);
    if (!first.isValid())
        return false;
    m_view->setFocus(Qt::TabFocusReason);
    m_view->setCurrentIndex(first);
    return true;
}

QString PatientListField::value()
{
    return QString();
}

void PatientListField::setValue(const QString &)
{
}

void PatientListField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_view->setEnabled(enabled);
}

void PatientListField::search(const PatientListModel::Search &search)
{
    // A reset alone would drop the highlight without a word.
    m_view->selectionModel()->clear();
    m_model->search(search);
}

int PatientListField::currentKey() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_model->idKey(current.row()) : -1;
}

bool PatientListField::setCurrentKey(int key)
{
    const int row = m_model->rowOfKey(key);
    // An unlisted patient leaves the present highlight as it was.
    if (row < 0)
        return false;
    m_view->setCurrentIndex(m_model->index(row, 0));
    return true;
}

void PatientListField::RetrieveValue()
{
}

void PatientListField::StoreValue()
{
}
