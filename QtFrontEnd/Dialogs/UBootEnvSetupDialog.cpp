/*
 * Runs the form for a unit's boot variables, from first read to the final check. The constructor
 * builds the rows and has loadFromUboot fill them and record the loaded values. A click on Update
 * validates the model, revision and address before the first write, then sets the variables that
 * differ from those records, and on a changed model has writeSplash run flashcp behind a progress
 * box. The run ends by reading the variables back into a message. The rows are held through
 * guarded pointers, so the code copes with a row that is missing.
 */
#include "UBootEnvSetupDialog.h"

#include "BootEnvTexts.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeveVade2Config.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "NuvaLumo2Config.h"
#include "NuvaZol3Config.h"
#include "ProcessingDialog.h"
#include "Veltrin.h"
#include "Zol3Config.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

namespace {
const char *const kFlashcp = "/usr/sbin/flashcp";
const char *const kSplashPartition = "/dev/mtd6";
const char *const kLog = "UBootEnvSetupDialog";
// These timeouts are in milliseconds. The read interval bounds how long the flashing loop blocks
// before it serves the user interface again: with a silent tool, 250 gives about four passes a
// second.
constexpr int kStartTimeoutMs = 2000;
constexpr int kReadIntervalMs = 250;
constexpr int kFinishTimeoutMs = 30000;

// These two texts serve both as the choices shown in IP Mode and as the values the code compares
// against, so changing one changes both uses.
const QString kDhcp = QStringLiteral("DHCP");
const QString kStatic = QStringLiteral("Static");

int registerModelDef()
{
    return qRegisterMetaType<UBootEnvSetupDialog::ModelDef>("UBootEnvSetupDialog::ModelDef");
}

// The keypad selection as a number; -1 when the text is not one.
int keyboardSelection(const QString &text)
{
    // The flag is needed because toInt gives 0 for text such as "abc", and 0 is a real keypad
    // selection in the model list.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

// A variable read for the summary, trimmed; what it names on failure.
QString readBack(const QString &name, bool quiet)
{
    QString value;
    Veltrin::getUBootEnv(name, value, quiet);
    return value.trimmed();
}
} // namespace

UBootEnvSetupDialog::UBootEnvSetupDialog()
    : SmartDialog(QStringLiteral("U-Boot Env Setup"), DialogField::OPAQUE, false, true)
{
    // A static local is initialised once, so the type is registered when the first dialog is built
    // and not again for later ones.
    static const int registered = registerModelDef();
    Q_UNUSED(registered);
    setCloseOnReturn(false);

    // Order matters: the first entry that passes the keypad filter is the fallback selection. The
    // last argument is the keypad selection, so 0 lists ZOL III and NUVA ZOL3, and 1 lists LUMO2
    // and NUVA LUMO2.
    m_models = {
        ModelDef(QStringLiteral("ZOL III"), Zol3Config::ModelID, 0),
        ModelDef(QStringLiteral("LUMO2"), DeveVade2Config::ModelID, 1),
        ModelDef(QStringLiteral("NUVA LUMO2"), NuvaLumo2Config::ModelID, 1),
        ModelDef(QStringLiteral("NUVA ZOL3"), NuvaZol3Config::ModelID, 0),
    };

    m_serial = AddField(new LineEditField(QStringLiteral("Serial Number"), QString()));
    m_revision = AddField(new LineEditField(QStringLiteral("HW Revision"), QString()));
    // The filter limits the characters only: "4..3" can still be typed, and the full check waits
    // for handleUpdateClicked.
    if (m_revision)
        m_revision->setInpFilterRex(QStringLiteral("^[0-9.]*$"));
    m_allModels = AddField(new EnumField(Cfg_Settings::INVALID, QStringLiteral("All Models"), DialogField::offOn()));
    // Off until loading says otherwise: the list starts filtered.
    if (m_allModels)
        m_allModels->setValue(QStringLiteral("Off"));
    // Connected after the initial "Off" is set, so that first value does not reach the handler
    // while the Model row does not exist yet.
    if (m_allModels)
        connect(m_allModels, &EnumField::valueChanged, this, &UBootEnvSetupDialog::handleAllModelsChanged);
    m_model =
        AddField(new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Model"), {}, true));
    m_ipMode = AddField(new EnumField(Cfg_Settings::INVALID, QStringLiteral("IP Mode"), {kDhcp, kStatic}));
    if (m_ipMode) {
        m_ipMode->setValue(kDhcp);
        connect(m_ipMode, &EnumField::valueChanged, this, &UBootEnvSetupDialog::handleIpModeChanged);
    }
    m_staticIp = AddField(new LineEditField(QStringLiteral("Static IP"), QString()));
    if (auto *update = AddField(new ButtonField(QStringList{QStringLiteral("Update")}, false)))
        connect(update->buttons().constFirst(), &QPushButton::clicked, this, &UBootEnvSetupDialog::handleUpdateClicked);

    // loadFromUboot can return before its own call to this, so the Static IP row gets its enabled
    // state here first.
    updateIpUiState();
    loadFromUboot();
}

// Like the other row accessors, this hands out a plain pointer that is null once the row has been
// deleted, so callers must check it.
LineEditField *UBootEnvSetupDialog::serialField() const
{
    return m_serial;
}

LineEditField *UBootEnvSetupDialog::revisionField() const
{
    return m_revision;
}

EnumField *UBootEnvSetupDialog::allModelsField() const
{
    return m_allModels;
}

ComboBoxField *UBootEnvSetupDialog::modelField() const
{
    return m_model;
}

EnumField *UBootEnvSetupDialog::ipModeField() const
{
    return m_ipMode;
}

LineEditField *UBootEnvSetupDialog::staticIpField() const
{
    return m_staticIp;
}

bool UBootEnvSetupDialog::loadFromUboot()
{
    const auto fail = [](const QString &name) {
        CPF_LOG(ERROR, kLog) << "Failed to read " << name;
        return false;
    };

    QString value;
    if (!Veltrin::getUBootEnv(QStringLiteral("serialId"), value, false))
        return fail(QStringLiteral("serialId"));
    m_loadedSerial = value.trimmed();
    if (m_serial)
        m_serial->setValue(m_loadedSerial);

    value.clear();
    // The revision is optional: when it cannot be read, the row is emptied and loading goes on,
    // unlike for the serial, the model and the keypad selection.
    if (Veltrin::getUBootEnv(QStringLiteral("hwrev"), value, true))
        m_loadedRevision = value.trimmed();
    else
        m_loadedRevision = QString();
    if (m_revision)
        m_revision->setValue(m_loadedRevision);

    // The model list is filled only after this read and the next one, so a failure in either
    // returns before populateModelField runs.
    if (!Veltrin::getUBootEnv(QStringLiteral("modelId"), value, false))
        return fail(QStringLiteral("modelId"));
    m_loadedModelId = value.trimmed();

    if (!Veltrin::getUBootEnv(QStringLiteral("keyboardSel"), value, false))
        return fail(QStringLiteral("keyboardSel"));
    // Text that is not a number becomes -1. That lifts the keypad filter, and it differs from the
    // selection of every listed model, so Update then writes keyboardSel.
    m_loadedKeyboardSel = keyboardSelection(value.trimmed());

    // Reset before the list is filled: should the change signal refill it with no model named, the
    // call below still has the last word and selects the loaded model.
    if (m_allModels)
        m_allModels->setValue(QStringLiteral("Off"));
    populateModelField(false, m_loadedKeyboardSel, m_loadedModelId);

    QString address;
    // A missing or blank address is no error; it stands for DHCP.
    const bool haveAddress = Veltrin::getUBootEnv(QStringLiteral("ipaddr"), address, true);
    address = address.trimmed();
    if (haveAddress && !address.isEmpty()) {
        m_loadedIpAddress = address;
        if (m_ipMode)
            m_ipMode->setValue(kStatic);
        if (m_staticIp)
            m_staticIp->setValue(address);
    } else if (m_ipMode) {
        m_ipMode->setValue(kDhcp);
    }
    updateIpUiState();
    return true;
}

void UBootEnvSetupDialog::populateModelField(bool showAll, int keyboardSel, const QString &modelId)
{
    if (!m_model || !m_model->comboBox())
        return;
    QComboBox *combo = m_model->comboBox();
    QString wanted = modelId;
    if (wanted.isEmpty()) {
        // The selection must be read before the list is cleared. With a loaded keypad selection of
        // 1, turning All Models on keeps a selected NUVA LUMO2; turning it off with ZOL III
        // selected finds no match and falls back to LUMO2.
        const ModelDef selected = getSelectedModelDef();
        if (selected.valid)
            wanted = selected.modelId;
    }

    // Clearing and refilling a combo box changes its current index several times. The blocker
    // lasts to the end of the method, so listeners on the combo hear none of it, not even the
    // final selection.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const ModelDef &model : std::as_const(m_models)) {
        if (!model.valid)
            continue;
        if (showAll || keyboardSel < 0 || keyboardSel == model.keyboardSel)
            combo->addItem(model.displayName, QVariant::fromValue(model));
    }
    int index = -1;
    if (!wanted.isEmpty()) {
        for (int i = 0; i < combo->count(); ++i) {
            // Case is ignored here but not in handleUpdateClicked: a loaded id that differs only
            // in case selects its entry, yet counts as changed and is rewritten in the list's
            // spelling.
            if (combo->itemData(i).value<ModelDef>().modelId.compare(wanted, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
    }
    // The fallback counts as a real selection: if the loaded id matches no listed entry, Update
    // writes the first entry's id.
    if (index < 0 && combo->count() > 0)
        index = 0;
    combo->setCurrentIndex(index);
}

UBootEnvSetupDialog::ModelDef UBootEnvSetupDialog::getSelectedModelDef() const
{
    if (!m_model || !m_model->comboBox())
        return {};
    const QComboBox *combo = m_model->comboBox();
    if (combo->currentIndex() < 0)
        return {};
    const QVariant data = combo->currentData();
    if (!data.canConvert<ModelDef>())
        return {};
    const ModelDef model = data.value<ModelDef>();
    return model.valid ? model : ModelDef();
}

void UBootEnvSetupDialog::handleAllModelsChanged(const QString &value)
{
    CPF_LOG(DEBUG, kLog) << "new value " << value;
    // The empty id asks populateModelField to keep the current selection. The filter uses the
    // keypad selection as loaded, not that of the model selected now.
    populateModelField(value.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0, m_loadedKeyboardSel, QString());
}

void UBootEnvSetupDialog::handleIpModeChanged(const QString &)
{
    updateIpUiState();
}

void UBootEnvSetupDialog::updateIpUiState()
{
    // A missing mode row counts as DHCP, here and in handleUpdateClicked.
    const QString mode = m_ipMode ? m_ipMode->value() : kDhcp;
    if (m_staticIp)
        m_staticIp->setEnabled(mode.compare(kStatic, Qt::CaseInsensitive) == 0);
}

void UBootEnvSetupDialog::reportError(const QString &text)
{
    CPF_LOG(ERROR, kLog) << text;
    MessageDialog::createError(text, QStringLiteral("ERROR!"));
}

// Writing stops at the first failure and what was written before it stays. The loaded values are
// not refreshed afterwards, so another click writes the changed variables again, and the picture
// too if the model differs.
void UBootEnvSetupDialog::handleUpdateClicked()
{
    const ModelDef model = getSelectedModelDef();
    if (!model.valid) {
        reportError(QStringLiteral("Invalid model selection."));
        return;
    }
    QString serial = m_serial ? m_serial->value().trimmed() : QString();
    // An emptied serial is written as an empty value; a null one would
    // remove the variable instead.
    if (serial.isNull())
        serial = QString::fromLatin1("", 0);
    const QString revision = m_revision ? m_revision->value().trimmed() : QString();
    // Checked even when it was not edited, so a loaded revision that does not pass also blocks the
    // update.
    if (!BootEnvTexts::isValidHwRevision(revision)) {
        reportError(QStringLiteral("Invalid HW revision '%1' (expected 4.MINOR.PATCH, >= 4.0.3, each part 0-255)")
                        .arg(revision));
        return;
    }
    const QString mode = m_ipMode ? m_ipMode->value() : kDhcp;
    const bool dhcp = mode.compare(kDhcp, Qt::CaseInsensitive) == 0;
    // Stays null under DHCP, whatever the disabled Static IP row still shows.
    QString address;
    if (!dhcp) {
        address = m_staticIp ? m_staticIp->value().trimmed() : QString();
        // A typing error must not take the unit off its network: nothing is
        // written until the address is right.
        if (!BootEnvTexts::isValidIpv4(address)) {
            reportError(QStringLiteral("Invalid IP address '%1'").arg(address));
            return;
        }
    }

    struct Write {
        const char *name;
        QString value;
        bool changed;
    };
    // The keypad selection has no row of its own; it follows from the chosen model.
    const QString keyboard = QString::number(model.keyboardSel);
    const Write writes[] = {
        {"serialId", serial, serial != m_loadedSerial},
        {"hwrev", revision, revision != m_loadedRevision},
        {"modelId", model.modelId, model.modelId != m_loadedModelId},
        {"keyboardSel", keyboard, model.keyboardSel != m_loadedKeyboardSel},
        // Null under DHCP: the variable is removed.
        {"ipaddr", address, address != m_loadedIpAddress || address.isNull() != m_loadedIpAddress.isNull()},
    };
    for (const Write &write : writes) {
        if (!write.changed)
            continue;
        const QString name = QString::fromLatin1(write.name);
        if (!Veltrin::setUBootEnv(name, write.value)) {
            reportError(QStringLiteral("Failed to update %1.").arg(name));
            return;
        }
    }

    if (model.modelId != m_loadedModelId) {
        QString error;
        // The picture's progress loop runs the event loop; Home may clear
        // the stack meanwhile. The hold defers this dialog's deletion until
        // the loop is done, and nothing below touches its rows.
        const ButtonBar::Hold hold(this);
        if (!writeSplash(model.modelId, error)) {
            reportError(error.isEmpty() ? QStringLiteral("Failed to update u-boot splashscreen.") : error);
            return;
        }
    }
    // Reached also when nothing differed, so an Update without edits still shows the current
    // variables.
    showSummary();
}

void UBootEnvSetupDialog::showSummary()
{
    const QString serial = readBack(QStringLiteral("serialId"), false);
    const QString modelId = readBack(QStringLiteral("modelId"), false);
    const int keyboard = keyboardSelection(readBack(QStringLiteral("keyboardSel"), false));
    const QString address = readBack(QStringLiteral("ipaddr"), true);
    const QString revision = readBack(QStringLiteral("hwrev"), true);
    // Passing the texts in one arg call replaces the places in a single pass, so a "%1" inside a
    // value is not filled in. The order follows the places in the text, not the order of reading.
    const QString text =
        QStringLiteral("Updated u-boot env:\nserialId=%1\nhwrev=%2\nmodelId=%3\nkeyboardSel=%4\nipaddr=%5")
            .arg(serial, revision, modelId, QString::number(keyboard), address);
    CPF_LOG(DEBUG, kLog) << text;
    MessageDialog::createInfo(text, QStringLiteral("Information"));
}

bool UBootEnvSetupDialog::writeSplash(const QString &modelId, QString &error)
{
    auto *progress = new ProcessingDialog(0, 100, "Updating Splashscreen ...", false);
    progress->Install(-1, true);
    // Home takes every handler off the stack, this one too, while the loop
    // below still runs: the hold keeps it until the loop is done, and the
    // guard tells whether it is still there to be updated.
    QPointer<ProcessingDialog> guard(progress);
    const ButtonBar::Hold hold(progress);
    // Once Home closed it, its window and bar may be gone: the bar is only
    // moved while the window still stands.
    const auto shown = [&guard] { return guard && guard->dialogWindow(); };

    // A blank model id falls back to the ZOL III picture.
    const QString id = modelId.trimmed().isEmpty() ? Zol3Config::ModelID : modelId.trimmed();
    const QString picture = QStringLiteral("/usr/local/veltrin/img/%1-u-boot.bmp").arg(id);
    // Every return from here on goes through this, so the progress box is closed on success and
    // failure alike.
    const auto finish = [&guard](bool ok) {
        if (guard)
            guard->deleteLater();
        return ok;
    };

    if (!QFileInfo::exists(DeviceRoot::path(picture))) {
        error = QStringLiteral("Splash image not found: %1").arg(picture);
        return finish(false);
    }

    QProcess flashcp;
    // Merging both channels lets one read deliver progress and error text, and the failure message
    // below can quote either.
    flashcp.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = CommandRunner::resolve(QString::fromLatin1(kFlashcp));
    if (!program.isEmpty())
        flashcp.start(program,
            {QStringLiteral("-v"), DeviceRoot::path(picture), DeviceRoot::path(QString::fromLatin1(kSplashPartition))});
    // An empty program means nothing was started; the test order then skips the wait.
    if (program.isEmpty() || !flashcp.waitForStarted(kStartTimeoutMs)) {
        error = QStringLiteral("Failed to start flashcp.");
        return finish(false);
    }

    // The output is collected whole for the failure message, while progress is worked out from the
    // newest chunk. The block count is declared outside the loop so that one variable serves every
    // chunk.
    QByteArray output;
    int totalBlocks = 0;
    while (flashcp.state() != QProcess::NotRunning) {
        flashcp.waitForReadyRead(kReadIntervalMs);
        const QByteArray chunk = flashcp.readAll();
        output += chunk;
        if (!chunk.isEmpty()) {
            const int percent = BootEnvTexts::flashProgress(QString::fromLocal8Bit(chunk), totalBlocks);
            if (percent >= 0 && shown())
                guard->updateProcessing(percent);
        }
        // Without this the window would neither repaint nor react while flashing runs. It is also
        // where Home can close the progress box, hence the check before each bar update.
        QCoreApplication::processEvents();
    }
    flashcp.waitForFinished(kFinishTimeoutMs);
    // Picks up what arrived after the last read in the loop, so the end of the tool's message is
    // not lost.
    output += flashcp.readAll();
    // A tool killed by a signal has no exit code of its own: not a success.
    const int exitCode = flashcp.exitStatus() == QProcess::NormalExit ? flashcp.exitCode() : -1;
    if (exitCode != 0) {
        // The output is inserted last, so percent signs in it, as in a progress text, are not
        // taken for places to fill.
        error = QStringLiteral("flashcp failed (exit %1): %2").arg(exitCode).arg(QString::fromLocal8Bit(output));
        return finish(false);
    }
    if (shown())
        guard->updateProcessing(100);
    // Asks the system to write out cached data before success is reported; the result of the
    // command does not affect the outcome.
    CommandRunner::run(QStringLiteral("sync"), {});
    return finish(true);
}
