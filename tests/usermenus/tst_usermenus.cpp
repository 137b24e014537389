// The user menu, the exam-type menu and the "Users" dialog: the keys they
// show, the settings their keys write, and the names the dialog stores.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "PictureChecks.h"

#include "ButtonBar.h"
#include "Cfg_Settings.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "ExamTypeMenu.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "PresetsDialog.h"
#include "Settings.h"
#include "SideBar.h"
#include "StdoutCapture.h"
#include "TextBrowserField.h"
#include "UserSelectionMenu.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTest>

#include <climits>

namespace {
using S = Cfg_Settings;

// The handler is looked up again on each call, so a test can compare the result after a key press
// with the menu it opened and notice that another handler has taken its place.
MenuButtonHandler *top()
{
    return bar()->ActiveHandler();
}

// The names of the top handler's keys, slot by slot.
QStringList keyNames()
{
    // The list has one entry for each soft key slot, used or not. A comparison with a full list of
    // expected names therefore also fails on a key that should not be there, not just on a missing
    // one.
    QStringList names;
    for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot)
        names << top()->getButtonName(slot);
    return names;
}

void press(int slot)
{
    // Slots count from 0 and Qt numbers its function keys consecutively, so slot 0 is F1 and slot
    // 4 is F5.
    bar()->functionKeyPressed(Qt::Key_F1 + slot);
    // Pending deletions are worked off before returning, so that a menu closed by its key is gone
    // when the caller checks its QPointer.
    drainDeletes();
}

// Relies on the name settings of the users having consecutive ids from PRESET_0. The cast accepts
// any number, so callers must keep user within the six users, 0 to 5.
S::SettingId nameOf(int user)
{
    return S::SettingId(S::PRESET_0 + user);
}

// The names count from 1 while slots count from 0: examTypes(3) gives Exam1, Exam2 and Exam3,
// which belong on slots 0, 1 and 2.
QStringList examTypes(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Exam%1").arg(i + 1);
    return names;
}

// Keeps just the lines that mention exam types, so unrelated output during the capture cannot fail
// a comparison. Time prefixes are stripped because they differ on each run, and trimming removes
// the line ending.
QStringList traces(const QByteArray &captured)
{
    QStringList lines;
    for (const QByteArray &line : stripTimePrefixes(captured)) {
        if (line.contains("exam type"))
            lines << QString::fromUtf8(line).trimmed();
    }
    return lines;
}
} // namespace

