#include "frame/MountedVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStorageInfo>

namespace {

bool IsInFolder(const QString& strPath, const QString& strFolder) {
    return strPath == strFolder || strPath.startsWith(strFolder + QLatin1Char('/'));
}

// Kernel and memory file systems, and the layers that containers and snaps are built of. FUSE
// mounts that desktops make for themselves (gvfs, the document portal) live under /run and go with
// it; other FUSE mounts (sshfs, ntfs-3g) are places a user made and stay.
bool IsPseudoFileSystem(const QByteArray& type) {
    static const char* const arrTypes[] = {
        "autofs",    "binfmt_misc", "bpf",      "cgroup",  "cgroup2",   "configfs",      "debugfs",
        "devpts",    "devtmpfs",    "efivarfs", "fusectl", "hugetlbfs", "mqueue",        "nsfs",
        "overlay",   "proc",        "pstore",   "ramfs",   "rootfs",    "rpc_pipefs",    "securityfs",
        "selinuxfs", "squashfs",    "sysfs",    "tmpfs",   "tracefs",   "fuse.snapfuse",
    };
    for (const char* pszType : arrTypes) {
        if (type == pszType)
            return true;
    }
    return false;
}

QString ReadFirstLine(const QString& strPath) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine()).trimmed();
}

// Compares mount paths as lists of components, so that "/home/ann" sorts right after "/home" and
// before "/home-old".
QString SortKey(const QString& strMountPath) {
    QString strKey = strMountPath;
    strKey.replace(QLatin1Char('/'), QChar(1));
    return strKey;
}

} // namespace

bool IsUserVolume(const QString& strMountPath, const QByteArray& fileSystemType) {
    if (strMountPath == QLatin1String("/"))
        return true;
    if (IsPseudoFileSystem(fileSystemType))
        return false;
    // udisks mounts removable media under /run/media/<user> on some distributions.
    if (IsInFolder(strMountPath, QStringLiteral("/run/media")))
        return true;
    static const char* const arrSystemFolders[] = {"/proc",    "/sys",      "/dev",  "/run",
                                                   "/var/run", "/var/lock", "/snap", "/var/lib"};
    for (const char* pszFolder : arrSystemFolders) {
        if (IsInFolder(strMountPath, QLatin1String(pszFolder)))
            return false;
    }
    return true;
}

EVolumeKind KindOfDevice(const QString& strDevice, const QByteArray& fileSystemType,
                         const QString& strSysRoot) {
    if (fileSystemType == "iso9660" || fileSystemType == "udf")
        return EVolumeKind::Optical;
    // "/dev/disk/by-uuid/..." and the like are links to the device node.
    QString strNode = QFileInfo(strDevice).canonicalFilePath();
    if (strNode.isEmpty())
        strNode = strDevice;
    if (!strNode.startsWith(QLatin1String("/dev/")))
        return EVolumeKind::Fixed;
    const QString strBlock =
        QFileInfo(strSysRoot + QStringLiteral("/class/block/") + QFileInfo(strNode).fileName())
            .canonicalFilePath();
    if (strBlock.isEmpty())
        return EVolumeKind::Fixed;
    // A partition's entry sits inside its disk's, and only the disk says whether it is removable.
    const QString strDisk = QFileInfo::exists(strBlock + QStringLiteral("/partition"))
                                ? QFileInfo(strBlock).absolutePath()
                                : strBlock;
    if (QFileInfo(strDisk).fileName().startsWith(QLatin1String("sr")))
        return EVolumeKind::Optical;
    // USB hard disks report removable 0, yet a user unplugs them as they do a stick.
    if (ReadFirstLine(strDisk + QStringLiteral("/removable")) == QLatin1String("1") ||
        strDisk.contains(QLatin1String("/usb")))
        return EVolumeKind::Removable;
    return EVolumeKind::Fixed;
}

QList<SVolume> SortVolumes(const QList<SVolume>& volumes) {
    QMap<QString, SVolume> sorted;
    for (const SVolume& volume : volumes)
        sorted.insert(SortKey(volume.strMountPath), volume);
    QList<SVolume> result;
    const auto itRoot = sorted.constFind(SortKey(QStringLiteral("/")));
    if (itRoot != sorted.constEnd())
        result.append(*itRoot);
    for (auto it = sorted.constBegin(); it != sorted.constEnd(); ++it) {
        if (it != itRoot)
            result.append(*it);
    }
    return result;
}

QList<SVolume> ListMountedVolumes() {
    QList<SVolume> volumes;
    bool bRoot = false;
    const QList<QStorageInfo> arrMounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& info : arrMounted) {
        if (!info.isValid())
            continue;
        const QString strRoot = info.rootPath();
        const bool bIsRoot = strRoot == QLatin1String("/");
        if (!bIsRoot && (!info.isReady() || !IsUserVolume(strRoot, info.fileSystemType())))
            continue;
        // Containers bind-mount single files (/etc/hosts); only folders are places.
        if (!QFileInfo(strRoot).isDir())
            continue;
        volumes.append(
            {strRoot, info.name(), KindOfDevice(QFile::decodeName(info.device()), info.fileSystemType())});
        bRoot = bRoot || bIsRoot;
    }
    if (!bRoot)
        volumes.append({QStringLiteral("/"), QStorageInfo::root().name(), EVolumeKind::Fixed});
    return SortVolumes(volumes);
}
