/*
 * Puts a tree widget into a dialog as a field, styles it and passes its double-click and
 * current-item signals on as its own. The tree goes straight into the dialog's grid without a
 * field layout, so its ownership changes when it is placed. Code that uses the field can therefore
 * connect to it without touching the tree.
 */
#include "TreeField.h"

#include "NavigableTreeWidget.h"

#include <QGridLayout>
#include <QScrollBar>

namespace {
QString rgb(double red, double green, double blue)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(QString::number(red), QString::number(green), QString::number(blue));
}
} // namespace

TreeField::TreeField() : DialogField(Cfg_Settings::INVALID, QString()), m_tree(new NavigableTreeWidget)
{
    applyStyle(m_tree, BackgroundColor(OPAQUE));
    connect(m_tree.data(), &QTreeWidget::itemDoubleClicked, this, &TreeField::itemDoubleClicked);
    connect(m_tree.data(), &QTreeWidget::currentItemChanged, this, &TreeField::currentItemChanged);
}

void TreeField::applyStyle(QTreeView *tree, const QColor &c)
{
    // The scroll bar gets its own sheet because the tree's QWidget rules below also apply to its
    // children. A widget's own sheet wins over an inherited one, so the bar keeps the plain
    // colour: for a component of 40 the bar has 40 and the tree 50.
    tree->verticalScrollBar()->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(rgb(c.red(), c.green(), c.blue())));
    // A quarter brighter than the dialog behind it.
    tree->setStyleSheet(
        QStringLiteral("QWidget:focus {border: 2px solid #1080b0; } QWidget{color : %1;}").arg(QStringLiteral("white"))
        + QStringLiteral("QWidget { background-color: %1; }")
              .arg(rgb(c.red() * 1.25, c.green() * 1.25, c.blue() * 1.25)));
}

TreeField::~TreeField()
{
    // A tree that was never placed has no parent and is deleted here. Once placed, its parent
    // deletes it, and the guarded pointer is null if that has already happened.
    if (m_tree && !m_tree->parent())
        delete m_tree.data();
}

void TreeField::AddToLayout(QGridLayout *grid, int row, int column)
{
    // The column is used as a grid column as it stands, not multiplied by three.
    grid->addWidget(m_tree, row, column, 1, -1);
}

bool TreeField::contains(QWidget *widget)
{
    return widget == m_tree;
}

bool TreeField::setFocus()
{
    // An empty tree refuses focus, so the result tells the caller whether there was an item to
    // land on.
    QTreeWidgetItem *first = m_tree->topLevelItem(0);
    if (!first)
        return false;
    m_tree->setFocus(Qt::TabFocusReason);
    // Making the first item current can emit currentItemChanged, so listeners may react to a mere
    // change of focus.
    m_tree->setCurrentItem(first);
    return true;
}

QString TreeField::value()
{
    return QString();
}

void TreeField::setValue(const QString &)
{
}

void TreeField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_tree->setEnabled(enabled);
}

void TreeField::RetrieveValue()
{
}

void TreeField::StoreValue()
{
}