// All tests share one FrontEndTest and one main window. Qt Test runs init() and cleanup() around
// each data row too, so a row starts from the same names and users and without the menus of the
// row before.
class TestUserMenus : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    // Builds and installs a handler of type T. A handler that refuses to install is deleted here
    // and null is returned, so callers check the result before use. An installed one is left to
    // the button bar, from which cleanup() removes it.
    template <class T>
    T *open()
    {
        auto *handler = new T;
        if (!handler->Install(-1, false)) {
            delete handler;
            return nullptr;
        }
        return handler;
    }

    // The exam-type menu over options whose index reaches maximum.
    ExamTypeMenu *openExamTypes(const QString &options, int maximum)
    {
        // The options and the limits have to be in place before the menu is built, because the
        // tests look at its keys right after opening. If either push fails no menu is opened, and
        // the caller sees the same null as for a failed install.
        if (!m_unit.pushValue(S::EXAM_TYPE_OPTIONS, options.toUtf8())
            || !m_unit.pushLimits(S::EXAM_TYPE_INDEX, 0, maximum, 1))
            return nullptr;
        return open<ExamTypeMenu>();
    }

    // Types text into name field user of dialog as the keypad does, then
    // leaves the field.
    static void type(PresetsDialog *dialog, int user, const QString &text)
    {
        // The old text is selected and deleted first, so the typed text replaces it. With an empty
        // text the loop below sends nothing and the field is left empty, which is how the tests
        // clear a name.
        QLineEdit *edit = dialog->nameField(user)->lineEdit();
        edit->selectAll();
        edit->del();
        // Character by character with its text, as the on-screen keyboard
        // sends them (keyClicks takes ASCII only).
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Key events alone do not end the editing, since neither Return nor a change of focus
        // happens here. The signal is emitted by hand, after the last character, so that its
        // receivers read the complete text.
        Q_EMIT edit->editingFinished();
    }

    // Chooses entry index of the "Default" list as Left and Right do.
    static void choose(PresetsDialog *dialog, int index)
    {
        // In Qt, setCurrentIndex() does not emit the activated signals, which are reserved for
        // choices by the user, so both are emitted by hand. The index is set first so that a
        // receiver asking for the current entry gets the new one.
        LeftRightComboBox *combo = dialog->defaultField()->comboBox();
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        Q_EMIT combo->textActivated(combo->itemText(index));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The unit is started before the window that works with its settings. If either check
        // fails, Qt Test runs none of the test functions.
        QVERIFY(m_unit.start());
        QVERIFY(startMainWindow());
    }

    void init()
    {
        // The baseline is User1 to User6, with the first user current and 6 as the default, which
        // is the position of "Last User" behind the six names. Tests may overwrite these values
        // without restoring them.
        for (int user = 0; user < PresetsDialog::kUsers; ++user)
            QVERIFY(m_unit.pushValue(nameOf(user), QStringLiteral("User%1").arg(user + 1).toUtf8()));
        QVERIFY(m_unit.pushValue(S::CURRENT_USER, "0"));
        QVERIFY(m_unit.pushValue(S::DEFAULT_USER, "6"));
        // Synchronise first, then clear. The other way round, traffic still under way from the
        // pushes above could be counted as a write of the test.
        m_unit.sync();
        m_unit.clearReceived();
    }

    // Also runs after a failed test, where a QVERIFY has returned early and left its menu open.
    // Without this, that menu could still be on the bar in the next test.
    void cleanup()
    {
        bar()->DeleteHandlers<PresetsDialog>();
        bar()->DeleteHandlers<UserSelectionMenu>();
        bar()->DeleteHandlers<ExamTypeMenu>();
        drainDeletes();
    }

    // The screen as the vet first sees it: the home menu on the started
    // window (the README shows it).
    void homeScreenPicture()
    {
        if (!bar()->AlreadyThere<HomeMenu>())
            QVERIFY((new HomeMenu)->Install(-1, false));
        const QImage picture = screenPicture(MainWindow::Instance());
        // The home menu's keys, each with its label.
        auto *home = qobject_cast<HomeMenu *>(bar()->ActiveHandler());
        QVERIFY(home);
        // Compares the keys that have text in the picture with the keys the handler has labelled,
        // so a label that is set but not painted is noticed.
        QCOMPARE(Picture::softKeysWithText(picture), Picture::softKeysLabelled(home));
        // At least one key must show text. Otherwise a blank picture and a menu without labels
        // would agree with each other and pass.
        QVERIFY(Picture::softKeysWithText(picture).contains(QLatin1Char('1')));
        QVERIFY(savePicture(picture, QStringLiteral(SCREENS_DIR), QStringLiteral("home-screen")));
    }

    // Their keys are the names of users and exam types, so no key page can be
    // named after them: the help key opens the menu's own page at once.
    void theHelpKeyOpensTheMenusOwnPage_data()
    {
        // The page name serves twice: it selects the menu to open and it is the name from which
        // the expected help file is derived.
        QTest::addColumn<QString>("page");
        QTest::newRow("user menu") << "UserSelectionMenu";
        QTest::newRow("exam type menu") << "ExamTypeMenu";
    }
    void theHelpKeyOpensTheMenusOwnPage()
    {
        QFETCH(QString, page);
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        QVERIFY(showActive(MainWindow::Instance()));
        if (page == QLatin1String("UserSelectionMenu"))
            QVERIFY(open<UserSelectionMenu>());
        else
            QVERIFY(open<ExamTypeMenu>());
        pressKey(KeyContainer::Key_Help);
        HelpDialog *help = bar()->Find<HelpDialog>();
        QVERIFY(help);
        const QString shown = help->browser()->textBrowser()->source().path();
        QCOMPARE(shown, DeviceRoot::path(helpFilename(page)));
        QVERIFY(HelpDialog::FileExists(page));
        // cleanup() does not cover the help dialog, so the test removes it itself.
        bar()->DeleteHandlers<HelpDialog>(true);
        drainDeletes();
    }

    void userMenuShowsSixUsersSetupOnTwoRowsAndBack()
    {
        QVERIFY(open<UserSelectionMenu>());
        // Slots that are not filled in below stay empty strings, so a stray key on an unused slot
        // fails the comparison.
        QStringList expected(Veltrin::SoftKeyCount());
        for (int user = 0; user < 6; ++user)
            expected[user] = QStringLiteral("User%1").arg(user + 1);
        // Under the fifth user on two rows of six; no room on one row of seven.
        if (Veltrin::SoftKeyRows() == 2)
            expected[Veltrin::SoftKeyColumns() + 4] = QStringLiteral("Setup");
        // On two rows of six, "Setup" is on slot 6 + 4 = 10 and "Back" on slot 11. On one row of
        // seven the users take slots 0 to 5 and "Back" takes slot 6.
        expected.last() = QStringLiteral("Back");
        QCOMPARE(keyNames(), expected);
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("user-menu")));
    }

    void userKeysFollowTheirNames_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0 << "Vet1";
        QTest::newRow("third") << 2 << "Vet3";
        QTest::newRow("sixth, quotes") << 5 << "Dr \"O'B\"";
        QTest::newRow("slash and comma") << 3 << "a/b,c";
        QTest::newRow("accented") << 4 << QString::fromUtf8("Müller-Sé");
    }
    void userKeysFollowTheirNames()
    {
        QFETCH(int, user);
        QFETCH(QString, name);
        // Named before the menu opens...
        QVERIFY(m_unit.pushValue(nameOf(user), name.toUtf8()));
        QVERIFY(open<UserSelectionMenu>());
        QCOMPARE(keyNames().at(user), name);
        // ...and renamed while it is open; the other keys keep their names.
        const QString renamed = name + QStringLiteral("2");
        // The menu is not reopened after this push, so the new name can show up only if the open
        // menu follows the setting.
        QVERIFY(m_unit.pushValue(nameOf(user), renamed.toUtf8()));
        const QStringList names = keyNames();
        for (int other = 0; other < 6; ++other)
            QCOMPARE(names.at(other), other == user ? renamed : QStringLiteral("User%1").arg(other + 1));
    }

    void userKeyMakesItsUserCurrentAndStaysOpen_data()
    {
        QTest::addColumn<int>("user");
        for (int user = 0; user < 6; ++user)
            QTest::addRow("user %d", user + 1) << user;
    }
    void userKeyMakesItsUserCurrentAndStaysOpen()
    {
        QFETCH(int, user);
        // Start from a different user than the key selects, so that the press is a real change:
        // key 0 starts from user 5, the other keys from user 0.
        QVERIFY(m_unit.pushValue(S::CURRENT_USER, user == 0 ? "5" : "0"));
        m_unit.clearReceived();
        // The QPointer becomes null if the press deletes the menu, so the checks below never
        // compare with a dangling address.
        QPointer<UserSelectionMenu> menu(open<UserSelectionMenu>());
        QVERIFY(menu);
        press(user);
        m_unit.sync();
        // Comparing with a list of one entry also fails if the key writes its value twice. The
        // received values were cleared before the menu opened, so a write caused by opening it
        // would be caught as well.
        QCOMPARE(m_unit.writtenValues(S::CURRENT_USER), QList<QByteArray>{QByteArray::number(user)});
        QCOMPARE(Settings::value(S::CURRENT_USER).toInt(), user);
        QVERIFY(menu);
        QCOMPARE(top(), menu.data());
    }

    void setupOpensTheUsersDialogOnTwoRows()
    {
        if (Veltrin::SoftKeyRows() != 2)
            QSKIP("one row of seven has no Setup key");
        QVERIFY(open<UserSelectionMenu>());
        press(Veltrin::SoftKeyColumns() + 4);
        auto *dialog = dynamic_cast<PresetsDialog *>(top());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Users"));
    }

    void examTypeMenuShowsWhatTheIndexAndTheSlotsAllow_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("trace");
        // The number of slots depends on the model, so the rows about full menus are computed from
        // it. In each row but the empty list, the shown count is the smallest of the entries,
        // maximum + 1 and the slots less one. Eight entries with maximum 4 give 5, and a trace is
        // expected whenever entries are left out.
        const int keys = Veltrin::SoftKeyCount();
        const auto cut = [](int entries, int shown) {
            return QStringList{
                QStringLiteral("TRACE: Number of exam type options exceeded: %1 > %2").arg(entries).arg(shown)};
        };
        QTest::newRow("eight, maximum 4") << examTypes(8).join(',') << 4 << 5 << cut(8, 5);
        QTest::newRow("fewer than the index reaches") << examTypes(3).join(',') << 9 << 3 << QStringList();
        QTest::newRow("as many as the index reaches") << examTypes(5).join(',') << 4 << 5 << QStringList();
        // The last slot keeps "Back".
        QTest::newRow("as many as the slots") << examTypes(keys).join(',') << 99 << keys - 1 << cut(keys, keys - 1);
        QTest::newRow("one less than the slots") << examTypes(keys - 1).join(',') << 99 << keys - 1 << QStringList();
        // With INT_MAX the sum maximum + 1 does not fit into an int, so this row also covers a
        // limit that cannot simply be incremented.
        QTest::newRow("more than the slots")
            << examTypes(keys + 3).join(',') << INT_MAX << keys - 1 << cut(keys + 3, keys - 1);
        QTest::newRow("empty list") << QString() << 4 << 0 << QStringList();
        QTest::newRow("words without commas") << "Abdomen Thorax" << 4 << 1 << QStringList();
        QTest::newRow("negative maximum") << examTypes(3).join(',') << -1 << 0 << cut(3, 0);
        QTest::newRow("empty entries keep their places") << ",Cardiac," << 9 << 3 << QStringList();
    }
    void examTypeMenuShowsWhatTheIndexAndTheSlotsAllow()
    {
        QFETCH(QString, options);
        QFETCH(int, maximum);
        QFETCH(int, shown);
        QFETCH(QStringList, trace);
        // The capture has to exist before the menu is opened, because the trace is expected while
        // the menu takes in its options.
        StdoutCapture capture;
        ExamTypeMenu *menu = openExamTypes(options, maximum);
        const QByteArray captured = capture.text();
        QVERIFY(menu);
        QCOMPARE(menu->examTypeCount(), shown);
        QCOMPARE(traces(captured), trace);
        QStringList expected(Veltrin::SoftKeyCount());
        // Splitting an empty string gives one empty entry, not none. The row with the empty list
        // expects 0 keys, so that entry is not used.
        const QStringList entries = options.split(',');
        for (int i = 0; i < shown; ++i)
            expected[i] = entries.at(i);
        expected.last() = QStringLiteral("Back");
        QCOMPARE(keyNames(), expected);
    }

    void examTypeKeyWritesTheIndexAndStaysOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("first") << 0;
        QTest::newRow("third") << 2;
        QTest::newRow("fifth") << 4;
    }
    void examTypeKeyWritesTheIndexAndStaysOpen()
    {
        QFETCH(int, key);
        // As with the user keys, the index starts on another value than the one the key writes: 1
        // for key 0, otherwise 0.
        QVERIFY(m_unit.pushValue(S::EXAM_TYPE_INDEX, key == 0 ? "1" : "0"));
        QPointer<ExamTypeMenu> menu(openExamTypes(QStringLiteral("Abdomen,Cardiac,Thorax,Repro,Tendon"), 4));
        QVERIFY(menu);
        // Cleared after opening, so just the writes caused by the key press are compared.
        m_unit.clearReceived();
        press(key);
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(S::EXAM_TYPE_INDEX), QList<QByteArray>{QByteArray::number(key)});
        QVERIFY(menu);
        QCOMPARE(top(), menu.data());
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("exam-type-menu")));
    }

    void usersDialogShowsTheNamesAndTheDefault()
    {
        QVERIFY(m_unit.pushValue(nameOf(2), "Vet3"));
        QVERIFY(m_unit.pushValue(S::DEFAULT_USER, "2"));
        auto *dialog = open<PresetsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Users"));
        // Six name fields at 0 to 5, followed by the "Default" list at 6.
        QCOMPARE(dialog->fieldCount(), 7);
        for (int user = 0; user < 6; ++user) {
            QCOMPARE(dialog->field(user)->label(), QStringLiteral("Preset%1").arg(user + 1));
            QCOMPARE(dialog->nameField(user)->value(),
                user == 2 ? QStringLiteral("Vet3") : QStringLiteral("User%1").arg(user + 1));
        }
        QCOMPARE(dialog->field(6)->label(), QStringLiteral("Default"));
        LeftRightComboBox *combo = dialog->defaultField()->comboBox();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The position in this list is the value of the default user setting: 0 to 5 for the users
        // and 6 for "Last User". The stored 2 must therefore select "Vet3".
        QCOMPARE(items, (QStringList{"User1", "User2", "Vet3", "User4", "User5", "User6", "Last User"}));
        QCOMPARE(combo->currentIndex(), 2);
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("users-dialog")));
    }

    void usersDialogStoresNamesAndRenamesTheirEntry_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("third becomes Vet3") << 2 << "Vet3"
                                            << "Vet3";
        // A name that is emptied or consists of blanks is replaced by "User" and the user's number
        // counted from 1, so index 5 becomes User6.
        QTest::newRow("sixth emptied") << 5 << ""
                                       << "User6";
        QTest::newRow("first emptied") << 0 << ""
                                       << "User1";
        QTest::newRow("blanks only") << 3 << "   "
                                     << "User4";
        // Twelve characters are typed and the first ten are stored.
        QTest::newRow("longer than ten") << 1 << "Abcdefghijkl"
                                         << "Abcdefghij";
        QTest::newRow("quotes") << 4 << "\"Doc\" O'B"
                                << "\"Doc\" O'B";
        QTest::newRow("slash and comma") << 0 << "Vet/2,b"
                                         << "Vet/2,b";
        // Nine characters but eleven bytes in UTF-8. The name must survive whole, so the limit of
        // ten has to count characters, not bytes.
        QTest::newRow("accented") << 5 << QString::fromUtf8("Dr Müllér") << QString::fromUtf8("Dr Müllér");
    }
    void usersDialogStoresNamesAndRenamesTheirEntry()
    {
        QFETCH(int, user);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // The user menu below the dialog shows the same name.
        QVERIFY(open<UserSelectionMenu>());
        auto *dialog = open<PresetsDialog>();
        QVERIFY(dialog);
        type(dialog, user, typed);
        m_unit.sync();
        const QList<QByteArray> written = m_unit.writtenValues(nameOf(user));
        // More than one write is accepted here. What counts is that the last one carries the final
        // name.
        QVERIFY(!written.isEmpty());
        QCOMPARE(written.last(), stored.toUtf8());
        QCOMPARE(Settings::value(nameOf(user)).toString(), stored);
        QCOMPARE(dialog->nameField(user)->value(), stored);
        QCOMPARE(dialog->defaultField()->comboBox()->itemText(user), stored);
        // Still seven entries: the rename has to change the existing entry, not add another.
        QCOMPARE(dialog->defaultField()->comboBox()->count(), 7);
        // The dialog lies on top of the menu, so top() would return the dialog. The menu has to be
        // found by its type.
        auto *menu = bar()->Find<UserSelectionMenu>();
        QVERIFY(menu);
        QCOMPARE(menu->getKey(user)->getName(), stored);
        // Only the chosen user's name was written.
        for (int other = 0; other < 6; ++other) {
            if (other != user)
                QCOMPARE(m_unit.writesOf(nameOf(other)), 0);
        }
    }

    // A name stored longer than the dialog lets the vet type (the control
    // manager keeps the names it is given): the dialog shows it whole, in
    // its field and as the default user's entry, and leaving the field
    // untouched stores nothing cut. Typed over, the field takes no more
    // than the name had.
    void usersDialogKeepsALongerStoredName()
    {
        // 22 characters, well over the ten that can be typed into a field with a short name.
        const QString longer = QStringLiteral("drmuellerrinderpraxisa");
        QVERIFY(m_unit.pushValue(nameOf(1), longer.toUtf8()));
        m_unit.sync();
        m_unit.clearReceived();
        auto *dialog = open<PresetsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->nameField(1)->value(), longer);
        QCOMPARE(dialog->defaultField()->comboBox()->itemText(1), longer);
        // Ends the editing without any key event, as when the vet passes through the field.
        Q_EMIT dialog->nameField(1)->lineEdit()->editingFinished();
        m_unit.sync();
        QCOMPARE(Settings::value(nameOf(1)).toString(), longer);
        // No write at all is fine here, but any write that does happen must carry the whole name.
        for (const QByteArray &written : m_unit.writtenValues(nameOf(1)))
            QCOMPARE(written, longer.toUtf8());
        // 25 characters are sent to the field. It keeps the first 22, which are the old name
        // again.
        type(dialog, 1, longer + QStringLiteral("xyz"));
        m_unit.sync();
        QCOMPARE(Settings::value(nameOf(1)).toString(), longer);
    }

    void defaultStoresEachChoiceOfUsersNamedAlike()
    {
        QVERIFY(m_unit.pushValue(nameOf(0), "Vet"));
        QVERIFY(m_unit.pushValue(nameOf(1), "Vet"));
        QVERIFY(m_unit.pushValue(S::DEFAULT_USER, "3"));
        m_unit.sync();
        m_unit.clearReceived();
        auto *dialog = open<PresetsDialog>();
        QVERIFY(dialog);
        // Both entries read "Vet", so a lookup by text could not tell them apart, and the step
        // from 1 to 0 does not change the visible text. Each choice must still be written, in this
        // order.
        choose(dialog, 1);
        choose(dialog, 0);
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(S::DEFAULT_USER), (QList<QByteArray>{"1", "0"}));
        QCOMPARE(Settings::value(S::DEFAULT_USER).toInt(), 0);
    }

    void sideBarShowsTheCurrentUsersNewName_data()
    {
        QTest::addColumn<int>("user");
        QTest::newRow("first") << 0;
        QTest::newRow("sixth") << 5;
    }
    void sideBarShowsTheCurrentUsersNewName()
    {
        QFETCH(int, user);
        // The edited user is made current first, because the side bar is expected to show the name
        // of the current user.
        QVERIFY(m_unit.pushValue(S::CURRENT_USER, QByteArray::number(user)));
        auto *dialog = open<PresetsDialog>();
        QVERIFY(dialog);
        type(dialog, user, QStringLiteral("Dr Vet"));
        QStringList shown;
        // Searches all labels of the side bar, so the test does not depend on which of them holds
        // the name. On failure the collected texts are printed.
        for (const QLabel *label : SideBar::Instance(nullptr)->findChildren<QLabel *>())
            shown << label->text();
        QVERIFY2(shown.contains(QStringLiteral("Dr Vet")), qPrintable(shown.join('|')));
    }

    void defaultStoresThePositionOfTheChosenEntry_data()
    {
        QTest::addColumn<int>("entry");
        // The values expected to be written to the current user setting. An empty list means that
        // no write may happen.
        QTest::addColumn<QList<QByteArray>>("currentUser");
        QTest::newRow("Last User") << 6 << QList<QByteArray>();
        QTest::newRow("third user") << 2 << QList<QByteArray>{"2"};
        // Two users share a name: the second one is still the one chosen.
        QTest::newRow("second of two named alike") << 1 << QList<QByteArray>{"1"};
        // Entry 4 reads "Last User" just like the real one at 6. Only the position tells them
        // apart, and user 4 must become current.
        QTest::newRow("a user named Last User") << 4 << QList<QByteArray>{"4"};
    }
    void defaultStoresThePositionOfTheChosenEntry()
    {
        QFETCH(int, entry);
        QFETCH(QList<QByteArray>, currentUser);
        QVERIFY(m_unit.pushValue(nameOf(0), "Vet"));
        QVERIFY(m_unit.pushValue(nameOf(1), "Vet"));
        QVERIFY(m_unit.pushValue(nameOf(4), "Last User"));
        // None of the entries chosen below, so that each choice is a change.
        QVERIFY(m_unit.pushValue(S::DEFAULT_USER, "3"));
        m_unit.sync();
        m_unit.clearReceived();
        auto *dialog = open<PresetsDialog>();
        QVERIFY(dialog);
        choose(dialog, entry);
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(S::DEFAULT_USER), QList<QByteArray>{QByteArray::number(entry)});
        QCOMPARE(dialog->defaultField()->comboBox()->currentIndex(), entry);
        // The shell makes a chosen user current; "Last User" leaves it.
        QCOMPARE(m_unit.writtenValues(S::CURRENT_USER), currentUser);
    }
};

// Supplies main() and runs the private slots above as tests. The moc output is included afterwards
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestUserMenus)
#include "tst_usermenus.moc"
