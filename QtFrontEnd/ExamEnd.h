#pragma once

#include <QString>

class MainWindow;

// What an exam made ends with it. When the patient, the session's animal or
// the session that was the target gives way (SaveTargetEvents::examEnded),
// nothing of it may stay to be saved or carried as the next one's: a
// running recording stops and its clip is not kept, every handler that
// works on the exam's picture, patient or files closes (closesWithExam: the
// frozen picture's menus, a stored file shown for review, a report, the
// caliper table, the save dialog, the USB dialog), and the picture's
// drawings go with the freeze (FrozenImage::examEnded). The road by which
// the exam changed (the search, its question, a workflow's dialog) stays.
// Work of the vet that is dropped on the way (a report's text, a clip) is
// named in one message, so that nothing goes unseen.
class ExamEnd
{
public:
    // exam names the exam that ended as the vet knew it.
    static void ended(const QString &exam, MainWindow &window);
};
