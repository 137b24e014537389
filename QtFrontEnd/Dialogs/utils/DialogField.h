#pragma once

#include "Cfg_Settings.h"
#include "SoftKeyStyle.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QLabel>
#include <QLayout>

class QGridLayout;
class QWidget;

// One row of a dialog, bound to at most one setting: it loads the setting
// when the dialog adds it (RetrieveValue) and writes it back through the
// settings facade on every edit (StoreValue), so a dialog needs no "OK"
// step. Fields bound to no setting (INVALID) load and store nothing.
//
// A field makes its widgets without a parent; placing its layout into the
// dialog's grid gives them to the dialog window, which also becomes the
// field's parent, so the window deletes fields and widgets together.
class DialogField : public QObject
{
    Q_OBJECT

public:
    // The dialog background: opaque, or the translucent one.
    enum Opacity { OPAQUE = 0, TRANSLUCENT = 1 };

    DialogField(Cfg_Settings::SettingId id, const QString &label);
    ~DialogField() override;

    // Three grid columns per dialog column: the caption right-aligned in
    // column 3 x column, the field in the two after it.
    virtual void AddToLayout(QGridLayout *grid, int row, int column);
    // Whether widget is the field's editor.
    virtual bool contains(QWidget *widget) = 0;
    // Focuses the editor; false when the field cannot take the focus.
    virtual bool setFocus() = 0;
    virtual QString value() = 0;
    virtual void setValue(const QString &value) = 0;
    virtual void setEnabled(bool enabled);
    // A field that stores the vet's change some time after it (a slider
    // over an option list) stores a change still waiting now: a key is
    // about to act on what the dialog shows.
    virtual void storeWaitingChange() { }

public Q_SLOTS:
    virtual void RetrieveValue() = 0;
    virtual void StoreValue();

public:
    Cfg_Settings::SettingId settingId() const { return m_id; }
    QString label() const { return m_label; }
    QLayout *fieldLayout() const { return m_layout; }
    // False for a field that must not be shown (a dialog deletes it instead).
    bool visible() const { return m_visible; }
    // Every label styled with addQLabel, in order.
    QList<QLabel *> labels() const;

    // Registers a label: dialog text style and a one-pixel drop shadow.
    void addQLabel(QLabel *label, int sizeDelta);

    // The style sheet of dialog texts: dark for editors, light for labels.
    static QString TextProperties(bool dark, int sizeDelta);
    static QColor BackgroundColor(const DialogField::Opacity &opacity);
    // The option lists of two-state settings.
    static const QStringList &offOn();
    static const QStringList &trueFalse();

    // The colours of the current GUI style; the main window sets them when
    // the style changes. Style sheets read them when they are built.
    static QColor s_backgroundColor;
    static QColor s_translucentBackgroundColor;
    static bool s_textBold;

protected:
    void setFieldLayout(QLayout *layout) { m_layout = layout; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    Cfg_Settings::SettingId m_id;
    QString m_label;
    QPointer<QLayout> m_layout;
    bool m_visible = true;
    QList<QPointer<QLabel>> m_labels;
};

QColor DropShadowColor();
// The style of the soft keys and of every dialog push button: a vertical
// gradient from the dialog background to half its brightness.
QString PushButtonStyleSheet(int fontPixelSize, SoftKeyStyle style, int borderRadius);
QString DialogButtonStylesheet();
