/*
 * Names a picture or clip and has the control manager write it. The constructor captures the
 * screen for an image and prepares the name; Install() then either shows the dialog or, in quick
 * store, saves at once. Button, soft key and annotation keys all end in save(bool), which checks
 * name, disk, path length and an existing file before it sends the request. SaveCompletion judges
 * the answer and feeds the progress dialog, and this dialog deletes itself. The static functions
 * answer where files go and how full the store is.
 */
#include "SaveFileDialog.h"

#include "AreaDrawing.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "Ctl_MsgLayouts.h"
#include "DeviceRoot.h"
#include "DiskUsage.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProcessingDialog.h"
#include "SaveCompletion.h"
#include "Settings.h"
#include "StoredFiles.h"
#include "TextDrawing.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include <cerrno>

namespace {
using S = Cfg_Settings;

// Relies on the annotation settings having consecutive ids: index 0 is ANNOTATION1, index 3 the
// third id after it.
Cfg_Settings::SettingId annotationSetting(int index)
{
    return static_cast<S::SettingId>(S::ANNOTATION1 + index);
}

// While it lives the annotation being typed shows as the stored picture
// must hold it, finished: no blank box where the next letter goes over a
// text committed before, no box in the selected colour. Then it shows as
// before and the vet types on.
class FinishedAnnotation
{
public:
    explicit FinishedAnnotation(VideoPane *pane)
        : m_pane(pane), m_text(pane ? dynamic_cast<TextDrawing *>(pane->drawing.selectedDrawing()) : nullptr)
    {
        if (!m_text)
            return;
        m_text->setEditingShown(false);
        // repaint() draws before it returns, where update() would only queue the drawing and the
        // capture would still find the editing marks. The destructor can use update(), as nothing
        // waits for it.
        m_pane->repaint();
    }
    ~FinishedAnnotation()
    {
        if (m_text)
            m_text->setEditingShown(true);
        if (m_text && m_pane)
            m_pane->update();
    }
    FinishedAnnotation(const FinishedAnnotation &) = delete;
    FinishedAnnotation &operator=(const FinishedAnnotation &) = delete;

private:
    // Guarded pointers, so the destructor skips a pane or text that was deleted in the meantime.
    QPointer<VideoPane> m_pane;
    QPointer<TextDrawing> m_text;
};

// "1234.5,87": each traced area in square pixels, six significant digits.
QString areaDrawingsText()
{
    QStringList areas;
    if (VideoPane *pane = VideoPane::Instance())
        for (const AreaDrawing *area : pane->drawing.findDrawings<AreaDrawing>())
            areas << QString::number(double(area->areaEnclosed()), 'g', 6);
    return areas.join(QLatin1Char(','));
}
} // namespace

// A reference to the flag in StoredFiles, not a copy: setting it here sets it there.
bool &SaveFileDialog::s_everSavedAFile = StoredFiles::s_everSavedAFile;

SaveFileDialog::SaveFileDialog(SaveFileDialog::SaveFileType type)
    : SmartDialog(type == SAVE_VIDEO ? QStringLiteral("Save Video") : QStringLiteral("Save Image"), DialogField::OPAQUE,
        false, true),
      m_type(type)
{
    // The calculations read the traced areas back from the saved image.
    Settings::setValue(S::AREA_DRAWINGS, areaDrawingsText(), Ctl_MsgPayload::APPLY_NORMAL);
    if (m_type == SAVE_IMAGE) {
        // The saved image is the screen of this moment, without the pointer
        // and the marks of an annotation's typing, and before the dialog
        // covers it. The capture is taken when the call returns.
        VideoPane *pane = VideoPane::Instance();
        // Must live until takeScreenShot() has returned; the end of this block brings the editing
        // marks back.
        const FinishedAnnotation finished(pane);
        if (pane)
            pane->HideCursor();
        Ctl_MgrIf::Instance()->takeScreenShot();
    }
    m_name = new LineEditField(Cfg_Settings::INVALID, QStringLiteral("File name"), true);
    m_name->setValue(proposedName(QDateTime::currentDateTime()));
    // Install() asks the same question again and relies on this choice: without shown fields it
    // goes straight to save(), which needs only m_name. The key pointers stay null here.
    if (!showsItself()) {
        // Quick store: nothing is shown, the field only carries the name.
        m_name->setParent(this);
        return;
    }
    // Month names differ in width: room for the widest name it can propose.
    QStringList proposals;
    // Day 28 exists in every month, and day and time have two digits throughout, so the proposals
    // differ only in the month name.
    for (int month = 1; month <= 12; ++month)
        proposals << proposedName(QDateTime(QDate(2000, month, 28), QTime(20, 58, 58)));
    m_name->fitTexts(proposals);
    AddField(m_name);
    m_button = AddField(new ButtonField(QStringList{QStringLiteral("Save")}, false));
    if (m_button && !m_button->buttons().isEmpty())
        connect(m_button->buttons().first(), SIGNAL(clicked()), this, SLOT(save()));
    m_annotateKey = add(new SignalSoftKey(QStringLiteral("Annotate"), this, SLOT(nextAnnotate())));
    skip(Veltrin::SoftKeyCount() - 3);
    m_saveKey = add(new SignalSoftKey(QStringLiteral("Save"), this, SLOT(save())));
    // Annotation keys can take over these slots; nextAnnotate() uses the numbers to put both keys
    // back where they were.
    m_annotateSlot = m_annotateKey->getIndex();
    m_saveSlot = m_saveKey->getIndex();
}

