#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemModel;

// The rows of a view whose names may be wider than their room (the folder
// trees of the transfer dialogs, the review's and the export's lists, the
// columns of the patient search, 64-character names beside one another): a
// cell wider than its room shows a shortened text that tells it from the
// cells beside it, those of its column in its folder, as a choice box does
// (FittedLabels), never a text cut at its end that may look like another's.
// The room is the one the style writes the text in; the model's data stays
// whole: the view acts on the entry itself.
class FittedItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // With rowsFillView, a list's rows are as wide as its viewport whatever
    // their texts, so that the list never scrolls sideways (a keypad cannot)
    // and a long text is shortened within the list's width.
    explicit FittedItemDelegate(QObject *parent = nullptr, bool rowsFillView = false);

    // What the cell at index shows in its view, and where in the view's
    // viewport the style writes it.
    QString shownText(const QModelIndex &index, const QWidget *view) const;
    QRect textRect(const QModelIndex &index, const QWidget *view) const;
    // The width of text as the style measures it before it decides to cut it
    // (fractions of a pixel count), in font.
    static qreal drawnWidth(const QString &text, const QFont &font);
    // The room the style writes the text of option in.
    static qreal textRoom(const QStyleOptionViewItem &option);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // The option the view paints the cell with, as far as the room depends
    // on it.
    QStyleOptionViewItem viewOption(const QModelIndex &index, const QWidget *view) const;

    // The shortened texts of one column of one folder's rows, for a room and
    // a font.
    struct Fitted {
        qreal room = -1;
        QString font;
        QHash<QString, QString> shown;
    };
    // Any change of the rows makes each folder's texts again.
    void watch(const QAbstractItemModel *model) const;

    bool m_rowsFillView;
    // While the whole text is measured (a size hint), nothing is shortened.
    mutable bool m_measuring = false;
    mutable QPointer<const QAbstractItemModel> m_watched;
    mutable QHash<std::pair<QPersistentModelIndex, int>, Fitted> m_fitted;
};
