#pragma once

#include "SmartDialog.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

class ButtonField;
class ComboBoxField;
class ElidedLabel;
class LineEditField;
class QLabel;
class QPushButton;

// The sheep workflow's entry dialog: names a new scanning session (from zero
// with New, keeping the counts so far with Save), or previews a stored
// "Sheep.csv" from under the patients folder and continues counting in it
// (Load); deletes stored session files with the folders they leave empty;
// switches the aging circles. It reaches the workflow only through its two
// signals.
class SheepWorkflowDialog : public SmartDialog
{
    Q_OBJECT

public:
    SheepWorkflowDialog();

    // Installs the dialog on the soft-key bar and gives it the focus.
    bool Install(const int &index);
    using SmartDialog::Install;

    // Every "Sheep.csv" under the storage root's "/Patients", as device
    // paths, in the order the walk finds them.
    static QStringList getFiles();

    // The road by which the exam changes: it stays while the exam it
    // starts or ends gives way.
    Closing closesWithExam() const override { return Closing::Stays; }
    // A session name typed and not yet taken with New or Save.
    QString droppedWork() const override;

Q_SIGNALS:
    void initCounters(QMap<QString, int> counts, QString file);
    void startSession(bool save);

private Q_SLOTS:
    void newScanSession();
    void saveCurrentSession();
    void loadOldSession(int index);
    void loadSession();
    // Each asks first and deletes on Yes only.
    void deleteSession();
    void deleteAllSession();

private:
    void exitNewSession(const bool &save);
    bool deleteSession(const int &index);
    void deleteSessionFile(const QString &path);
    void deleteAllSessionFiles();
    QLabel *makePreviewLabel(const QString &text);
    ElidedLabel *makeHeaderValue(int field);
    // Field of the header of every stored session listed, read once.
    QStringList storedHeaderFields(int field) const;
    void removeEmptyFolders(const QString &folder);
    // The window sized to its rows as they are now shown.
    void fitWindowToRows();

    QString m_initialSession;
    LineEditField *m_name = nullptr;
    ComboBoxField *m_sessions = nullptr;
    QWidget *m_preview = nullptr;
    QList<QLabel *> m_headerValues;
    mutable QList<QStringList> m_storedHeaders;
    mutable bool m_headersRead = false;
    QList<QLabel *> m_countValues;
    QHash<QLabel *, QLabel *> m_captions;
    QStringList m_hideWhileZero;
    QList<QPushButton *> m_needValidFile;
    QPushButton *m_deleteAll = nullptr;
};