QString SaveFileDialog::droppedWork() const
{
    return m_type == SAVE_VIDEO ? QStringLiteral("the recorded clip") : QStringLiteral("the picture to be saved");
}

// Both conditions are needed: outside BUTTON_MODE the dialog saves unseen even when quick store is
// off.
bool SaveFileDialog::showsItself()
{
    return ButtonBar::Instance()->mode() == ButtonBar::BUTTON_MODE
        && Settings::value(S::QUICK_STORE).toString().toLower().contains(QLatin1String("off"));
}

QString SaveFileDialog::proposedName(const QDateTime &moment)
{
    // English month names whatever the locale: the names sort and read the
    // same on every unit.
    return QLocale::c().toString(moment, QStringLiteral("yyyyMMMdd-hh.mm.ss"));
}

// Image formats are compared exactly and an unknown one gives .jpg. The video setting only has to
// contain "MP4" in any case; everything else gives .avi.
QString SaveFileDialog::extension(SaveFileDialog::SaveFileType type)
{
    if (type == SAVE_IMAGE) {
        const QString format = Settings::value(S::IMAGE_FORMAT).toString();
        if (format == QLatin1String("yuv"))
            return QStringLiteral(".yuv");
        if (format == QLatin1String("Bitmap (no metadata)"))
            return QStringLiteral(".bmp");
        return QStringLiteral(".jpg");
    }
    return Settings::value(S::VIDEO_FORMAT).toString().contains(QLatin1String("MP4"), Qt::CaseInsensitive)
        ? QStringLiteral(".mp4")
        : QStringLiteral(".avi");
}

bool SaveFileDialog::keyPress(int key, int step)
{
    // Keeps the paging within reach while an annotation key occupies the slot of the Annotate soft
    // key.
    if (key == KeyContainer::Key_Annotate) {
        nextAnnotate();
        return true;
    }
    return SmartDialog::keyPress(key, step);
}

bool SaveFileDialog::Install(int index, bool leaveFullscreen)
{
    // Kept for save(), which opens the progress dialog at the same index.
    m_openIndex = index;
    if (!showsItself()) {
        save();
        return true;
    }
    const bool installed = SmartDialog::Install(index, leaveFullscreen);
    // Tells refused() whether there is a visible dialog to return to; it stays false in quick
    // store.
    m_installed = installed;
    if (installed) {
        m_name->setFocus();
        // With the whole proposal selected, the first typed letter replaces it.
        m_name->lineEdit()->selectAll();
    }
    return installed;
}

void SaveFileDialog::save()
{
    save(false);
}

void SaveFileDialog::save(int, QString name)
{
    // The annotation's text goes through the name field, so it passes the same checks as a typed
    // name.
    m_name->setValue(name);
    save();
}

bool SaveFileDialog::acceptableName(const QString &name)
{
    // The name is the last part of a path: anything that would make it name
    // another folder, or no file at all, is refused.
    bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
    for (const QChar c : name)
        plain = plain && c.category() != QChar::Other_Control;
    if (!plain)
        MessageDialog::createError(
            QStringLiteral("The file name '%1' cannot be used.\n\nPlease enter a name without '/'.").arg(name),
            QStringLiteral("ERROR!"));
    return plain;
}

