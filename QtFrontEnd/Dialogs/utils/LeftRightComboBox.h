#pragma once

#include <QComboBox>
#include <QStringList>

// A combo box for the keypad: Left and Right choose the previous and the
// next item directly, without opening the list, and count as the user's
// choice (activated) even at either end. Disabled items are stepped over, as
// the list steps over them. The chosen text is drawn in the text colour
// also while the box has the focus.
//
// The vet reads the items one at a time in the closed box: an item wider
// than the box shows a shortened text that tells it from every other item
// (FittedLabels), never a cut-off one that may look like another's. An item
// may give its label in parts for that (LabelPartsRole: a QStringList of the
// head and its details) and a last resort (LastResortRole, the same form);
// without them its text is one part.
class LeftRightComboBox : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int LabelPartsRole = Qt::UserRole + 16;
    static constexpr int LastResortRole = Qt::UserRole + 17;

    explicit LeftRightComboBox(QWidget *parent);

    // What the closed box shows of the item at index; empty for none.
    QString shownText(int index) const;
    // Whether the closed box shows text whole: Qt's own measure when it
    // sizes a box for its items.
    bool fits(const QString &text) const;
    // Where the closed box writes the chosen item's text.
    QRect textRect() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool itemEnabled(int index) const;
    // The items' shortened texts for the room, made again when the room or
    // the items changed.
    void fitItems() const;
    mutable QStringList m_fittedFor;
    mutable QStringList m_fitted;
    // The first enabled item from from on in direction step; -1 when none.
    int enabledFrom(int from, int step) const;
};
