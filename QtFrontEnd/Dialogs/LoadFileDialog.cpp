/*
 * Lists stored files, loads the chosen one, and opens the search, report, export, delete and
 * rename actions. The constructor connects the fields before it sets the first location, then
 * freezes scanning unless the user already had. A choice of location passes through
 * loadLocationChanged, which turns it into a root for the file field; load, export, delete and
 * rename then work from that field's current entry. load() checks name, preview and metadata
 * before it sets the source, and the first failure ends it with a message. Three statics and the
 * LAST_LOAD_DIR setting carry the place to the next browser.
 */
#include "LoadFileDialog.h"

#include "ButtonBar.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "FileExportManager.h"
#include "FileSystemField.h"
#include "FrozenImage.h"
#include "Ilc_MetaData.h"
#include "MessageDialog.h"
#include "MetadataExtract.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "ProbeDrawing.h"
#include "RenameFileDialog.h"
#include "ReportDialog.h"
#include "ReviewDialog.h"
#include "ReviewEntries.h"
#include "ReviewMenu.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "UsbDrives.h"
#include "UsbStick.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include <memory>

using S = Cfg_Settings;

// s_lastDrive is the location to show, s_lastLoadLocation the one whose root was last listed. They
// part when UsbDrivesChanged falls back to Internal after a drive has gone; loadLocationChanged
// sees the difference and does not start in a folder of the old drive.
QString LoadFileDialog::s_lastDrive = QStringLiteral("Internal");
QString LoadFileDialog::s_lastLoadLocation = QStringLiteral("Internal");
QString LoadFileDialog::s_lastFile;

namespace {

const QString kInternal = QStringLiteral("Internal");

QString lastLoadDir()
{
    return Settings::value(S::LAST_LOAD_DIR).toString();
}

// The entry the field highlights; empty when there is none (an empty
// folder), where the field names its current folder instead: no key that
// acts on one entry may take that for the entry.
QString highlightedEntry(const FileSystemField *field)
{
    const QString path = field->currentFile();
    // Both paths are cleaned so that a trailing slash or a dot segment cannot make the current
    // folder look like an entry of its own.
    if (field->currentRow() < 0 || QDir::cleanPath(path) == QDir::cleanPath(field->currentDir()))
        return QString();
    return path;
}

// The root a storage location lists (a device path), and the name its
// title starts with.
QString locationRoot(const QString &location, QString *label)
{
    // Matches part of the name in any case, so "Internal" and "INTERNAL STORAGE" both give the
    // internal root. Every other text, an empty one included, is taken as the name of a stick.
    if (location.toLower().contains(QLatin1String("internal"))) {
        *label = kInternal;
        return SaveFileDialog::rootDir();
    }
    // The mount folder is a device path already; only its form is made
    // absolute.
    *label = QStringLiteral("USB");
    return QDir::cleanPath(UsbStick::named(location).readOnlyPath());
}

} // namespace

// The caller passes its own __LINE__, so the log shows which check refused the file.
// completeBaseName keeps inner dots: scan.2.jpg gives "scan.2" and "jpg". Both go into one arg
// call, so a percent sign in a file name is not taken for a place marker.
void reportErrorHelper(const QString &path, const QString &reason, const int &line)
{
    CpfLog(CpfLog::ERROR, "LoadFileDialog", "load", line) << "Error loading " << path << ": " << reason;
    const QFileInfo info(path);
    MessageDialog::createError(
        QStringList{
            QStringLiteral("Failed to load %1.%2").arg(info.completeBaseName(), info.suffix()), QString(), reason},
        QStringLiteral("ERROR!"));
}

