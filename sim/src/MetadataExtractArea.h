#pragma once

#include "ControlArea.h"

#include <QString>

namespace sim {

// The metadata extract: the record a stored file carries, written where the
// front end reads extracts. A file without a record (or no file) gives none
// and a failure.
class MetadataExtractArea : public ControlArea
{
public:
    QList<int> kinds() const override;
    std::optional<Ctl_Msg> answer(const Ctl_Msg &request) override;

private:
    static Cpf_Status writeMetadataExtract(const QString &devicePath);
};

} // namespace sim
