#pragma once

#include "SoftKeyBar.h"

#include <QStringList>

// The menu of the exam types the current probe offers. The menu stays open
// after a choice.
class ExamTypeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    ExamTypeMenu();

    // Its keys are named after exam types, which no key page can be named
    // after: the help key opens the menu's own page at once.
    bool helpPage(QString &topic, QString &anchor) const override;

    // How many exam-type keys the menu shows.
    int examTypeCount() const { return m_examTypes; }

    // How many of entries exam types a menu of keys slots shows when the
    // live maximum of the exam-type index is maximum: never more than the
    // index can reach, than there are entries, or than the slots left beside
    // the Back key.
    static int shownCount(int entries, int maximum, int keys);
    // The exam types in the option text, empty ones kept in their places; an
    // empty text holds none.
    static QStringList entries(const QString &options);

    // The road by which the exam changes: it stays while the exam it
    // starts or ends gives way.
    Closing closesWithExam() const override { return Closing::Stays; }

private:
    int m_examTypes = 0;
};

// The key of one exam type: the key in slot i chooses exam type i.
class Key_ExamType : public SoftKey
{
    Q_OBJECT

public:
    explicit Key_ExamType(const QString &name);

public Q_SLOTS:
    void clicked() override;
};
