/*
 * Lists script files and hands the chosen one to the control manager. run() decides by the text of
 * the path: an entry under kTests is sent as a row number, another .lua file as a path, and both
 * close the dialog, while anything else is only logged. restartLua() serves the button and the
 * soft key and leaves the dialog open.
 */
#include "LuaDialog.h"

#include "ButtonField.h"
#include "Ctl_MgrIf.h"
#include "FileSystemField.h"
#include "MyDialog.h"
#include "SignalSoftKey.h"
#include "TestModeDialog.h"
#include "mainwindow.h"

#include <QDebug>
#include <QPushButton>

namespace {
const QString kScriptRoot = QStringLiteral("/usr/local/veltrin");
const QString kScripts = QStringLiteral("/usr/local/veltrin/lua");
const QString kTests = QStringLiteral("/usr/local/veltrin/lua/Lua Tests");

Ctl_MgrIf *controlManager()
{
    return Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST);
}
} // namespace

LuaDialog::LuaDialog() : SmartDialog(QStringLiteral("Run Lua Script or Lua Test"), DialogField::OPAQUE, false, true)
{
    auto *restart = new ButtonField(QStringList{QStringLiteral("Restart Lua")}, false);
    connect(restart->buttons().at(0), &QPushButton::clicked, this, &LuaDialog::restartLua);
    AddField(restart, false, Qt::AlignLeft);

    // The list opens in kScripts, but its root is one level higher.
    m_files = AddField(new FileSystemField(dialogWindow(), Cfg_Settings::INVALID, kScriptRoot, kScripts,
                           QStringList{QStringLiteral("*.lua")}, false, QString()),
        false, Qt::AlignLeft);

    add(new SignalSoftKey(QStringLiteral("Run"), this, SLOT(run())));
    add(new SignalSoftKey(QStringLiteral("Restart"), this, SLOT(restartLua())));
}

LuaDialog::~LuaDialog() = default;

void LuaDialog::run()
{
    if (!m_files)
        return;
    const QString path = m_files->currentFile();
    const QString lower = path.toLower();
    // Must come before the .lua check: a test's path contains ".lua" too and would otherwise run
    // as a plain script.
    if (lower.contains(kTests.toLower())) {
        // The test number is the row in the list, so a change in the field's order or filter
        // changes which test runs.
        const int number = m_files->currentRow();
        qDebug().noquote().nospace() << "void LuaDialog::run()"
                                     << ": invoking Ctl_MgrIf::Instance().runLuaTest " << number << " (" << path << ")";
        QString reply;
        controlManager()->runLuaTest(number, reply);
        // Row 0 or no row brings the probe status back and opens no panel, whatever the reply.
        if (number <= 0) {
            MainWindow::Instance()->showProbeStatus();
        } else {
            MainWindow::Instance()->hideProbeStatus();
            const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            if (SmartDialog *panel = TestModeDialog::create(reply, name))
                panel->Install(-1, true);
        }
        deleteLater();
    } else if (lower.contains(QLatin1String(".lua"))) {
        qDebug().noquote().nospace() << "void LuaDialog::run()"
                                     << ": invoking Ctl_MgrIf::Instance().runLuaScript(" << path << ")";
        controlManager()->runLuaScript(path.toUtf8().constData());
        deleteLater();
    } else {
        qDebug().noquote().nospace() << "void LuaDialog::run()"
                                     << ": Not loading " << path << ", doesn't contain .lua";
    }
}

void LuaDialog::restartLua()
{
    MainWindow::Instance()->showProbeStatus();
    controlManager()->restartLua();
}
