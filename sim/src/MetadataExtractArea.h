#pragma once

#include "ControlArea.h"

#include <QString>

namespace sim {

// The metadata extract: the record a stored file carries, written where the
// front end reads extracts. A file without a record (or no file) gives none
// and a failure.
class MetadataExtractArea : public RoutedArea<MetadataExtractArea>
{
public:
    static std::span<const Route> routes();

private:
    std::optional<Ctl_Msg> extract(const Ctl_Msg &request);
    static Cpf_Status writeMetadataExtract(const QString &devicePath);
};

} // namespace sim
