#include "MetadataExtractArea.h"

#include "CpfLog.h"
#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "Ilc_MetaData.h"
#include "SavedMedia.h"

#include <QDir>
#include <QFileInfo>

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

std::span<const MetadataExtractArea::Route> MetadataExtractArea::routes()
{
    static constexpr Route table[] = {{T::CTL_MSG_EXTRACT_METADATA, &MetadataExtractArea::extract}};
    return table;
}

std::optional<Ctl_Msg> MetadataExtractArea::extract(const Ctl_Msg &request)
{
    Ctl_Msg reply = request;
    reply.status = writeMetadataExtract(QString::fromUtf8(A::decode<A::Path>(request).path));
    return reply;
}

Cpf_Status MetadataExtractArea::writeMetadataExtract(const QString &devicePath)
{
    // The record the stored file carries, not what is on screen: a file
    // without one (or no file) gives no extract.
    const QByteArray block = SavedMedia::readMetadataBlock(DeviceRoot::path(devicePath));
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    if (block.isEmpty()
        || record.loadBlock(reinterpret_cast<const unsigned char *>(block.constData()), size_t(block.size()))
            != CPF_OK) {
        CPF_LOG(ERROR, "ControlManagerSim") << "no metadata record in " << devicePath;
        return CPF_FILE_ERROR;
    }
    // A fresh device root may have no /tmp yet; the device always has one.
    QDir().mkpath(QFileInfo(Ilc_MetaData::extractPath()).absolutePath());
    return record.saveExtract();
}

} // namespace sim