LoadFileDialog::LoadFileDialog(Qdm_ScreenLocation_t location)
    : SmartDialog(QStringLiteral("Review"), DialogField::OPAQUE, true, true),
      m_location(location),
      m_knownExtensions{QStringLiteral(".avi"), QStringLiteral(".mp4"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
          QStringLiteral(".yuv"), QStringLiteral(".bmp"), QStringLiteral(".csv")},
      m_clipExtensions{QStringLiteral(".avi"), QStringLiteral(".mp4")},
      m_imageExtensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg")},
      m_noMetadataExtensions{QStringLiteral(".yuv"), QStringLiteral(".bmp")}
{
    m_locationField = AddField(new EnumField(
        S::INVALID, QStringLiteral("Storage Location"), {kInternal, QStringLiteral("1"), QStringLiteral("2")}));
    if (m_locationField)
        m_locationField->setButtonTexts(UsbDrives::currentDriveNames(), true);
    m_pacsField = AddField(
        new EnumField(S::PACS_UPLOAD, QStringLiteral("PACS Upload"), {QStringLiteral("Off"), QStringLiteral("On")}));
    m_sortField = AddField(new EnumField(
        S::REVIEW_WINDOW_SORT, QStringLiteral("Sort by"), {QStringLiteral("Name"), QStringLiteral("Date")}));

    // load() stores the path of a file in this setting, not of its folder, so start may name a
    // file.
    QString start = lastLoadDir();
    if (start.isEmpty())
        start = SaveFileDialog::saveDir(QString(), false);
    QStringList filters;
    for (const QString &extension : std::as_const(m_knownExtensions))
        filters << QLatin1Char('*') + extension;
    m_fileField = AddField(
        new FileSystemField(dialogWindow(), S::INVALID, SaveFileDialog::rootDir(), start, filters, false, kInternal));

    if (m_locationField)
        connect(m_locationField, &EnumField::valueChanged, this, &LoadFileDialog::loadLocationChanged);
    if (m_sortField)
        connect(m_sortField, &EnumField::valueChanged, this, &LoadFileDialog::sortRadioButtonChanged);
    if (m_fileField) {
        connect(m_fileField, &FileSystemField::doubleClicked, this, &LoadFileDialog::load);
        connect(m_fileField, &FileSystemField::dirChanged, this, &LoadFileDialog::dirChanged);
        m_fileField->setSelectedFile(s_lastFile);
    }
    if (m_locationField) {
        m_locationField->setValue(s_lastDrive);
        // Called directly as well, so that the file field gets its root even when setValue sends
        // no signal.
        loadLocationChanged(m_locationField->value());
    }
    if (UsbDrives *drives = UsbDrives::instance())
        connect(drives, &UsbDrives::drivesChanged, this, &LoadFileDialog::UsbDrivesChanged);

    // One row of soft keys holds exactly the browser's seven keys.
    if (Veltrin::SoftKeyRows() == 1)
        removeBackKey();
    add(new SignalSoftKey(QStringLiteral("Search"), this, SLOT(search())));
    add(new LFKey_UpDir(QStringLiteral("Up Dir"), this, SLOT(upDir())));
    add(new LFKey_Report(QStringLiteral("Report"), this, SLOT(report(int))));
    add(new SignalSoftKey(QStringLiteral("Export"), this, SLOT(exportFiles())));
    add(new SignalSoftKey(QStringLiteral("Delete"), this, SLOT(askDelete(int))));
    add(new SignalSoftKey(QStringLiteral("Load"), this, SLOT(load())));
    add(new LFKey_Rename(QStringLiteral("Rename"), this, SLOT(rename(int))));

    // Browsing over a running image would let it change under the list; a
    // freeze the user made stays theirs.
    if (Settings::scanningVisible() && Settings::ultrasoundFrozen()) {
        m_wasFrozen = true;
    } else {
        m_wasFrozen = false;
        Settings::setScanningFreeze(1);
    }
}

LoadFileDialog::~LoadFileDialog()
{
    if (!m_wasFrozen)
        Settings::setScanningFreeze(0);
}

bool LoadFileDialog::Install(int index, bool leaveFullscreen)
{
    const bool installed = SmartDialog::Install(index, leaveFullscreen);
    if (m_fileField)
        m_fileField->setFocus();
    return installed;
}

// Lists the folder again because a dialog opened from here may have renamed or added entries
// meanwhile; a stale list could name a file that is gone. The field takes the focus last, after
// the window.
void LoadFileDialog::setFocus()
{
    if (dialogWindow())
        dialogWindow()->setFocus();
    if (!m_fileField)
        return;
    m_fileField->refreshView(false);
    m_fileField->updatePreview();
    m_fileField->setFocus();
}

MenuButtonHandler::Closing LoadFileDialog::closesWithExam() const
{
    return ButtonBar::Instance()->AlreadyThere<ReviewDialog>() ? Closing::Stays : Closing::ClosesWithMenusAbove;
}

// Moves the file field only. The location buttons and the statics keep their values, so the next
// drive scan finds that the chosen location's root differs from this one, if it does, and goes
// back to the chosen location.
bool LoadFileDialog::setDirDuringSearch(QString &root, QString &start, QString &label)
{
    if (m_fileField)
        m_fileField->setRootDir(root, start, label);
    return true;
}

void LoadFileDialog::dirChanged(QString)
{
    // Up Dir and Rename take their enabled state from the field's folder and highlight, so the bar
    // is refreshed when the folder changes.
    if (ButtonBar *bar = ButtonBar::Instance())
        bar->RefreshButtonNames();
}

bool LoadFileDialog::hasKnownExtension(const QString &path) const
{
    const QString lower = path.toLower();
    // The path is lowered once and the list holds lower-case suffixes with their dot, so SCAN.JPG
    // is known and "scanjpg" is not. An extension added to the list in upper case would never
    // match.
    for (const QString &extension : m_knownExtensions) {
        if (lower.endsWith(extension))
            return true;
    }
    return false;
}

// Reads the model ID from the file's metadata and compares that model's screen with this unit's.
// Each false return sets reason first, as load() shows it to the user; on true, reason is left
// untouched.
bool LoadFileDialog::compatible(const QString &path, char kind, QString *reason)
{
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    if (MetadataExtract::extract(path, kind, record) != CPF_OK) {
        *reason = QStringLiteral("Failed to extract meta data");
        return false;
    }
    char modelId[16] = {};
    if (record.getStringForCfgSetting(S::MODEL_ID, modelId, sizeof modelId) != CPF_OK) {
        *reason = QStringLiteral("Failed to load model ID from meta data");
        return false;
    }
    const QString model = QString::fromLatin1(modelId);
    const std::unique_ptr<OemConfig> config(OemConfig::createConfig(model));
    // The resolution decides, not the name: a file from another model passes when both screens
    // have the same resolution. A model without a configuration is refused too, and the unique_ptr
    // frees the configuration on each way out.
    if (!config || config->getScreenResolution() != OemConfig::Instance()->getScreenResolution()) {
        *reason = QStringLiteral("Incompatible file from model %1").arg(model);
        return false;
    }
    return true;
}

void LoadFileDialog::load()
{
    if (!m_fileField)
        return;
    const QString path = m_fileField->currentFile();
    if (VideoPane *pane = VideoPane::Instance()) {
        if (ProbeDrawing *banner = pane->drawing.findDrawing<ProbeDrawing>())
            banner->setVisible(false);
    }

    const QString lower = path.toLower();
    QString extension;
    for (const QString &known : std::as_const(m_knownExtensions)) {
        if (lower.endsWith(known)) {
            extension = known;
            break;
        }
    }
    // A folder usually ends here as well, whether highlighted or named by the field because its
    // list is empty, since its path seldom ends in a known extension.
    if (extension.isEmpty()) {
        reportErrorHelper(path, QStringLiteral("Unsupported file type!"), __LINE__);
        return;
    }
    // Stays 0 for .yuv, .bmp and .csv. For example, scan.JPEG was matched as ".jpeg" above and
    // becomes 'J', while run.mp4 becomes 'M'.
    char kind = 0;
    if (m_imageExtensions.contains(extension))
        kind = 'J';
    else if (m_clipExtensions.contains(extension))
        kind = 'M';
    // Runs before the setting below is stored, so a clip refused here, like an unsupported type,
    // is not remembered as the last try.
    if (lower.endsWith(QLatin1String("mp4")) && !m_fileField->checkMP4Preview(path)) {
        reportErrorHelper(path, QStringLiteral("File is corrupted!"), __LINE__);
        return;
    }

    QString reason;
    bool passed = true;
    // Only images and clips go through the metadata check. The other kinds go straight to the
    // source, except in dual view, where they are refused without asking the control manager.
    if (kind != 0) {
        passed = compatible(path, kind, &reason);
    } else if (Settings::viewMode() == QDM_VIEW_MODE_DUAL) {
        reason = QStringLiteral("File not supported for dual mode");
        passed = false;
    }
    // The last try is remembered even when it failed: the next browser opens
    // beside the file the user was after.
    Settings::setValue(S::LAST_LOAD_DIR, path, Ctl_MsgPayload::APPLY_NORMAL);
    if (!passed) {
        reportErrorHelper(path, reason, __LINE__);
        return;
    }

    // The temporary from toUtf8() lives until the end of this full expression, so the pointer is
    // valid during the call but must not be kept in a variable for later use.
    const int status =
        Ctl_MgrIf::Instance()->setSource(m_location, QDM_SOURCE_FILE, path.toUtf8().constData(), true, false, true);
    if (status != 0) {
        QStringList lines;
        if (status == 2) {
            lines << QStringLiteral("Cannot load this type of file into dual mode.");
        } else if (status == 8) {
            lines << QStringLiteral("Unable to load AVI file. Decoder is in use.") << QString()
                  << QStringLiteral("Please stop the currently running video and try again.");
        } else {
            lines << QStringLiteral("Failed to load with error %1").arg(status);
        }
        CPF_LOG(ERROR, "LoadFileDialog") << lines.join(QLatin1Char(' '));
        MessageDialog::createError(lines, QStringLiteral("ERROR: loading %1!").arg(QFileInfo(path).completeBaseName()));
    }
    Settings::setValue(S::LAST_LOAD_DIR, path, Ctl_MsgPayload::APPLY_NORMAL);

    if (status != 0) {
        // The browser stays open after a failed source, but the freeze is given up here already,
        // unlike after the refusals above, which leave it as it was.
        Settings::setScanningFreeze(0);
        FrozenImage::released();
        return;
    }
    if (m_location == QDM_SCREEN_LOCATION_WHOLE) {
        // The flag is true for .avi only; an .mp4 passes false. The browser is hidden, not
        // deleted, beneath the menu, whereas a load into another screen location ends the browser.
        auto *opened = new ReviewMenu(lower.endsWith(QLatin1String(".avi")), path);
        if (!opened->Install(-1, true))
            opened->deleteLater();
        s_lastFile = path;
        if (dialogWindow())
            dialogWindow()->hide();
    } else {
        if (dialogWindow())
            dialogWindow()->hide();
        // Deletion waits for the event loop, so the rest of this slot still runs on a live object.
        deleteLater();
    }
    Settings::setScanningFreeze(3);
}

void LoadFileDialog::UsbDrivesChanged()
{
    if (!m_locationField)
        return;
    const QStringList drives = UsbDrives::currentDriveNames();
    {
        // Refilling the buttons checks the first drive: no choice of the
        // user's, so it must not move the browser. The location chosen stays
        // while its drive does.
        const QSignalBlocker quiet(m_locationField);
        m_locationField->setButtonTexts(drives, true);
        // Suppose the stick shown has been pulled. s_lastDrive becomes Internal while
        // s_lastLoadLocation still names the stick, so the call at the end lists the internal root
        // with an empty start folder.
        if (!drives.contains(s_lastDrive))
            s_lastDrive = kInternal;
        m_locationField->setValue(s_lastDrive);
    }
    // Every scan ends here, whether it found a change or not (a scan that
    // could not run ends here at each of its tries): while the location
    // shown keeps its root, the folder and the highlight stay the user's.
    const QString location = m_locationField->value();
    QString label;
    if (m_fileField && QDir::cleanPath(locationRoot(location, &label)) == QDir::cleanPath(m_fileField->rootPath()))
        return;
    loadLocationChanged(location);
}

void LoadFileDialog::loadLocationChanged(QString location)
{
    if (!m_fileField)
        return;
    s_lastDrive = location;
    QString label;
    const QString root = locationRoot(location, &label);
    QString start;
    // LAST_LOAD_DIR belongs to the location listed last. It is used only when that location is
    // listed again; after a change, start stays empty, because the remembered path would lie
    // outside the new root. The comparison must come before s_lastLoadLocation is overwritten.
    if (location == s_lastLoadLocation) {
        start = lastLoadDir();
        if (start.isEmpty())
            start = SaveFileDialog::saveDir(root, false);
    }
    s_lastLoadLocation = location;
    m_fileField->setRootDir(root, start, label);
}

void LoadFileDialog::sortRadioButtonChanged(QString text)
{
    if (!m_fileField)
        return;
    // Any text other than "Date" sorts by name. The highlight goes to the first row, since the old
    // row number would point at a different file in the new order.
    m_fileField->sortFlags = text == QLatin1String("Date") ? QDir::Time : QDir::Name;
    m_fileField->setCurrentRow(0);
    m_fileField->refreshView(true);
    m_fileField->updatePreview();
}

namespace {

// What Delete may remove: a highlighted entry strictly inside the storage
// location. Without a highlight the field names its current folder, and at
// the root that is the whole internal store or stick.
QString deletablePath(FileSystemField *field, QString *refusal)
{
    const QString path = highlightedEntry(field);
    const QString root = QDir::cleanPath(field->rootPath());
    const QString clean = QDir::cleanPath(path);
    if (path.isEmpty()) {
        *refusal = QStringLiteral("Nothing is highlighted to delete.");
        return QString();
    }
    // The added slash keeps out neighbours that share the prefix: with root /data/img,
    // /data/img2/a.jpg is refused and /data/img/a.jpg passes. Cleaning comes first, so
    // /data/img/../b is judged as /data/b and refused.
    if (clean == root || !clean.startsWith(root + QLatin1Char('/'))) {
        *refusal = QStringLiteral("The storage location itself cannot be deleted.");
        return QString();
    }
    return path;
}

} // namespace

void LoadFileDialog::askDelete(int index)
{
    if (!m_fileField)
        return;
    QString refusal;
    const QString path = deletablePath(m_fileField, &refusal);
    if (path.isEmpty()) {
        MessageDialog::createError(refusal, index, QStringLiteral("ERROR!"));
        return;
    }
    const QString root = m_fileField->rootPath();
    QString shown = path;
    // The question shows the path below the root: /data/img/p1/a.jpg under /data/img reads
    // "/p1/a.jpg".
    shown.remove(root);
    MessageDialog *question =
        MessageDialog::createYesNo(QStringLiteral("Really delete %1?").arg(shown), index, QStringLiteral("Delete?"));
    // Yes removes what the question named: the stick shown pulled while it
    // stands lists the browser anew, and the highlight is then elsewhere.
    if (question)
        connect(question, &MessageDialog::yes, this, [this, path, root] { deleteEntry(path, root); });
}

// Deletes the highlighted entry without a question. When deletablePath refuses, no message
// appears; the folder is only listed again.
void LoadFileDialog::deleteFiles()
{
    if (!m_fileField)
        return;
    QString refusal;
    const QString path = deletablePath(m_fileField, &refusal);
    if (path.isEmpty()) {
        m_fileField->refreshView(false);
        m_fileField->updatePreview();
        return;
    }
    deleteEntry(path, m_fileField->rootPath());
}

void LoadFileDialog::deleteEntry(const QString &path, const QString &root)
{
    // On a stick through the stick's held folder, never through a link.
    if (!ReviewEntries::remove(path, root)) {
        CPF_LOG(ERROR, "LoadFileDialog") << "cannot delete " << path << " inside " << root;
        MessageDialog::createError(
            QStringLiteral("Unable to delete %1").arg(QFileInfo(path).fileName()), QStringLiteral("ERROR!"));
    }
    if (!m_fileField)
        return;
    // Reached after a failure too, so the list shows what is really left in the folder.
    m_fileField->refreshView(false);
    m_fileField->updatePreview();
}

void LoadFileDialog::search()
{
    ButtonBar *bar = ButtonBar::Instance();
    // One search at a time: a second press while a ReviewDialog is in the bar does nothing.
    if (bar && bar->AlreadyThere<ReviewDialog>())
        return;
    auto *opened = new ReviewDialog(ReviewDialog::REVIEW);
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

void LoadFileDialog::upDir()
{
    if (m_fileField)
        m_fileField->cdUp();
}

void LoadFileDialog::report(int index)
{
    ReportDialog::openForCurrentPatient(index);
}

void LoadFileDialog::exportFiles()
{
    if (!m_fileField)
        return;
    FileExportManager *manager = nullptr;
    // Only "On", in any case, selects PACS; any other value, an unset one included, exports to
    // USB. The stick is checked before a manager is created, so that early return has nothing to
    // clean up.
    if (Settings::value(S::PACS_UPLOAD).toString().compare(QLatin1String("On"), Qt::CaseInsensitive) != 0) {
        if (!UsbStick::named(QString()).isPresent()) {
            MessageDialog::createError(QStringLiteral("Please insert USB drive"), QStringLiteral("ERROR!"));
            return;
        }
        manager = new FileExportManager(FileExportManager::UsbTransfer);
        manager->setSupportedFileExtensions(m_knownExtensions);
        manager->enableAutoRun();
    } else {
        // .yuv and .bmp are missing from this list, though the USB export takes them.
        manager = new FileExportManager(FileExportManager::PacsUpload);
        // A workflow session's results go to the run too, which leaves them
        // out and says so, rather than dropping them unseen.
        manager->setSupportedFileExtensions({QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".avi"),
            QStringLiteral(".mp4"), QStringLiteral(".csv")});
    }
    QStringList targets;
    if (!manager->prepareUploadTargets(m_fileField->currentFile(), &targets)) {
        MessageDialog::createError(QStringLiteral("Nothing to export!"), QStringLiteral("ERROR!"));
        // The manager has not been installed at this point, so it has to be deleted here.
        manager->deleteLater();
        return;
    }
    manager->setUploadTargets(targets);
    manager->Install(-1, true);
}

void LoadFileDialog::rename(int index)
{
    if (!m_fileField)
        return;
    QString name = highlightedEntry(m_fileField);
    if (name.isEmpty())
        return;
    const QString folder = m_fileField->currentDir();
    // Cuts the entry down to its name: /data/img/a.jpg in /data/img leaves "/a.jpg", then "a.jpg".
    // The slash is tested for because a folder path that ends in one has already taken it away.
    name.remove(folder);
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    auto *opened = new RenameFileDialog(folder, name);
    if (!opened->Install(index, true))
        opened->deleteLater();
}

LFKey_UpDir::LFKey_UpDir(const QString &name, LoadFileDialog *dialog, const char *slot)
    : SignalSoftKey(name, dialog, slot), m_dialog(dialog)
{
}

bool LFKey_UpDir::isEnabled() const
{
    // m_dialog is a QPointer and turns null when the browser is deleted, so a key that is still
    // asked after that reports itself disabled.
    return m_dialog && m_dialog->fileField() && !m_dialog->fileField()->atRoot();
}

LFKey_Report::LFKey_Report(const QString &name, LoadFileDialog *dialog, const char *slot)
    : SignalSoftKey(name, dialog, slot)
{
}

bool LFKey_Report::isEnabled() const
{
    // A report is of a patient of the database, not of a workflow's session.
    return !Settings::value(S::PATIENT_KEY).toString().isEmpty();
}

LFKey_Rename::LFKey_Rename(const QString &name, LoadFileDialog *dialog, const char *slot)
    : SignalSoftKey(name, dialog, slot), m_dialog(dialog)
{
}

bool LFKey_Rename::isEnabled() const
{
    if (!m_dialog || !m_dialog->fileField())
        return false;
    const QString path = highlightedEntry(m_dialog->fileField());
    // QFileInfo needs the path as DeviceRoot maps it, while the extension test works on the device
    // path as it stands. Folders pass whatever their name; a file needs a known extension.
    return !path.isEmpty() && (QFileInfo(DeviceRoot::path(path)).isDir() || m_dialog->hasKnownExtension(path));
}
