#pragma once

#include "DialogField.h"

#include <QStringList>

class LeftRightComboBox;
class MyDialog;

// A drop-down choice stepped with Left and Right. The chosen text goes into
// one setting and, when given, its position into a second one (an _INDEX
// setting); loading prefers the position. A choice is stored when its text
// differs from the one stored last.
class ComboBoxField : public DialogField
{
    Q_OBJECT

public:
    // Either id may be INVALID.
    ComboBoxField(Cfg_Settings::SettingId textId, Cfg_Settings::SettingId indexId, const QString &label,
        const QStringList &items, bool enabled);

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    // Caption and combo at (row, column) with the given spans, outside the
    // three-column scheme.
    void AddToLayout(
        QGridLayout *grid, int row, int column, int rowSpan, int columnSpan, Qt::Alignment alignment = Qt::Alignment());
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setEnabled(bool enabled) override;

    void setEditable(bool editable);
    // Keeps the box within the screen's width in window, the field's dialog
    // window once it holds all its rows: the box is as wide as its widest
    // entry where the screen leaves it room for that beside the rest of the
    // window, else as wide as the room, and shows each entry wider than
    // that shortened to what tells it from the others. Qt sizes a box for
    // its widest entry, however wide, and a window for its widest row.
    void fitWithinScreen(MyDialog *window);
    LeftRightComboBox *comboBox() const { return m_combo; }
    Cfg_Settings::SettingId indexId() const { return m_indexId; }

Q_SIGNALS:
    void valueChanged(QString text);
    void valueChanged(int index);

public Q_SLOTS:
    // Chooses the item named text. A text that is no item changes nothing
    // and stores nothing.
    void setValue(const QString &text) override;
    void RetrieveValue() override;
    void StoreValue() override;
    void editingFinished();

private:
    // What an editable box's line needs beyond Qt's measure of the entries
    // to show the widest one whole, unscrolled.
    int lineRoomLeftOut() const;

    LeftRightComboBox *m_combo;
    QString m_lastStored;
    Cfg_Settings::SettingId m_indexId;
};
