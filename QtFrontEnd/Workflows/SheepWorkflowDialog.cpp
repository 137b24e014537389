/*
 * Builds the dialog's rows, lists the stored session files and previews the one selected in the
 * list. Each list entry carries its file's device path as item data, and preview, load and delete
 * work from that path, not from the text shown. Choosing an entry reads the file into the preview
 * labels, and Load takes the counts back from those same labels, so their order has to match the
 * counter names. New, Save and Load first choose the session, then emit a signal, then close. When
 * no files are found, the list, the preview and their buttons are not made, and their pointers
 * stay null.
 */
#include "SheepWorkflowDialog.h"

#include "ButtonField.h"
#include "ComboBoxField.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "ElidedLabel.h"
#include "EnumField.h"
#include "FittedLabels.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "SheepSessionFile.h"
#include "SheepWorkflow.h"
#include "StoredFiles.h"
#include "VeltrinApplication.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {
const QString kError = QStringLiteral("ERROR!");
const QString kFailedToDelete = QStringLiteral("Failed to delete:");
const QString kAreYouSure = QStringLiteral("Are you sure!");

// Gives null for a missing field as well as for an index the field has no button for.
QPushButton *button(ButtonField *field, int index)
{
    return field ? field->buttons().value(index) : nullptr;
}
} // namespace

