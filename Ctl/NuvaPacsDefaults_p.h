#pragma once

#include <QString>

// The PACS defaults of the partner (Nuvelk) editions: their units store to
// the partner's PACS service out of the box. The host name is set per build
// (VELTRIN_PARTNER_PACS_HOST, see Ctl/CMakeLists.txt).
#ifndef VELTRIN_PARTNER_PACS_HOST
#define VELTRIN_PARTNER_PACS_HOST "pacs.partner.invalid"
#endif

namespace NuvaPacsDefaults {
inline QString clinicName()
{
    return QStringLiteral("Nuvelk");
}
inline QString host()
{
    return QStringLiteral(VELTRIN_PARTNER_PACS_HOST);
}
inline QString port()
{
    return QStringLiteral("11112");
}
inline QString callingAet()
{
    return QString();
}
inline QString calledAet()
{
    return QStringLiteral("Tarsk");
}
} // namespace NuvaPacsDefaults
