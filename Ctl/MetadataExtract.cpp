/*
 * Runs removal, request and loading in that order and stops at the first failure, with the
 * caller's record emptied.
 */
#include "MetadataExtract.h"

#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "Ilc_MetaData.h"

#include <QFile>

#include <mutex>

namespace {
std::mutex s_extractLock;
} // namespace

Cpf_Status MetadataExtract::extract(const QString &devicePath, char kind, Ilc_MetaData &record)
{
    // Held until return, so no other call here can replace the extract between the request and
    // loadExtract.
    const std::lock_guard lock(s_extractLock);
    const QString extract = Ilc_MetaData::extractPath();
    if (QFile::exists(extract) && !QFile::remove(extract)) {
        CPF_LOG(ERROR, "MetadataExtract") << "cannot remove the old extract " << extract;
        record.clear();
        return CPF_FILE_ERROR;
    }
    const int status = Ctl_MgrIf::Instance()->extractMetadata(devicePath.toUtf8().constData(), kind);
    if (status != CPF_OK) {
        record.clear();
        return Cpf_Status(status);
    }
    return record.loadExtract(extract);
}
