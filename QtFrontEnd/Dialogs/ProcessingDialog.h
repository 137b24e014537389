#pragma once

#include "Cpf_Status.h"
#include "SmartDialog.h"

#include <QString>

class ProgressField;
class QTimer;

// The one modal progress dialog of long operations. While one exists, every
// key press but Home is swallowed with the error beep, so the operation runs
// to its end; Home clears the handler stack and with it the dialog. Modes:
// - time-out: the bar fills in 50 ms steps over a length in ms, and the
//   dialog ends once the length is used up;
// - poll: every interval the poll function writes the operation's percentage,
//   and the dialog ends at the first 100 or more, whatever status the
//   function returns;
// - range: no timer; the creator moves the bar with updateProcessing (also
//   queued from a worker thread) and removes the dialog itself.
// A timed dialog that ends by itself shows its error text, when it has one,
// as an "ERROR!" message. However it ends, the control manager is asked for
// the confirmation sound. The timer starts in the constructor: the creator
// then shows the dialog with Install(index, true).
class ProcessingDialog : public SmartDialog
{
    Q_OBJECT

public:
    // Writes the current percentage into its argument. Its status is not
    // looked at: a creator that must report a failure reports it itself and
    // writes 100 to end the dialog.
    using PollFunction = Cpf_Status (*)(int &percent);

    // Without a poll function: time-out mode over length ms. With one: poll
    // mode, polled every length ms, the bar from 0 to 100. An empty
    // errorText shows nothing at the end.
    ProcessingDialog(char const *title, unsigned int length, PollFunction poll, bool bottom, const QString &errorText);
    // "Processing ...": time-out mode over ms, without an error text.
    ProcessingDialog(unsigned int ms, bool bottom);
    // Range mode: the bar from minimum to maximum, at minimum.
    ProcessingDialog(unsigned int minimum, unsigned int maximum, char const *title, bool bottom);
    ~ProcessingDialog() override;

    // The key filter on the application object.
    bool eventFilter(QObject *watched, QEvent *event) override;

    ProgressField *progressField() const { return m_progress; }
    // Null in range mode.
    QTimer *timer() const { return m_timer; }
    QString errorText() const { return m_errorText; }

    // The progress of work under way (a save, an export, a backup) on
    // what it was started for: the work goes on.
    Closing closesWithExam() const override { return Closing::Stays; }
    // It stays to its end whatever opens over it, and tells that end.
    Closing givesWay() const override { return Closing::Stays; }

public Q_SLOTS:
    // Sets the bar to value, inside its range or not.
    Cpf_Status updateProcessing(int value);
    // One timer step: poll or count, show the count on the bar, end at the
    // maximum.
    void Tick();

private:
    ProcessingDialog(const QString &title, bool bottom, PollFunction poll, int interval, int maximum, int barMinimum,
        int barMaximum, const QString &errorText);

    ProgressField *m_progress = nullptr;
    QTimer *m_timer = nullptr;
    PollFunction m_poll = nullptr;
    // Where the dialog ends: the length in ms, 100 when polling, 0 in range
    // mode.
    int m_maximum = 0;
    // Elapsed ms, or the last percentage the poll function wrote.
    int m_counter = 0;
    QString m_errorText;
};
