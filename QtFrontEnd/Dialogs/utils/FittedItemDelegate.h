#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemModel;

// The rows of a view whose names may be wider than their room (the folder
// trees of the transfer dialogs, 64-character patient folders beside one
// another): a row wider than its room shows a shortened text that tells it
// from the rows beside it, those of its folder, as a choice box does
// (FittedLabels), never a text cut at its end that may look like another's.
// The model's data stays whole: the view acts on the entry itself.
class FittedItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FittedItemDelegate(QObject *parent = nullptr);

    // What the row at index shows in its view.
    QString shownText(const QModelIndex &index, const QWidget *view) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // The shortened texts of one folder's rows, for a room and a font.
    struct Fitted {
        int room = -1;
        QString font;
        QHash<QString, QString> shown;
    };
    // Any change of the rows makes each folder's texts again.
    void watch(const QAbstractItemModel *model) const;

    mutable QPointer<const QAbstractItemModel> m_watched;
    mutable QHash<QPersistentModelIndex, Fitted> m_fitted;
};