// A save that cannot go ahead leaves a shown dialog open for another try;
// an unshown quick-store dialog has nothing to come back to.
void SaveFileDialog::refused()
{
    if (!m_installed)
        deleteLater();
}

// An overwrite skips only the question about the existing file. Name, disk and length are checked
// again, since the user may have answered much later.
void SaveFileDialog::save(bool overwrite)
{
    const QString typed = m_name->value();
    if (!acceptableName(typed)) {
        refused();
        return;
    }
    const QString name = typed + extension(m_type);
    const QString folder = saveDir(QString(), true);
    // Called for clips too, because it shows the disk warnings, but only an image is stopped by
    // the result. An unmounted store counts as 100 and so stops an image as well.
    const int used = checkFileSystemSize(rootDir(), true);
    if (m_type == SAVE_IMAGE && used > 99) {
        refused();
        return;
    }
    // The last character of folder is dropped and a slash put in its place, so folder has to end
    // in its separator: "/a/b/" and "x.jpg" give "/a/b/x.jpg".
    const QString path = folder.chopped(1) + QLatin1Char('/') + name;
    // Counted in UTF-8 bytes, not characters: "ü" takes two. A path of exactly PATH_SIZE bytes is
    // refused too, as its closing zero would not fit.
    if (path.toUtf8().size() >= Ctl_Args::PATH_SIZE) {
        MessageDialog::createError(
            QStringLiteral("The file name '%1' is too long.\n\nPlease enter a shorter name.").arg(typed),
            QStringLiteral("ERROR!"));
        refused();
        return;
    }
    if (!overwrite && QFileInfo::exists(DeviceRoot::path(path))) {
        MessageDialog *question = MessageDialog::create(MessageDialog::MSG_QUESTION,
            QStringLiteral("File '%1'' Exists").arg(name), QStringLiteral("Overwrite file '%1'?").arg(name),
            QStringList{QStringLiteral("Rename"), QStringLiteral("Overwrite")}, -1);
        if (question) {
            connect(question, SIGNAL(response(int)), this, SLOT(decodeOverwriteResponse(int)));
            // Closed with Back, the question gives no answer: an unshown
            // (quick store) dialog would otherwise stay for good.
            connect(question, &QObject::destroyed, this, &SaveFileDialog::refused);
        } else {
            refused();
        }
        return;
    }
    MakeDir(QDir(folder));
    const QByteArray bytes = path.toUtf8();
    const int status = m_type == SAVE_IMAGE ? Ctl_MgrIf::Instance()->saveScreenShot(bytes.constData())
                                            : Ctl_MgrIf::Instance()->saveVideo(bytes.constData());
    // start() has already shown the message for a refused request, so none is added here.
    if (!SaveCompletion::start(status, path)) {
        refused();
        return;
    }
    auto *progress = new ProcessingDialog(m_type == SAVE_IMAGE ? "Saving Image file ..." : "Converting video file ...",
        10, &SaveCompletion::poll, true, QString());
    progress->Install(m_openIndex, false);
    // Set when the request is accepted, before the file is finished.
    s_everSavedAFile = true;
    // Deferred, because this call can come from a signal of the dialog's own button or key, which
    // must still exist when the call returns.
    deleteLater();
}

void SaveFileDialog::decodeOverwriteResponse(int answer)
{
    // Answers are positions in the button list: 0 is Rename, 1 is Overwrite.
    if (answer == 1) {
        save(true);
        return;
    }
    // Rename needs a visible name field; a quick-store dialog has none and ends.
    if (!m_installed) {
        refused();
        return;
    }
    if (dialogWindow())
        dialogWindow()->activateWindow();
    m_name->setFocus();
}

