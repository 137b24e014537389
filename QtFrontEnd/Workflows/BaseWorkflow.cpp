/*
 * The part the livestock workflows share: a map from key codes to callbacks, the on/off
 * transitions, a side-bar panel built on demand, and helpers that name and store pictures. Derived
 * classes bind their keys with registerKeyCallback and fill in the virtual hooks, which setEnabled
 * and getSideBarWidget call. Until setId has given an id, switching on or off changes only the
 * stored state.
 */
#include "BaseWorkflow.h"

#include "Ctl_MgrIf.h"
#include "KeyModes.h"
#include "MessageDialog.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "StoredFiles.h"
#include "VeltrinApplication.h"
#include "WorkflowWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>

BaseWorkflow::BaseWorkflow(const QString &name, QObject *parent) : QObject(parent), m_name(name)
{
}

BaseWorkflow::~BaseWorkflow()
{
    // The map owns its callbacks: registerKeyCallback deletes one it replaces, and the rest go
    // here.
    qDeleteAll(m_keyCallbacks);
    delete m_sideBarWidget;
}

WorkflowWidget *BaseWorkflow::getSideBarWidget()
{
    // The flag is tested, not the pointer, so a panel the side bar deleted is not built again. It
    // must be set before addSideBarRows, because addLabel calls back into this method and would
    // otherwise recurse without end.
    if (!m_sideBarMade) {
        m_sideBarMade = true;
        m_sideBarWidget = new WorkflowWidget(m_name);
        addSideBarRows();
    }
    return m_sideBarWidget.data();
}

void BaseWorkflow::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    // Stored before the hooks and signals run, so whoever asks isEnabled() from them gets the new
    // state.
    m_enabled = on;
    if (m_id == -1)
        return;
    if (on) {
        activated();
        Q_EMIT enabled(m_id);
    } else {
        SaveTarget::endSession();
        closeDialogs();
        deactivated();
        Q_EMIT disabled(m_id);
    }
}

bool BaseWorkflow::setRfidTag(const QString &)
{
    return false;
}

QString BaseWorkflow::getScanSession() const
{
    return Settings::value(Cfg_Settings::CARCASS_SCAN_SESSION).toString();
}

bool BaseWorkflow::handleKeyEvent(QKeyEvent *event)
{
    KeyCallback *callback = m_keyCallbacks.value(event->key());
    if (!callback)
        return false;
    // The event is only borrowed for the length of the callback; the pointer is cleared so that
    // nobody uses it afterwards.
    m_currentKeyEvent = event;
    const bool consumed = callback->execute();
    m_currentKeyEvent = nullptr;
    return consumed;
}

bool BaseWorkflow::isScanSessionValid(bool beep)
{
    if (!getScanSession().isEmpty())
        return true;
    if (beep)
        VeltrinApplication::setAudio(AUDIO_ERROR);
    return false;
}

bool BaseWorkflow::saveImage(const QString &path)
{
    Ctl_MgrIf *control = Ctl_MgrIf::Instance();
    // Both calls report success as 0, and the save is tried only after the capture succeeded.
    if (control->takeScreenShot() == 0 && control->saveScreenShot(path.toUtf8().constData()) == 0)
        return true;
    MessageDialog::createError(QStringLiteral("Failed to save image!"), QStringLiteral("ERROR!"));
    return false;
}

QString BaseWorkflow::getAbsoluteFilePath(const QString &name, const QString &separator)
{
    const QString folder = QDir::cleanPath(StoredFiles::saveDir(QString(), true));
    MakeDir(QDir(folder));
    QString file = name;
    // Null and empty differ here: an empty separator that is not null still puts the animal id in
    // front of the name.
    if (!separator.isNull()) {
        // The animal id is typed (or read from a tag): it must stay one file
        // name inside the save folder.
        const QString animal = Settings::value(Cfg_Settings::PATIENT_ID).toString();
        file = StoredFiles::patientFolderName(animal) + separator + name;
    }
    return folder + QLatin1Char('/') + file;
}

void BaseWorkflow::installKeyCapsReset(QObject *object)
{
    KeyModes &modes = KeyModes::shared();
    // Only the call that switched capitals on arranges to switch them off, so an object opened
    // later cannot end them early for the first.
    if (modes.caps())
        return;
    modes.setCaps(true);
    connect(object, &QObject::destroyed, qApp, [] { KeyModes::shared().setCaps(false); });
}

void BaseWorkflow::addLabel(const QString &title, WorkflowStatusLabel *label)
{
    // The label was handed over, so without a panel to take it, it is deleted here.
    if (WorkflowWidget *panel = getSideBarWidget())
        panel->addLabel(title, label);
    else
        delete label;
}

void BaseWorkflow::addLabel(
    const QString &title, QObject *sender, const char *signal, const QString &initial, const QVariant &reference)
{
    if (WorkflowWidget *panel = getSideBarWidget())
        panel->addLabel(title, sender, signal, initial, reference);
}

void BaseWorkflow::addLabel(const QString &title, Cfg_Settings::SettingId id, int type, const QVariant &reference)
{
    if (WorkflowWidget *panel = getSideBarWidget())
        panel->addLabel(title, id, type, reference);
}

void BaseWorkflow::addLabel(const QString &title, Cfg_Settings::SettingId id, int threshold)
{
    addLabel(title, id, WorkflowStatusLabel::INT, QVariant(threshold));
}
