#pragma once

#include "MessageDialog.h"
#include "SmartDialog.h"
#include "testmode/TestMenu.h"

#include <QPointer>

class QDialog;
class QGridLayout;
class QPushButton;
class QTabWidget;
class TestEnumField;

// The panel of a script test running in the FPGA test mode: a translucent
// window at the top right of the image area whose fields send every change
// to the control manager. Its soft keys act on the handler below; only Stop
// closes it, leaving the test mode.
class TestModeDialog : public SmartDialog
{
    Q_OBJECT

public:
    TestModeDialog(const QString &reply, const QString &testName);

    // The dialog to install for a script test's reply: nothing for an empty
    // reply, the error box for an error or an invalid definition, else the
    // panel.
    static SmartDialog *create(const QString &reply, const QString &testName);

    void ButtonClicked(int index) override;
    bool Install(int index, bool leaveFullscreen) override;
    using SmartDialog::Install;

    bool isValid() const { return m_valid; }
    QWidget *testArea() const { return m_testArea; }
    QTabWidget *tabWidget() const { return m_tabWidget; }
    QWidget *topLevelArea() const { return m_topLevelArea; }
    QPushButton *collapseButton() const;
    // The fields built from the reply, in order.
    QList<DialogField *> testFields() const { return m_testFields; }

    // Reading the reply into fields; each false (or null) on a malformed
    // definition.
    void parseMenuCfg(const QString &path);
    bool addTab(const testmode::MenuTab &tab);
    bool addSlider(QGridLayout *grid, const testmode::MenuEntry &entry);
    TestEnumField *addEnum(QGridLayout *grid, const testmode::MenuEntry &entry);
    bool addCombobox(QGridLayout *grid, const testmode::MenuEntry &entry);
    bool addSlider(const testmode::InlineSlider &slider);

    // Moves window so that its right edge meets the reference's and its top
    // the top bar's.
    static void moveTopRight(QWidget *reference, QDialog *window);

    static const QString &tabStyleSheet();

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void resized();
    void stop();
    void collapseExpand();

private:
    DialogField *addField(QGridLayout *grid, DialogField *field, bool sameRow);
    bool addEntries(QGridLayout *grid, const QList<testmode::MenuEntry> &entries);
    QGridLayout *newGrid(QWidget *parent, const QGridLayout *model);

    QPointer<QTabWidget> m_tabWidget;
    bool m_valid = false;
    QWidget *m_testArea = nullptr;
    QGridLayout *m_testGrid = nullptr;
    QWidget *m_topLevelArea = nullptr;
    ButtonField *m_buttons = nullptr;
    QList<DialogField *> m_testFields;
};

// The box shown instead of the panel: the control manager's error, or an
// invalid definition. Any answer leaves the test mode.
class TestModeError : public MessageDialog
{
    Q_OBJECT

public:
    explicit TestModeError(const QString &text);

public Q_SLOTS:
    void stop(int answer);
    void stopOnYes();
};
