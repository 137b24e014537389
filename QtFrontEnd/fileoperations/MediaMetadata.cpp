#include "MediaMetadata.h"

#include "Ilc_MetaData.h"

// The rewrites come with the patient-data work; until then every handled
// file fails, so no move reports a rewrite it did not make.

MediaMetadata::MediaMetadata(const QStringList &paths) : m_paths(paths)
{
}

MediaMetadata::~MediaMetadata() = default;

bool MediaMetadata::updateMetadata(const PatientQuery::Result &patient)
{
    bool ok = true;
    for (const QString &path : std::as_const(m_paths)) {
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
            ok = updateImageMetadata(path, patient) && ok;
        else if (lower.endsWith(QLatin1String(".avi")))
            ok = updateAviMetadata(path, patient) && ok;
        else if (lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".mpg"))
            || lower.endsWith(QLatin1String(".mpeg")))
            ok = updateMp4Metadata(path, patient) && ok;
    }
    return ok;
}

bool MediaMetadata::updateImageMetadata(const QString &, const PatientQuery::Result &)
{
    return false;
}

bool MediaMetadata::updateAviMetadata(const QString &, const PatientQuery::Result &)
{
    return false;
}

bool MediaMetadata::updateMp4Metadata(const QString &, const PatientQuery::Result &)
{
    return false;
}

void MediaMetadata::applyPatientAttributes(Ilc_MetaData &, const PatientQuery::Result &)
{
}

bool MediaMetadata::loadAviMetadata(const QString &, Ilc_MetaData &)
{
    return false;
}

bool MediaMetadata::appendAviMetadata(const QString &, Ilc_MetaData &)
{
    return false;
}

void MediaMetadata::handleJpegErrorExit(jpeg_common_struct *)
{
}
