// The on-screen keyboard: its keys, typing into the focused field of a
// dialog, moving between keys, its place on the screen and its colours.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "ShellDialogTest.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DialogBackKey.h"
#include "DialogField.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "OnscreenKeyboard.h"
#include "SmartDialog.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {
// The keys row by row, as printed on the keyboard.
const QStringList kLabels = {
    "!",
    "@",
    "#",
    "$",
    "%",
    "^", //
    "&&",
    "*",
    "(",
    ")",
    "`",
    "~", //
    "-",
    "_",
    "+",
    "=",
    "{",
    "}", //
    "[",
    "]",
    ";",
    ":",
    "'",
    "\"", //
    "/",
    "!",
    "?",
    "<",
    ">",
    ",", //
    ".",
    "|",
    "\\",
    "bs",
    "clr",
    "ok",
};

// A dialog whose Select has a job of its own (picking a row, starting an
// exam), as several dialogs have: counts the Selects it gets.
class SelectingDialog : public SmartDialog
{
public:
    SelectingDialog() : SmartDialog(QStringLiteral("Search")) { }
    int selects = 0;
    bool keyPress(int key, int step) override
    {
        if (key == KeyContainer::Key_Select) {
            ++selects;
            return true;
        }
        return SmartDialog::keyPress(key, step);
    }
};
} // namespace