// Rows are added from top to bottom in the order of the calls, apart from the preview, which goes
// straight into the window's grid. The list, preview, delete and load rows depend on at least one
// file having been found.
SheepWorkflowDialog::SheepWorkflowDialog()
    : SmartDialog(QStringLiteral("Sheep Workflow"), DialogField::OPAQUE, false, true),
      m_initialSession(Settings::value(Cfg_Settings::CARCASS_SCAN_SESSION).toString())
{
    m_name = AddField(new LineEditField(QStringLiteral("Scan Session"), QString()));

    // Save is offered only while no session is set, so button 1 exists only in that case and is
    // connected under the same condition.
    const bool noSession = m_initialSession.isEmpty();
    QStringList naming{QStringLiteral("New")};
    if (noSession)
        naming << QStringLiteral("Save");
    if (ButtonField *buttons = AddField(new ButtonField(naming, false))) {
        connect(buttons->buttons().at(0), &QPushButton::clicked, this, &SheepWorkflowDialog::newScanSession);
        if (noSession)
            connect(buttons->buttons().at(1), &QPushButton::clicked, this, &SheepWorkflowDialog::saveCurrentSession);
    }

    const QStringList files = getFiles();
    if (!files.isEmpty()) {
        // Entry 0 is blank with an empty path and stands for no file selected. The two lists must
        // stay in step, since paths are attached to the entries by index; a skipped file is
        // therefore left out of both.
        QStringList items{QString()};
        QStringList paths{QString()};
        for (const QString &file : files) {
            // The entry shows the last two folders: "/store/Patients/12/Flock/Sheep.csv" splits
            // into store, Patients, 12 and Flock and is listed as "12/Flock". A file directly in
            // "/store/Patients" has only two folders and is skipped.
            const QStringList folders = QFileInfo(file).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (folders.size() < 3)
                continue;
            items << QStringLiteral("%1/%2").arg(folders.at(folders.size() - 2), folders.constLast());
            paths << file;
        }
        m_sessions = AddField(
            new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Sessions"), items, true));
        if (m_sessions) {
            LeftRightComboBox *combo = m_sessions->comboBox();
            for (int i = 0; i < paths.size(); ++i)
                combo->setItemData(i, paths.at(i));
            // Connected after the paths are attached, so the slot finds the data of any entry it
            // is called for.
            connect(combo, &QComboBox::currentIndexChanged, this, &SheepWorkflowDialog::loadOldSession);
        }

        m_preview = new QWidget;
        auto *grid = new QGridLayout(m_preview);
        grid->setVerticalSpacing(0);
        grid->setHorizontalSpacing(10);
        grid->setContentsMargins(0, 0, 0, 0);
        // The values take the room the captions leave: a long company or
        // session shows as much as the window has room for.
        grid->setColumnStretch(1, 1);
        int row = 0;
        for (const QString &caption : {QStringLiteral("Company"), QStringLiteral("Date"), QStringLiteral("Session")}) {
            QLabel *name = makePreviewLabel(caption);
            // The row number is also the index of the field in the file's header: 0 for the
            // company, 1 for the date, 2 for the session. A new row above these would shift that
            // index.
            QLabel *value = makeHeaderValue(row);
            grid->addWidget(name, row, 0);
            grid->addWidget(value, row++, 1);
            m_headerValues << value;
            m_captions.insert(value, name);
        }
        // These labels keep the order of getCounterLabels, and loadOldSession fills them by index
        // from previewRows, so both functions must agree on order and number.
        for (const QString &caption : SheepWorkflow::getCounterLabels(&m_hideWhileZero)) {
            QLabel *name = makePreviewLabel(caption);
            QLabel *value = makePreviewLabel(QStringLiteral("0"));
            grid->addWidget(name, row, 0);
            grid->addWidget(value, row++, 1);
            m_countValues << value;
            m_captions.insert(value, name);
        }
        m_preview->hide();
        QGridLayout *dialogGrid = dialogWindow()->gridLayout();
        // The column span of -1 stretches the preview to the right edge of the grid. Adding it
        // here also gives the widget, made without a parent, its owner.
        dialogGrid->addWidget(m_preview, dialogGrid->rowCount(), 0, 1, -1);
        connect(dialogWindow(), &MyDialog::resized, this, &SmartDialog::updatePosition);

        if (ButtonField *deleting =
                AddField(new ButtonField({QStringLiteral("Delete Session"), QStringLiteral("Delete All")}, false))) {
            // The buttons in m_needValidFile are enabled by loadOldSession only while the selected
            // file reads as valid. Delete All is kept apart, as it does not depend on the
            // selection.
            m_needValidFile << button(deleting, 0);
            m_deleteAll = button(deleting, 1);
            // The empty qOverload picks the slot that asks first, not the overload that takes an
            // index and deletes at once.
            connect(button(deleting, 0), &QPushButton::clicked, this, qOverload<>(&SheepWorkflowDialog::deleteSession));
            connect(m_deleteAll, &QPushButton::clicked, this, &SheepWorkflowDialog::deleteAllSession);
        }
        if (ButtonField *load = AddField(new ButtonField({QStringLiteral("Load")}, false))) {
            m_needValidFile << button(load, 0);
            connect(button(load, 0), &QPushButton::clicked, this, &SheepWorkflowDialog::loadSession);
        }
        // The selection the list starts with brings no signal to the slot connected above, so the
        // first state of preview and buttons is set by hand.
        loadOldSession(m_sessions ? m_sessions->comboBox()->currentIndex() : 0);
    }

    AddField(
        new EnumField(Cfg_Settings::SHEEP_AGING_INDICATORS, QStringLiteral("Aging Indicators"), DialogField::offOn()));
    if (ButtonField *cancel = AddField(new ButtonField({QStringLiteral("Cancel")}, false)))
        connect(button(cancel, 0), &QPushButton::clicked, this, [this] { close(true); });

    // Sessions of the longest names a field takes make the stored ones
    // wider than the screen: the list keeps within it, and so the window.
    // The preview sized the window for the list's first width.
    if (m_sessions) {
        m_sessions->fitWithinScreen(dialogWindow());
        dialogWindow()->adjustSize();
    }
}

// The focus is taken only once the base class has installed the dialog; a refusal leaves the focus
// alone and is passed on as false.
bool SheepWorkflowDialog::Install(const int &index)
{
    if (!SmartDialog::Install(index, true))
        return false;
    setFocus();
    return true;
}

// A null string means there is nothing to lose. QLineEdit sets its modified flag for the user's
// edits and clears it on setText, so a name put in by code does not count as work.
QString SheepWorkflowDialog::droppedWork() const
{
    if (!m_name || !m_name->lineEdit()->isModified() || m_name->value().isEmpty())
        return QString();
    return QStringLiteral("the new session '%1'").arg(m_name->value());
}

// Without margin or indent and with the height fixed to one line of the font, the rows sit close
// together, as the grid adds no vertical spacing either.
QLabel *SheepWorkflowDialog::makePreviewLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setMargin(0);
    label->setIndent(0);
    label->setWordWrap(false);
    label->setFixedHeight(label->fontMetrics().height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

ElidedLabel *SheepWorkflowDialog::makeHeaderValue(int field)
{
    auto *label = new ElidedLabel;
    label->setMargin(0);
    label->setIndent(0);
    label->setFixedHeight(label->fontMetrics().height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // As written: a company or a session is no markup.
    label->setTextFormat(Qt::PlainText);
    // The line takes the width the rows above leave it and never widens the
    // window. A company or a session wider than that keeps what tells it
    // from the same line of the other stored sessions, which the vet steps
    // through in the list.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Runs whenever the label needs a shorter text. The candidate from fitAmong is used only if it
    // really fits the room in pixels; otherwise the middle is cut out, which keeps both the
    // beginning and the end.
    label->setShortening([this, field](const QString &text, const QFontMetrics &metrics, int room) {
        const auto fits = [&](const QString &shown) { return metrics.horizontalAdvance(shown) <= room; };
        const QString shown = FittedLabels::fitAmong(text, storedHeaderFields(field), fits);
        return fits(shown) ? shown : metrics.elidedText(text, Qt::ElideMiddle, room);
    });
    return label;
}

// The first call reads every listed file and keeps the headers in mutable members, so that
// shortening a text does not go to the disk each time. deleteSession clears m_headersRead to have
// them read again.
QStringList SheepWorkflowDialog::storedHeaderFields(int field) const
{
    if (!m_headersRead) {
        m_headersRead = true;
        m_storedHeaders.clear();
        const LeftRightComboBox *combo = m_sessions ? m_sessions->comboBox() : nullptr;
        for (int i = 0; combo && i < combo->count(); ++i) {
            const QString path = combo->itemData(i).toString();
            if (!path.isEmpty())
                m_storedHeaders << SheepSessionFile::readPreviewFile(DeviceRoot::path(path)).header;
        }
    }
    QStringList fields;
    // value() gives an empty string for a header with too few fields, so a damaged or short file
    // adds a blank instead of an index out of range.
    for (const QStringList &header : std::as_const(m_storedHeaders))
        fields << header.value(field);
    return fields;
}

QStringList SheepWorkflowDialog::getFiles()
{
    const QString patients = StoredFiles::rootDir() + QStringLiteral("/Patients");
    cpf_trace(0, "TRACE: Patients: %s\n", qPrintable(patients));
    QStringList files;
    // The walk needs the path as it is on disk, while the list holds device paths, hence the
    // conversion in both directions.
    QDirIterator walk(
        DeviceRoot::path(patients), {QStringLiteral("Sheep.csv")}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = DeviceRoot::devicePath(walk.next());
        cpf_trace(0, "TRACE: %s\n", qPrintable(file));
        files << file;
    }
    return files;
}

void SheepWorkflowDialog::newScanSession()
{
    exitNewSession(false);
}

void SheepWorkflowDialog::saveCurrentSession()
{
    exitNewSession(true);
}

// An empty name plays the error sound and leaves the dialog open for another try. Otherwise the
// session is chosen before startSession goes out, so that a receiver acts on the new session and
// not on the previous one.
void SheepWorkflowDialog::exitNewSession(const bool &save)
{
    const QString name = m_name ? m_name->value() : QString();
    if (name.isEmpty()) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        VeltrinApplication::playAudio();
        return;
    }
    // Kept as typed; the folder it names is made safe where folders are
    // named (StoredFiles::patientFolderName).
    SaveTarget::chooseSession(name);
    Q_EMIT startSession(save);
    close(true);
}

// Also handles the blank entry and an index out of range: both give an empty path and so a default
// preview, which is treated like an unreadable file.
void SheepWorkflowDialog::loadOldSession(int index)
{
    const QString path = m_sessions ? m_sessions->comboBox()->itemData(index).toString() : QString();
    const SheepSessionFile::Preview preview =
        path.isEmpty() ? SheepSessionFile::Preview() : SheepSessionFile::readPreviewFile(DeviceRoot::path(path));
    if (!m_preview)
        return;
    m_preview->hide();
    const QList<SheepSessionFile::Row> rows = SheepSessionFile::previewRows(preview);
    // Without a valid file the captions and values are hidden one by one and the counts go back to
    // "0", so no numbers of the entry shown before remain in the labels that loadSession reads.
    if (!preview.valid) {
        for (QWidget *widget : m_preview->findChildren<QWidget *>())
            widget->hide();
        for (QLabel *value : std::as_const(m_countValues))
            value->setText(QStringLiteral("0"));
    } else {
        for (int i = 0; i < m_headerValues.size(); ++i) {
            m_headerValues.at(i)->setText(preview.header.value(i));
            m_headerValues.at(i)->show();
            m_captions.value(m_headerValues.at(i))->show();
        }
        // rows must hold at least one row for each count label, since at() does not check for a
        // missing one. A row marked as not shown is hidden together with its caption.
        for (int i = 0; i < m_countValues.size(); ++i) {
            QLabel *value = m_countValues.at(i);
            value->setText(rows.at(i).text);
            value->setVisible(rows.at(i).shown);
            m_captions.value(value)->setVisible(rows.at(i).shown);
        }
    }
    for (QPushButton *needed : std::as_const(m_needValidFile))
        needed->setEnabled(preview.valid);
    m_preview->show();
    fitWindowToRows();
}

void SheepWorkflowDialog::fitWindowToRows()
{
    // Preview rows shown or hidden reach the window's layout only through
    // requests posted one level at a time, and the scrolled rows' area keeps
    // the height it last asked for until its turn comes: the window would
    // keep the height of rows gone, a gap above the rows below them, which
    // move up in it. Each level takes them now, so that the window fits its
    // rows at once, lower as well as higher, and the rows below the preview
    // keep their places on the screen above the soft-key bar.
    MyDialog *window = dialogWindow();
    if (QLayout *previewRows = m_preview ? m_preview->layout() : nullptr)
        previewRows->activate();
    window->gridLayout()->activate();
    window->rowsArea()->updateGeometry();
    if (window->layout())
        window->layout()->activate();
    window->adjustSize();
}

// The counts come from the preview labels, not from a second read of the file, so what is loaded
// is what was shown.
void SheepWorkflowDialog::loadSession()
{
    if (!m_sessions)
        return;
    QList<SheepSessionFile::Row> rows;
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false
    // whenever the window around it is not on the screen.
    for (QLabel *value : std::as_const(m_countValues))
        rows << SheepSessionFile::Row{value->text(), !value->isHidden()};
    const QMap<QString, int> counts = SheepSessionFile::countsOf(rows);
    LeftRightComboBox *combo = m_sessions->comboBox();
    const QString path = combo->itemData(combo->currentIndex()).toString();
    const QString session = SheepSessionFile::sessionOfPath(path);
    cpf_trace(0, "TRACE: scan session %s\n", qPrintable(session));
    // The session, taken from the file's path, is chosen before the counts are sent: the workflow
    // drops its file when a session ends, so a change arriving after initCounters could undo the
    // load.
    SaveTarget::chooseSession(session);
    Q_EMIT initCounters(counts, path);
    close(true);
}

void SheepWorkflowDialog::deleteSession()
{
    if (!m_sessions)
        return;
    LeftRightComboBox *combo = m_sessions->comboBox();
    const QString path = combo->itemData(combo->currentIndex()).toString();
    // The blank entry names no file, so there is nothing to ask about.
    if (path.isEmpty())
        return;
    MessageDialog *question = MessageDialog::createYesNo(
        QStringLiteral("Really delete session '%1'?").arg(combo->currentText()), kAreYouSure);
    // Yes deletes the file the question named, wherever its entry is by
    // then.
    if (question)
        connect(question, &MessageDialog::yes, this, [this, path] { deleteSessionFile(path); });
}

// The entry is looked up again by its path, because the list may have changed while the question
// was open. findData gives -1 for an entry that is gone, and 0 is the blank entry, so only an
// index above 0 is deleted.
void SheepWorkflowDialog::deleteSessionFile(const QString &path)
{
    const int index = m_sessions ? m_sessions->comboBox()->findData(path) : -1;
    if (index > 0 && !deleteSession(index))
        MessageDialog::createError(QStringList{kFailedToDelete, path}, kError);
}

void SheepWorkflowDialog::deleteAllSession()
{
    if (!m_sessions)
        return;
    MessageDialog *question =
        MessageDialog::createYesNo(QStringLiteral("Really delete *all* sheep sessions?"), kAreYouSure);
    if (question)
        connect(question, &MessageDialog::yes, this, &SheepWorkflowDialog::deleteAllSessionFiles);
}

void SheepWorkflowDialog::deleteAllSessionFiles()
{
    if (!m_sessions)
        return;
    LeftRightComboBox *combo = m_sessions->comboBox();
    QStringList failed;
    // Runs from the end because removing an entry moves the later ones up. With three files the
    // indexes are 3, 2, 1 and 0; the blank entry at 0 has no path, counts as done and stays.
    for (int index = combo->count() - 1; index >= 0; --index) {
        // Read before the deletion, which takes the entry and its path out of the list.
        const QString path = combo->itemData(index).toString();
        if (!deleteSession(index))
            failed << path;
    }
    if (failed.isEmpty()) {
        if (m_deleteAll)
            m_deleteAll->setEnabled(false);
        return;
    }
    MessageDialog::createError(QStringList{kFailedToDelete} + failed, kError);
}

// Returns false only when an existing file could not be removed; the entry then stays in the list.
// An empty path or a file already gone is no failure.
bool SheepWorkflowDialog::deleteSession(const int &index)
{
    LeftRightComboBox *combo = m_sessions->comboBox();
    const QString path = combo->itemData(index).toString();
    const QString file = DeviceRoot::path(path);
    if (path.isEmpty() || !QFileInfo::exists(file))
        return true;
    if (!QFile::remove(file))
        return false;
    // If this was the current entry, the list moves to another one and its signal refreshes the
    // preview through loadOldSession.
    combo->removeItem(index);
    // Its lines no longer tell the others apart.
    m_headersRead = false;
    removeEmptyFolders(QFileInfo(path).path());
    return true;
}

// Climbs from the given folder towards the storage root and removes each folder left empty. The
// slash in the test keeps a neighbour such as "/store2" from passing as part of "/store".
void SheepWorkflowDialog::removeEmptyFolders(const QString &start)
{
    const QString root = StoredFiles::rootDir();
    if (!start.startsWith(root + QLatin1Char('/')))
        return;
    const QString rootName = QFileInfo(root).fileName();
    QString folder = start;
    for (;;) {
        const QFileInfo child(folder);
        const QString parent = child.path();
        cpf_trace(0, "TRACE: Delete %s from %s\n", qPrintable(child.fileName()), qPrintable(parent));
        // rmdir refuses a folder that still holds something, so the climb ends at the first one in
        // use and no other files are lost.
        if (!QDir(DeviceRoot::path(parent)).rmdir(child.fileName()))
            return;
        // The root itself is never removed: from "/store/Patients/A" the loop can remove A and
        // then Patients, whose parent is store, and stops there.
        if (QFileInfo(parent).fileName() == rootName)
            return;
        folder = parent;
    }
}
