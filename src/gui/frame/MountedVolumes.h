#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The medium a volume is on: it chooses the volume's icon and, for removable and optical media, its
// label in the address bar.
enum class EVolumeKind { Fixed, Removable, Optical };

// One mounted volume as the address bar lists it: the port's counterpart of a drive letter.
struct SVolume {
    QString strMountPath; // "/", "/home", "/media/ann/STICK"
    QString strName;      // the file system's own label; often empty
    EVolumeKind eKind = EVolumeKind::Fixed;
};

// Whether a mount is one a user would see as a place of their own: "/" always; never a pseudo or
// memory file system (proc, sysfs, cgroup, tmpfs, ...), an overlay or a snap's squashfs, nor anything
// mounted in the system's own folders (/proc, /sys, /dev, /run except /run/media, /var/lib, /snap).
bool IsUserVolume(const QString& strMountPath, const QByteArray& fileSystemType);

// The kind of the volume on strDevice ("/dev/sdb1"), told from its file system type and from the
// disk's entry in sysfs under strSysRoot: optical for iso9660 / udf or an "sr" disk, removable for a
// disk that says so or hangs on a USB bus, fixed otherwise (and whenever sysfs cannot tell).
EVolumeKind KindOfDevice(const QString& strDevice, const QByteArray& fileSystemType,
                         const QString& strSysRoot = QStringLiteral("/sys"));

// "/" first, then the others in mount-path order, a folder before the folders beside it that share
// its name as a prefix ("/home", "/home/ann", "/home-old"). A mount path listed twice (a mount stacked
// on another) is kept once, as its last listing, which is the mount that is visible.
QList<SVolume> SortVolumes(const QList<SVolume>& volumes);

// The machine's mounted volumes that IsUserVolume keeps, sorted by SortVolumes; "/" is always there.
QList<SVolume> ListMountedVolumes();