// Each call shows the next enabled row of annotations; after the last one the normal keys return
// and the round starts again.
void SaveFileDialog::nextAnnotate()
{
    if (!m_saveKey || !m_annotateKey)
        return; // quick store: no keys to page
    const int rows = S::AnnotationRowCount();
    const int mask = Settings::value(S::ANNOTATION_ROWS_ENABLED).toInt();
    int row = m_annotationRow + 1;
    // With 3 rows and mask 5 (binary 101) the calls show row 0, then row 2, then the normal keys.
    // Rows from 31 on count as disabled, which keeps the shift within the int.
    while (row < rows && !(row < 31 && (mask >> row) & 1))
        ++row;
    if (row < rows) {
        m_annotationRow = row;
        const int perRow = S::AnnotationsPerRow();
        const int keyRows = Veltrin::SoftKeyRows();
        const int columns = Veltrin::SoftKeyColumns();
        for (int j = 0; j < perRow; ++j) {
            // Fills the keys column by column although slots are numbered along the rows. With 2
            // key rows and 6 columns, j = 0, 1, 2, 3 goes to slots 0, 6, 1, 7.
            const int slot = (j % keyRows) * columns + j / keyRows;
            const int index = row * perRow + j;
            // Keys left from the previous row are relabelled; only the first page has to create
            // them.
            if (auto *key = dynamic_cast<SDAnnoKey *>(getKey(slot)))
                key->updateName(index);
            else
                insertSoftKey(slot, new SDAnnoKey(index, this));
        }
    } else {
        m_annotationRow = -1;
        // The annotation keys go first, so that the slots of Save and Annotate are free when those
        // two are put back.
        for (int slot = 0; slot < count(); ++slot)
            if (auto *key = dynamic_cast<SDAnnoKey *>(getKey(slot)))
                delete key;
        insertSoftKey(m_saveSlot, m_saveKey);
        insertSoftKey(m_annotateSlot, m_annotateKey);
    }
    refresh();
}

QString SaveFileDialog::rootDir()
{
    return StoredFiles::rootDir();
}

QString SaveFileDialog::patientDir(const QString &base, bool saveFolder)
{
    return StoredFiles::patientDir(base, saveFolder);
}

QString SaveFileDialog::saveDir(const QString &base, bool saveFolder)
{
    return StoredFiles::saveDir(base, saveFolder);
}

int SaveFileDialog::checkFileSystemSize(QString path, bool warn)
{
    // The directory of an unmounted store can still give figures, those of the file system beneath
    // it, so the mount is checked separately.
    const bool mounted = DiskUsage::internalStoreMounted();
    const std::optional<DiskUsage::Figures> figures = DiskUsage::figures(path);
    if (!figures || !mounted) {
        cpf_log("Failed to statvfs %s : %m : mounted %d\n", qPrintable(path), int(mounted));
        MessageDialog::createError(DiskUsage::internalMemoryError(), QStringLiteral("ERROR!"));
        return 100;
    }
    const int used = DiskUsage::usedPercent(*figures);
    // A silent query leaves LAST_DISK_THRESHOLD alone and so cannot use up a warning that the user
    // has not seen.
    if (!warn)
        return used;
    const DiskUsage::Warning warning = DiskUsage::warning(used, Settings::value(S::LAST_DISK_THRESHOLD).toInt());
    if (warning.storeLevel)
        Settings::setValue(S::LAST_DISK_THRESHOLD, *warning.storeLevel, Ctl_MsgPayload::APPLY_NORMAL);
    if (!warning.text.isEmpty())
        MessageDialog::createError(warning.text, QStringLiteral("ERROR!"));
    return used;
}

quint64 SaveFileDialog::checkFileSystemAvailableSpace(QString path)
{
    const std::optional<DiskUsage::Figures> figures = DiskUsage::figures(path);
    if (!figures) {
        // Only logged: unlike checkFileSystemSize(), this shows no message, and the caller sees 0
        // as if the store were full.
        cpf_log("Failed to statvfs %s : %m\n", qPrintable(path));
        return 0;
    }
    return DiskUsage::availableBytes(*figures);
}

// The slot is looked up by its text at run time, so bar must be an object that has save(int,
// QString), as SaveFileDialog does.
SDAnnoKey::SDAnnoKey(int index, SoftKeyBar *bar) : SignalSoftKey(QString(), bar, SLOT(save(int, QString)))
{
    updateName(index);
}

SDAnnoKey::~SDAnnoKey() = default;

void SDAnnoKey::updateName(int index)
{
    m_index = index;
    const QString text = Settings::value(annotationSetting(index)).toString();
    setName(text);
    // An empty text would only be turned down by acceptableName().
    setEnabled(!text.isEmpty(), false);
}
