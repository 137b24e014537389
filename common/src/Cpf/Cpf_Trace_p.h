#pragma once

// Forgets the debug level read from "/etc/debug.level" so that the next trace
// reads the file again. Tests only: on the device the level is read once.
void cpf_traceForgetDebugLevel();
int cpf_traceDebugLevel();