class TestOnscreenKeyboard : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    ButtonBar *m_bar = nullptr;
    QWidget *m_screen = nullptr;
    OnscreenKeyboard *m_keyboard = nullptr;

    QPushButton *keyLabelled(const QString &label) const
    {
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 6; ++column) {
                if (QPushButton *key = m_keyboard->key(row, column); key && key->text() == label)
                    return key;
            }
        }
        return nullptr;
    }
    // A dialog with a text field, its editor focused, as a user opens one.
    LineEditField *openDialog(const QString &text)
    {
        auto *dialog = new SmartDialog(QStringLiteral("Patient"));
        auto *field = dialog->AddField(new LineEditField(QStringLiteral("Owner:"), text));
        dialog->AddField(new LineEditField(QStringLiteral("Name:"), QString()));
        if (!dialog->Install(-1, true))
            return nullptr;
        return field;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_bar = ButtonBar::Instance();
        m_screen = showScreen();
        m_keyboard = MainWindow::Instance()->onscreenKeyboard();
        QVERIFY(m_keyboard);
    }
    void init() { QVERIFY(showActive(m_screen)); }
    void cleanup()
    {
        m_keyboard->updatePosition(nullptr);
        m_bar->DeleteAllMenuHandlers();
        drainDeletes();
    }

    // The window is built at start with the keyboard hidden; its keys wait
    // until a field first needs them (this runs before any test used the
    // window's keyboard).
    void keysAreBuiltOnFirstUse()
    {
        QVERIFY(m_keyboard->findChildren<QPushButton *>().isEmpty());
        OnscreenKeyboard keyboard(nullptr);
        QLineEdit editor;
        keyboard.updatePosition(&editor);
        QVERIFY(keyboard.isVisible());
        QCOMPARE(keyboard.findChildren<QPushButton *>().size(), kLabels.size());
    }

    void keysInTheirRows()
    {
        QVERIFY(!m_keyboard->isVisible());
        QCOMPARE(m_keyboard->frame()->title(), QStringLiteral(" OSK "));
        QStringList labels;
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 6; ++column) {
                QPushButton *key = m_keyboard->key(row, column);
                QVERIFY(key);
                QCOMPARE(key->width(), 20);
                labels << key->text();
            }
        }
        QCOMPARE(labels, kLabels);
        // Each key stands for its character; the command keys for Qt's codes.
        QCOMPARE(keyLabelled(QStringLiteral("&&"))->property("buttonValue").value<QChar>(), QChar(u'&'));
        QCOMPARE(keyLabelled(QStringLiteral("bs"))->property("buttonValue").value<QChar>().unicode(), 3);
        QCOMPARE(keyLabelled(QStringLiteral("clr"))->property("buttonValue").value<QChar>().unicode(), 11);
        QCOMPARE(keyLabelled(QStringLiteral("ok"))->property("buttonValue").value<QChar>().unicode(), 206);
        QCOMPARE(m_keyboard->key(4, 1)->property("buttonValue").value<QChar>(), QChar(u'!'));
    }

    // Delete opens the keyboard for the focused field; arrows and Select type
    // into it, and the keyboard's label follows the text.
    void typesIntoTheFocusedFieldFromTheKeypad()
    {
        LineEditField *field = openDialog(QStringLiteral("Hart"));
        QVERIFY(field);
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        pressKey(Qt::Key_Delete);
        QVERIFY(m_keyboard->isVisible());
        QCOMPARE(m_keyboard->editor(), field->lineEdit());
        QCOMPARE(m_keyboard->frame()->title(), QStringLiteral("Owner:"));
        QCOMPARE(m_keyboard->textLabel()->text(), QStringLiteral("Hart"));
        QTRY_COMPARE(QApplication::focusWidget(), m_keyboard->key(0, 0));

        // Row 4, column 3: ";" (the save key's code, typed, not saving).
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Right);
        pressKey(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), keyLabelled(QStringLiteral(";")));
        pressKey(Qt::Key_Return);
        QCOMPARE(field->value(), QStringLiteral("Hart;"));
        QCOMPARE(m_keyboard->textLabel()->text(), QStringLiteral("Hart;"));
        // "[" is the save key's code: typed all the same.
        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_Return);
        QCOMPARE(field->value(), QStringLiteral("Hart;["));
        QVERIFY(m_bar->FindAll<SmartDialog>().size() == 1);

        // Delete again closes it and gives the field the focus back.
        QTRY_COMPARE(QApplication::focusWidget(), keyLabelled(QStringLiteral("[")));
        m_keyboard->updatePosition(nullptr);
        QVERIFY(!m_keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        pressKey(Qt::Key_Delete);
        QVERIFY(m_keyboard->isVisible());
        m_keyboard->setFocus();
        QTRY_VERIFY(m_keyboard->isActiveWindow());
        QVERIFY(savePicture(screenShot(m_screen), QStringLiteral("onscreen-keyboard")));
    }

    // While the keyboard shows, Select presses its highlighted key whatever
    // the dialog under it does with Select; once it is closed, Select is the
    // dialog's again.
    void selectTypesEvenWhereTheDialogTakesSelect()
    {
        auto *dialog = new SelectingDialog;
        auto *field = dialog->AddField(new LineEditField(QStringLiteral("Owner:"), QStringLiteral("Hart")));
        QVERIFY(dialog->Install(-1, true));
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        pressKey(KeyContainer::Key_Annotate);
        QVERIFY(m_keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), m_keyboard->key(0, 0));
        // "^", the last key of the first row.
        pressKey(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), keyLabelled(QStringLiteral("^")));
        pressKey(KeyContainer::Key_Select);
        pressKey(KeyContainer::Key_Select);
        QCOMPARE(field->value(), QStringLiteral("Hart^^"));
        QCOMPARE(dialog->selects, 0);
        QVERIFY(m_keyboard->isVisible());

        pressKey(KeyContainer::Key_Annotate);
        QVERIFY(!m_keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        pressKey(KeyContainer::Key_Select);
        QCOMPARE(dialog->selects, 1);
        QCOMPARE(field->value(), QStringLiteral("Hart^^"));
    }

    // A message that comes up while the keyboard shows (a warning about the
    // text typed) stands over it: Select answers the message, whatever the
    // dialog beneath does with Select, and types nothing. The keyboard then
    // types on with Select where it stood.
    void aMessageOverTheKeyboardAnswersSelect_data()
    {
        QTest::addColumn<bool>("selectDialog");
        QTest::newRow("dialog of fields") << false;
        QTest::newRow("dialog that takes Select") << true;
    }
    void aMessageOverTheKeyboardAnswersSelect()
    {
        QFETCH(bool, selectDialog);
        auto *dialog = selectDialog ? new SelectingDialog : new SmartDialog(QStringLiteral("Patient"));
        auto *field = dialog->AddField(new LineEditField(QStringLiteral("Owner:"), QStringLiteral("Hart")));
        QVERIFY(dialog->Install(-1, true));
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        pressKey(KeyContainer::Key_Annotate);
        QVERIFY(m_keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), m_keyboard->key(0, 0));
        pressKey(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), keyLabelled(QStringLiteral("@")));

        MessageDialog *message =
            MessageDialog::createWarn(QStringLiteral("The passphrase was not stored."), QStringLiteral("WARNING!"));
        QVERIFY(message);
        int answered = 0;
        connect(message, &MessageDialog::yes, this, [&answered] { ++answered; });
        drainEvents();
        QTRY_COMPARE(QApplication::focusWidget(), message->buttonField()->buttons().first());
        pressKey(KeyContainer::Key_Select);
        drainDeletes();
        QCOMPARE(answered, 1);
        QVERIFY(!findMessage(QStringLiteral("WARNING!")));
        QCOMPARE(field->value(), QStringLiteral("Hart"));
        if (selectDialog)
            QCOMPARE(static_cast<SelectingDialog *>(dialog)->selects, 0);

        // The keyboard stays for the field and takes the keys again, its key
        // where it stood: the dialog that comes to the front once the
        // message goes brings the keyboard typing for it along.
        QVERIFY(m_keyboard->isVisible());
        QCOMPARE(m_keyboard->editor(), field->lineEdit());
        QTRY_COMPARE(QApplication::focusWidget(), keyLabelled(QStringLiteral("@")));
        pressKey(KeyContainer::Key_Select);
        QCOMPARE(field->value(), QStringLiteral("Hart@"));
    }

    // Opening the keyboard takes the focus from the field but is no end of
    // its editing: what follows the end of an edit (a setting stored, a
    // passphrase handed over, a network named) runs once, with the whole
    // text, when the user leaves the field after the keyboard closed. An
    // editable list (the WiFi dialog's networks) is such a field: the focus
    // is its own, its line edit's editing ends when the list loses it.
    void openingTheKeyboardIsNoEndOfTheEditing_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("a text field") << false;
        QTest::newRow("an editable list") << true;
    }
    void openingTheKeyboardIsNoEndOfTheEditing()
    {
        QFETCH(bool, list);
        QLineEdit *editor = nullptr;
        QWidget *focus = nullptr;
        if (list) {
            auto *dialog = new SmartDialog(QStringLiteral("Wifi"));
            auto *networks = dialog->AddField(
                new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Networks"), {}, true));
            dialog->AddField(new LineEditField(QStringLiteral("Passphrase"), QString()));
            networks->setEditable(true);
            networks->comboBox()->setEditText(QStringLiteral("Hart"));
            QVERIFY(dialog->Install(-1, true));
            editor = networks->comboBox()->lineEdit();
            focus = networks->comboBox();
        } else {
            LineEditField *field = openDialog(QStringLiteral("Hart"));
            QVERIFY(field);
            editor = field->lineEdit();
            focus = editor;
        }
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QSignalSpy finished(editor, &QLineEdit::editingFinished);
        pressKey(Qt::Key_Delete);
        QCOMPARE(m_keyboard->editor(), editor);
        QTRY_COMPARE(QApplication::focusWidget(), m_keyboard->key(0, 0));
        QCOMPARE(finished.size(), 0);
        pressKey(KeyContainer::Key_Select); // "!"
        pressKey(Qt::Key_Delete);
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(finished.size(), 0);
        pressKey(Qt::Key_Down);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(editor->text(), QStringLiteral("Hart!"));
    }

    // Whatever ends the dialog while the keyboard types for its field ends
    // the typing as leaving the field does: the keyboard goes, and a
    // setting's field stores what was typed, once, however the dialog went
    // (closed as Back closes it, deleted later as a menu above takes it off,
    // all menus closed as the home key closes them).
    void leavingTheDialogEndsTheTyping_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("keyboard"); // still open when the dialog goes
        QTest::newRow("Back, the keyboard closed before") << "back" << false;
        QTest::newRow("Back") << "back" << true;
        QTest::newRow("taken off and deleted later") << "later" << true;
        QTest::newRow("every menu closed") << "all" << true;
    }
    void leavingTheDialogEndsTheTyping()
    {
        QFETCH(QString, way);
        QFETCH(bool, keyboard);
        QVERIFY(m_unit.pushChange(Cfg_Settings::CLINIC_NAME, "north"));
        auto *dialog = new SmartDialog(QStringLiteral("Misc"));
        auto *field =
            dialog->AddField(new LineEditField(Cfg_Settings::CLINIC_NAME, QStringLiteral("Clinic Name"), true));
        dialog->AddField(new LineEditField(QStringLiteral("Other"), QString()));
        QVERIFY(dialog->Install(-1, true));
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        QSignalSpy finished(field->lineEdit(), &QLineEdit::editingFinished);
        m_unit.clearReceived();
        pressKey(Qt::Key_Delete);
        QTRY_COMPARE(QApplication::focusWidget(), m_keyboard->key(0, 0));
        pressKey(KeyContainer::Key_Select); // "!"
        if (!keyboard) {
            pressKey(Qt::Key_Delete);
            QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        }
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::CLINIC_NAME), QList<QByteArray>());

        QPointer<SmartDialog> alive(dialog);
        if (way == QLatin1String("back"))
            pressKey(Qt::Key_F1 + dialog->backKey()->getIndex());
        else if (way == QLatin1String("later"))
            m_bar->RemoveLater(dialog);
        else
            m_bar->DeleteAllMenuHandlers();
        drainDeletes();
        QVERIFY(!alive);
        QVERIFY(!m_keyboard->isVisible());
        QCOMPARE(m_keyboard->editor(), nullptr);
        QCOMPARE(finished.size(), 1);
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(Cfg_Settings::CLINIC_NAME), QList<QByteArray>{"north!"});
    }

    // A secret shows on the keyboard's label as its field shows it: as dots
    // while it is not being typed.
    void theLabelShowsWhatTheFieldShows()
    {
        QLineEdit editor(QStringLiteral("barn-pass-1"));
        editor.setEchoMode(QLineEdit::Password);
        m_keyboard->updatePosition(&editor);
        QCOMPARE(m_keyboard->textLabel()->text(), editor.displayText());
        QVERIFY(!m_keyboard->textLabel()->text().contains(QLatin1String("barn")));
        editor.setEchoMode(QLineEdit::Normal);
        keyLabelled(QStringLiteral("?"))->click();
        QCOMPARE(m_keyboard->textLabel()->text(), QStringLiteral("barn-pass-1?"));
    }

    void commandKeys()
    {
        QLineEdit editor(QStringLiteral("ab"));
        m_keyboard->updatePosition(&editor);
        keyLabelled(QStringLiteral("bs"))->click();
        QCOMPARE(editor.text(), QStringLiteral("a"));
        keyLabelled(QStringLiteral("bs"))->click();
        keyLabelled(QStringLiteral("bs"))->click();
        QCOMPARE(editor.text(), QString());
        keyLabelled(QStringLiteral("&&"))->click();
        keyLabelled(QStringLiteral("\""))->click();
        QCOMPARE(editor.text(), QStringLiteral("&\""));
        QCOMPARE(m_keyboard->textLabel()->text(), QStringLiteral("&\""));
        keyLabelled(QStringLiteral("clr"))->click();
        QCOMPARE(editor.text(), QString());
        keyLabelled(QStringLiteral("ok"))->click();
        QVERIFY(!m_keyboard->isVisible());
        QCOMPARE(m_keyboard->editor(), nullptr);
    }

    // Every key that changes the text is the user's edit of it, as a key of
    // the keypad is: the searches and Apply keys that follow the user's
    // edits (textEdited) follow the keyboard's too. "bs" takes away the last
    // character whole.
    void everyChangeIsTheUsersEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("a character") << "ab"
                                     << "?"
                                     << "ab?";
        QTest::newRow("bs") << "ab"
                            << "bs"
                            << "a";
        QTest::newRow("clr") << "ab"
                             << "clr" << QString();
        QTest::newRow("bs after a character beyond 16 bits") << QStringLiteral("a\U0001F404") << "bs"
                                                             << "a";
        QTest::newRow("bs on an empty field") << QString() << "bs" << QString();
        QTest::newRow("clr on an empty field") << QString() << "clr" << QString();
    }
    void everyChangeIsTheUsersEdit()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, result);
        QLineEdit editor(text);
        QSignalSpy edits(&editor, &QLineEdit::textEdited);
        m_keyboard->updatePosition(&editor);
        keyLabelled(key)->click();
        QCOMPARE(editor.text(), result);
        // Reported once for a change, never for none.
        QCOMPARE(edits.size(), result == text ? 0 : 1);
        if (!edits.isEmpty())
            QCOMPARE(edits.first().first().toString(), result);
        QCOMPARE(m_keyboard->textLabel()->text(), result);
    }

    void okGivesTheFocusBackToTheField()
    {
        LineEditField *field = openDialog(QString());
        QVERIFY(field);
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
        m_keyboard->updatePosition(field->lineEdit());
        QTRY_COMPARE(QApplication::focusWidget(), m_keyboard->key(0, 0));
        keyLabelled(QStringLiteral("ok"))->click();
        QVERIFY(!m_keyboard->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());
    }

    // The label follows only the field served now.
    void switchingFieldsLeavesTheFormerOneAlone()
    {
        QLineEdit first(QStringLiteral("one"));
        QLineEdit second(QStringLiteral("two"));
        m_keyboard->updatePosition(&first);
        m_keyboard->updatePosition(&second);
        QCOMPARE(m_keyboard->textLabel()->text(), QStringLiteral("two"));
        first.setText(QStringLiteral("changed"));
        QCOMPARE(m_keyboard->textLabel()->text(), QStringLiteral("two"));
        keyLabelled(QStringLiteral("?"))->click();
        QCOMPARE(second.text(), QStringLiteral("two?"));
        QCOMPARE(first.text(), QStringLiteral("changed"));
    }

    void arrowsWrapAroundTheGrid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        QTest::newRow("right from ^") << 0 << 5 << int(Qt::Key_Right) << 0 << 0;
        QTest::newRow("down from .") << 5 << 0 << int(Qt::Key_Down) << 0 << 0;
        QTest::newRow("left from !") << 0 << 0 << int(Qt::Key_Left) << 0 << 5;
        QTest::newRow("up from !") << 0 << 0 << int(Qt::Key_Up) << 5 << 0;
        QTest::newRow("down from *") << 1 << 1 << int(Qt::Key_Down) << 2 << 1;
    }
    void arrowsWrapAroundTheGrid()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        QLineEdit editor;
        m_keyboard->updatePosition(&editor);
        QTRY_VERIFY(m_keyboard->isActiveWindow());
        m_keyboard->key(row, column)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_keyboard->key(row, column));
        pressKey(key);
        QCOMPARE(QApplication::focusWidget(), m_keyboard->key(toRow, toColumn));
        // From outside the grid the first key takes the focus.
        QVERIFY(m_keyboard->changeFocus(m_keyboard->frame(), 0, 1));
        QCOMPARE(QApplication::focusWidget(), m_keyboard->key(0, 0));
    }

    void widgetThatIsNoLineEditGetsNothingTyped()
    {
        QPushButton notAnEditor(QStringLiteral("x"));
        notAnEditor.setObjectName(QStringLiteral("Species"));
        m_keyboard->updatePosition(&notAnEditor);
        QVERIFY(m_keyboard->isVisible());
        QCOMPARE(m_keyboard->frame()->title(), QStringLiteral("Species"));
        QCOMPARE(m_keyboard->editor(), nullptr);
        keyLabelled(QStringLiteral("#"))->click();
        keyLabelled(QStringLiteral("clr"))->click();
        QCOMPARE(notAnEditor.text(), QStringLiteral("x"));
        keyLabelled(QStringLiteral("ok"))->click();
        QVERIFY(!m_keyboard->isVisible());
    }

    void hidesWhenItsFieldGoes()
    {
        auto *editor = new QLineEdit;
        m_keyboard->updatePosition(editor);
        QVERIFY(m_keyboard->isVisible());
        delete editor;
        QVERIFY(!m_keyboard->isVisible());
        QCOMPARE(m_keyboard->editor(), nullptr);
        keyLabelled(QStringLiteral("bs"))->click(); // nothing to type into
    }

    // Below the field's lower right corner, pushed back onto the screen.
    void staysOnTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWidget host(nullptr, Qt::FramelessWindowHint);
        auto *editor = new QLineEdit(&host);
        editor->setGeometry(0, 0, 100, 20);
        host.setGeometry(40, 50, 100, 20);
        QVERIFY(showActive(&host));
        m_keyboard->updatePosition(editor);
        QCOMPARE(m_keyboard->frameGeometry().top(), 50 + 19 + 2);
        QVERIFY(m_keyboard->frameGeometry().left() == 40 + 99 || m_keyboard->frameGeometry().right() == screen.right());

        host.move(screen.right() - 99, screen.bottom() - 19);
        m_keyboard->updatePosition(editor);
        QCOMPARE(m_keyboard->frameGeometry().bottom(), screen.bottom());
        QCOMPARE(m_keyboard->frameGeometry().right(), screen.right());
    }

    void coloursFollowTheGuiStyle()
    {
        MainWindow *window = MainWindow::Instance();
        const QStringList styles = OemConfig::Instance()->getGuiStyleNames();
        QVERIFY(styles.size() >= 2);
        for (const QString &name : styles) {
            window->setGuiStyle(name);
            const QColor background = OemConfig::Instance()->getGuiStyle(name).getBackgroundColor();
            QCOMPARE(DialogField::s_backgroundColor, background);
            QCOMPARE(m_keyboard->styleSheet(),
                QStringLiteral("background: rgb(%1,%2,%3)")
                    .arg(background.red())
                    .arg(background.green())
                    .arg(background.blue()));
            QCOMPARE(m_keyboard->frame()->styleSheet(), BackgroundStylesheet());
            QCOMPARE(m_keyboard->key(5, 5)->styleSheet(), PushButtonStyleSheet(10, SoftKeyStyle(), 0));
        }
        window->setGuiStyle(styles.first());
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestOnscreenKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onscreenkeyboard.moc"
