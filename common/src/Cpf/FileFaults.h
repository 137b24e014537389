#pragma once

// The steps by which a stored file is written, copied and put in place, each
// of which a test can make fail as the system would refuse it. Every writer of
// stored files (the copier, the staged commit, the rewrite of a file) asks
// here before each step; in the product no hook is set and nothing fails.
namespace FileFaults {

enum class Step {
    Create, // a temporary file or folder made
    Read, // a block read (or copied by the kernel) from the source
    Write, // a block written (or copied by the kernel) into the copy
    Check, // a temporary's kind and size looked at before its rename
    FlushFile, // one file's data flushed onto its medium
    FlushMedium, // a whole file system flushed onto its medium
    Rename, // a temporary renamed to its final name (or a name set aside)
    FlushFolder, // a folder's entries flushed onto its medium
    Remove, // a temporary or a replaced entry removed
};

// Called before each step with the descriptor it works on (a folder for the
// steps on names, -1 when there is none) and the name it works on (null when
// the step has none); a non-zero errno makes the step fail with it.
using Hook = int (*)(Step step, int fd, const char *name);
// nullptr (the default) runs every step for real.
void setHook(Hook hook);

// 0 when the step is to run; else the errno it fails with, also left in
// errno as a real failure would.
int injected(Step step, int fd = -1, const char *name = nullptr);

} // namespace FileFaults
