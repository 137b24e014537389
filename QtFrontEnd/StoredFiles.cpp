#include "StoredFiles.h"

#include "Cfg_Settings.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "Settings.h"

#include <QFileInfo>

bool StoredFiles::s_everSavedAFile = false;

QString StoredFiles::rootDir()
{
    return QStringLiteral("/home/root/veltrin_data");
}

QString StoredFiles::patientFolderName(const QString &patientDirectory)
{
    if (patientDirectory == QLatin1String(".") || patientDirectory == QLatin1String(".."))
        return QStringLiteral("_");
    QString name = patientDirectory;
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString StoredFiles::patientFolderPath(const QString &base, bool saveFolder)
{
    const QString folder = base.isEmpty() ? rootDir() : base;
    const QString patient = Settings::value(Cfg_Settings::PATIENT_DIRECTORY).toString();
    if (!patient.isEmpty())
        return folder + QStringLiteral("/Patients/") + patientFolderName(patient);
    return saveFolder || s_everSavedAFile ? folder + QStringLiteral("/Unassigned") : folder;
}

QString StoredFiles::patientDir(const QString &base, bool saveFolder)
{
    const QString folder = patientFolderPath(base, saveFolder);
    // A patient's own folder waits for its first file; "/Patients/" is made.
    if (Settings::value(Cfg_Settings::PATIENT_DIRECTORY).toString().isEmpty())
        MakeDir(QDir(folder));
    else
        MakeDir(QDir(QFileInfo(folder).path()));
    return folder;
}

QString StoredFiles::saveDir(const QString &base, bool saveFolder)
{
    QString folder = patientDir(base, saveFolder);
    if (saveFolder || s_everSavedAFile)
        folder += QLatin1Char('/') + Settings::value(Cfg_Settings::SYSTEM_START_TIME).toString() + QLatin1Char('/');
    else
        folder += QLatin1Char('/');
    return folder;
}

void MakeDir(const QDir &dir)
{
    // dir names a device folder; it is made where that folder lies.
    const QString device = QDir::cleanPath(dir.path());
    const QString target = DeviceRoot::path(device);
    if (QDir(target).mkpath(QStringLiteral(".")))
        return;
    if (QDir().mkpath(target))
        return;
    cpf_log("WARNING: Creating %s each dir at a time", qPrintable(device));
    // One level at a time from the device's root, each failure logged and the
    // next level still tried: a level made by someone else meanwhile counts.
    QString level = DeviceRoot::root();
    for (const QString &part : device.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        level += QLatin1Char('/') + part;
        if (!QDir().mkdir(level) && !QDir(level).exists())
            cpf_log("ERROR: Creating %s was NOT successful", qPrintable(DeviceRoot::devicePath(level)));
    }
}
