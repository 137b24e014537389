#pragma once

#include "FileFaults.h"

// The name of a stored file's step, as the tests that stop a writer at its
// steps print and compare it.
inline const char *stepName(FileFaults::Step step)
{
    switch (step) {
    case FileFaults::Step::Create: return "Create";
    case FileFaults::Step::Read: return "Read";
    case FileFaults::Step::Write: return "Write";
    case FileFaults::Step::Check: return "Check";
    case FileFaults::Step::FlushFile: return "FlushFile";
    case FileFaults::Step::FlushMedium: return "FlushMedium";
    case FileFaults::Step::Rename: return "Rename";
    case FileFaults::Step::FlushFolder: return "FlushFolder";
    case FileFaults::Step::Remove: return "Remove";
    }
    return "?";
}
