#pragma once

#include <QHeaderView>
#include <QList>
#include <QObject>
#include <QPointer>

#include <array>

class QTreeView;

// The columns of a list of patients (the search's and the review's: the
// hidden key, then name, owner, ID, species, birth date, age and gender)
// share the list's width by what their texts need, and a text that must
// still be shortened keeps what tells it from the other rows' texts of its
// column (FittedItemDelegate), so that two rows of different patients never
// look the same. The widths follow the rows as they are read and the list's
// width.
class PatientColumns : public QObject
{
    Q_OBJECT

public:
    enum Column { Key, Name, Owner, Id, Species, Birthdate, Age, Gender, Count };

    // Takes charge of view's columns and its delegate; view owns it. Before
    // the view has its model: turning the header's stretch off afterwards
    // would give the hidden key column a width again.
    explicit PatientColumns(QTreeView *view);

    // Watches the model's rows; call once the view has its model.
    void watchModel();

    // The widths of the columns (by Column, the hidden key's 0) in room
    // pixels, for the widths their rows' texts need and their captions
    // need. The birth date and the age, short texts of a known form, are
    // whole whatever the others hold. The rows' texts come first: all whole
    // where they fit; else the name, the owner and the ID, then the species
    // and the gender, each shared evenly up to its need, each at least its
    // caption unless its texts need less. The captions take only room that
    // no text needs, so that no column keeps room while another shortens
    // its texts. The gender takes what the others leave.
    static QList<int> widths(int room, const QList<int> &needs, const QList<int> &captions);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The widths the rows' texts need from row first on, added to those
    // known.
    void measureRows(int first);
    void share();

    QTreeView *m_view;
    // Gone before the view's model where the view goes, whose rows go with
    // a last reset.
    QPointer<QHeaderView> m_header;
    QPointer<QWidget> m_viewport;
    std::array<int, Count> m_needs{};
};
