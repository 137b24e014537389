#pragma once

#include "Cpf_Status.h"

#include <QString>

// The one watch over a file the control manager writes for a save: the poll
// function of the progress dialogs that wait for a saved image, clip or cine
// loop. A refused request, a failed poll, or a save that makes no progress
// for 30 s is reported ("ERROR!" message and an ERROR log line); the poll
// then writes 100 so that the progress dialog ends by its own rule. One save
// runs at a time (the progress dialog is modal), so the state is the running
// save's and starts afresh with each save.
class SaveCompletion
{
public:
    // Starts watching the save of path (a device path) whose request was
    // answered with status. A refused request (any status but CPF_OK, which
    // includes no answer) is reported here and the result is false: then no
    // progress dialog may start.
    static bool start(int status, const QString &path);

    // The progress dialogs' poll function (ProcessingDialog::PollFunction).
    static Cpf_Status poll(int &percent);

    // Whether the save started last reached 100 by the control manager's
    // word: what follows a save opens only then.
    static bool completed();

    // How long a save may stand still; VELTRIN_SAVE_STALL_MS shortens it in
    // tests.
    static int stallLimitMs();
};
