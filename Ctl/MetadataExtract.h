#pragma once

#include "Cpf_Status.h"

#include <QString>

class Ilc_MetaData;

// The metadata record of a stored file, as the control manager extracts it
// into "/tmp/meta.raw". The request and the reading of the extract are one
// step under one process-wide lock: the review browser and the export (on
// its own thread) use the same file, and neither may read the other's
// record. The old extract is removed before each request, so a failed
// extraction never hands on the record of the file asked about before.
class MetadataExtract
{
public:
    // kind: 'J' for an image, 'M' for a clip. devicePath is sent as the
    // device names it. CPF_OK with record loaded; else the request's status,
    // or the status of reading the extract (record then empty).
    static Cpf_Status extract(const QString &devicePath, char kind, Ilc_MetaData &record);
};
