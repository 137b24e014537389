#pragma once

#include <QString>

// The texts the boot-environment dialog checks and reads, without any widget:
// the typed hardware revision and address, and the progress lines of the
// flash tool that writes the boot picture.
namespace BootEnvTexts {

// Three dot-separated decimal numbers 0 to 255, none with a leading zero,
// the first 4 and the whole at least 4.0.3. The text is trimmed first.
bool isValidHwRevision(const QString &text);
// A dotted IPv4 address: four decimal numbers 0 to 255, none with a leading
// zero. The text is trimmed first.
bool isValidIpv4(const QString &text);

// Reads one chunk of flashcp's output. Only the first of the erase, write and
// verify lines that occurs in the chunk counts, and of it the last match.
// An erase line sets totalBlocks. The result is the bar's new value (the
// three phases a third each), or -1 when the bar stays as it is.
int flashProgress(const QString &chunk, int &totalBlocks);

} // namespace BootEnvTexts
