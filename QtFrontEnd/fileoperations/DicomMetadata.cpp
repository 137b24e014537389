/*
 * Expands the attribute list twice: once to check its length at compile time, once to empty each
 * field in place.
 */
#include "DicomMetadata.h"

namespace {
#define VELTRIN_DICOM_COUNT(name) +1
static_assert(0 VELTRIN_DICOM_METADATA_FIELDS(VELTRIN_DICOM_COUNT) == DicomMetadata::FieldCount);
#undef VELTRIN_DICOM_COUNT
} // namespace

DicomMetadata::~DicomMetadata() = default;

void DicomMetadata::clearMetadata()
{
#define VELTRIN_DICOM_CLEAR(name) m_##name.clear();
    VELTRIN_DICOM_METADATA_FIELDS(VELTRIN_DICOM_CLEAR)
#undef VELTRIN_DICOM_CLEAR
}
