/*
 * Holds the text that describes one stored file and turns a single name list into matching storage
 * and read access. Each entry of the list becomes a protected QString and a public const getter,
 * and the same list drives the clearing and the compile-time count, so these cannot drift apart. A
 * subclass writes the fields directly; the DICOM builder reads them through the getters, many of
 * them by way of member pointers in its element table. Values from one file stay until they are
 * overwritten or cleared, so clearing has to come before the next file is filled in.
 */
#pragma once

#include <QString>

// The 52 attribute values, all text, from which one stored image or clip is
// described to the DICOM builder. The list keeps the attributes' order; each
// has a const getter of the same name (getStudyUID(), ...).
#define VELTRIN_DICOM_METADATA_FIELDS(X)                                                                               \
    X(StudyUID)                                                                                                        \
    X(SeriesUID)                                                                                                       \
    X(SOPClassUID)                                                                                                     \
    X(SOPInstanceUID)                                                                                                  \
    X(TransferSyntax)                                                                                                  \
    X(PhotoInterp)                                                                                                     \
    X(SpecificCharacterSet)                                                                                            \
    X(ImageType)                                                                                                       \
    X(AccessionNumber)                                                                                                 \
    X(ReferringPhysicianName)                                                                                          \
    X(Modality)                                                                                                        \
    X(ConversionType)                                                                                                  \
    X(Manufacturer)                                                                                                    \
    X(CineRateValue)                                                                                                   \
    X(FrameTimeValue)                                                                                                  \
    X(DeviceUID)                                                                                                       \
    X(StudyUidBuffer)                                                                                                  \
    X(SeriesUidBuffer)                                                                                                 \
    X(SeriesNumberValue)                                                                                               \
    X(PatientOrientation)                                                                                              \
    X(Laterality)                                                                                                      \
    X(SamplesPerPixel)                                                                                                 \
    X(PlanarConfiguration)                                                                                             \
    X(PixelSpacingValue)                                                                                               \
    X(NumberOfFrames)                                                                                                  \
    X(FrameIncrementPointer)                                                                                           \
    X(RowsValue)                                                                                                       \
    X(ColumnsValue)                                                                                                    \
    X(BitsAllocated)                                                                                                   \
    X(BitsStored)                                                                                                      \
    X(HighBit)                                                                                                         \
    X(PixelRepresentation)                                                                                             \
    X(LossyImageCompression)                                                                                           \
    X(LossyImageCompressionMethod)                                                                                     \
    X(AcquisitionDateTimeValue)                                                                                        \
    X(PatientName)                                                                                                     \
    X(PatientId)                                                                                                       \
    X(PatientBirthDate)                                                                                                \
    X(PatientSex)                                                                                                      \
    X(FirmwareVersion)                                                                                                 \
    X(ClinicName)                                                                                                      \
    X(ModelId)                                                                                                         \
    X(SerialNumber)                                                                                                    \
    X(ProbeType)                                                                                                       \
    X(UltrasoundWidth)                                                                                                 \
    X(UltrasoundHeight)                                                                                                \
    X(CurrentTime)                                                                                                     \
    X(FrameNumber)                                                                                                     \
    X(UltrasoundScale)                                                                                                 \
    X(StudyDate)                                                                                                       \
    X(StudyTime)                                                                                                       \
    X(DatasetXferName)

// The attribute set of one stored file. Empty when made; the extractor
// (a subclass) fills it file by file.
class DicomMetadata
{
public:
    // Every QString starts null, for which isEmpty() is true. The builder then leaves out elements
    // it writes only when filled, such as PixelSpacing, but still writes the unconditional ones:
    // an empty PatientName becomes an element with vm="0" and len="0".
    DicomMetadata() = default;
    // Virtual so that deleting a subclass object through a DicomMetadata pointer also runs the
    // subclass's destructor. Declaring it suppresses the implicit move operations, so std::move on
    // an object copies the strings, which is cheap because QString shares its data.
    virtual ~DicomMetadata();

// X(StudyDate) yields getStudyDate(), which returns m_StudyDate by reference, so a caller that
// must keep the text past the next clear or refill has to copy it. The builder's table stores
// these getters as pointers of one type: the return type and the const must stay the same for all.
// They must also stay non-virtual, because the builder compares one with
// &DicomMetadata::getPatientBirthDate, and comparing pointers to virtual members has no specified
// result.
#define VELTRIN_DICOM_GETTER(name)                                                                                     \
    const QString &get##name() const                                                                                   \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }
    // The order here does not set the order of the written elements, which follows the builder's
    // own table. One getter may also serve several elements: getStudyDate() supplies
    // InstanceCreationDate, StudyDate and ContentDate.
    VELTRIN_DICOM_METADATA_FIELDS(VELTRIN_DICOM_GETTER)
#undef VELTRIN_DICOM_GETTER

    const DicomMetadata &getMetadata() const
    {
        // A live view of this object, not a snapshot: later changes by the subclass show through
        // it. Copying the result into a DicomMetadata keeps the 52 values but drops whatever the
        // subclass adds.
        return *this;
    }
    // Empties every value.
    void clearMetadata();

    // Kept by hand and checked by a static_assert that turns each list entry into +1, so 0 +1 +1
    // ... must come to 52. A 53rd entry stops the build until this number is raised too. The check
    // sees only the count, not a renamed or reordered entry.
    static constexpr int FieldCount = 52;

protected:
// Protected, so a subclass can assign the values while other code only reads them. The m_ prefix
// is shared with the getter and the clearing macro, and all three must change together.
#define VELTRIN_DICOM_FIELD(name) QString m_##name;
    // Nothing here checks or reformats a value; the builder does that as it writes. A
    // PatientBirthDate kept as "03/07/1985" is written as "19850307", and one that is no valid
    // date is written empty.
    VELTRIN_DICOM_METADATA_FIELDS(VELTRIN_DICOM_FIELD)
#undef VELTRIN_DICOM_FIELD
};
