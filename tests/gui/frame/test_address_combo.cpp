#include "frame/AddressComboBox.h"
#include "frame/MountedVolumes.h"
#include "frame/SelectDriveDlg.h"

#include "../util/ModalCloser.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using EEntryKind = CAddressComboBox::EEntryKind;

std::string Str(const QString& str) {
    return str.toStdString();
}

// Given out of order, to show that the list puts them in order itself.
QList<SVolume> ThreeVolumes() {
    return {
        {QStringLiteral("/media/usb"), QStringLiteral("STICK"), EVolumeKind::Removable},
        {QStringLiteral("/"), QString(), EVolumeKind::Fixed},
        {QStringLiteral("/home"), QString(), EVolumeKind::Fixed},
    };
}

// Each entry as "path|kind|indent", for comparing a whole list at once.
std::vector<std::string> Entries(const CAddressComboBox& combo) {
    std::vector<std::string> arrEntries;
    for (int i = 0; i < combo.count(); ++i) {
        const char* pszKind = "volume";
        if (combo.GetEntryKind(i) == EEntryKind::Folder)
            pszKind = "folder";
        else if (combo.GetEntryKind(i) == EEntryKind::Ftp)
            pszKind = "ftp";
        arrEntries.push_back(Str(combo.GetEntryPath(i)) + "|" + pszKind + "|" +
                             std::to_string(combo.GetEntryIndent(i)));
    }
    return arrEntries;
}

class CAddressComboTest : public ::testing::Test {
protected:
    void SetUp() override { m_combo.FillDrives(ThreeVolumes()); }

    CAddressComboBox m_combo;
};

TEST_F(CAddressComboTest, ListsTheVolumesRootFirstThenByMountPathWithLabelsAndIcons) {
    EXPECT_EQ(Entries(m_combo),
              (std::vector<std::string>{"/|volume|0", "/home|volume|0", "/media/usb|volume|0"}));
    EXPECT_EQ(Str(m_combo.itemText(0)), "系統 (/)");
    EXPECT_EQ(Str(m_combo.itemText(1)), "本機磁碟 (/home)");
    EXPECT_EQ(Str(m_combo.itemText(2)), "可攜式硬碟 (/media/usb)");
    for (int i = 0; i < m_combo.count(); ++i)
        EXPECT_FALSE(m_combo.itemIcon(i).isNull()) << "entry " << i;
    EXPECT_EQ(m_combo.currentIndex(), -1);
    EXPECT_EQ(Str(m_combo.GetSelectedPath()), "");
    EXPECT_TRUE(m_combo.isEditable());
}

TEST(CAddressComboBox, LabelsAVolumeByItsKindOrItsName) {
    struct SCase {
        const char* pszName;
        SVolume volume;
        const char* pszLabel;
    };
    const SCase arrCases[] = {
        {"unnamed root", {QStringLiteral("/"), QString(), EVolumeKind::Fixed}, "系統 (/)"},
        {"named root", {QStringLiteral("/"), QStringLiteral("debian"), EVolumeKind::Fixed}, "debian (/)"},
        {"unnamed fixed", {QStringLiteral("/home"), QString(), EVolumeKind::Fixed}, "本機磁碟 (/home)"},
        {"named fixed",
         {QStringLiteral("/data"), QStringLiteral("Archive"), EVolumeKind::Fixed},
         "Archive (/data)"},
        {"removable",
         {QStringLiteral("/media/ann/STICK"), QStringLiteral("STICK"), EVolumeKind::Removable},
         "可攜式硬碟 (/media/ann/STICK)"},
        {"optical",
         {QStringLiteral("/media/cdrom"), QStringLiteral("DVD"), EVolumeKind::Optical},
         "光碟機 (/media/cdrom)"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Str(CAddressComboBox::VolumeLabel(c.volume)), c.pszLabel);
    }
}

TEST_F(CAddressComboTest, ShowsALocalPathAsAChainOfFoldersUnderItsVolume) {
    m_combo.SetLocation(QStringLiteral("/home/ann/docs"));
    EXPECT_EQ(Entries(m_combo),
              (std::vector<std::string>{"/|volume|0", "/home|volume|0", "/home/ann|folder|1",
                                        "/home/ann/docs|folder|2", "/media/usb|volume|0"}));
    EXPECT_EQ(m_combo.currentIndex(), 3);
    EXPECT_EQ(Str(m_combo.lineEdit()->text()), "/home/ann/docs");
    EXPECT_EQ(Str(m_combo.GetSelectedPath()), "/home/ann/docs");
    EXPECT_FALSE(m_combo.itemIcon(2).isNull());
}

TEST_F(CAddressComboTest, ALaterLocationReplacesTheChain) {
    struct SCase {
        const char* pszName;
        const char* pszLocation;
        std::vector<std::string> arrEntries;
        int nSelected;
    };
    const SCase arrCases[] = {
        {"the root volume", "/", {"/|volume|0", "/home|volume|0", "/media/usb|volume|0"}, 0},
        {"another volume", "/media/usb", {"/|volume|0", "/home|volume|0", "/media/usb|volume|0"}, 2},
        {"a folder on another volume",
         "/media/usb/photos",
         {"/|volume|0", "/home|volume|0", "/media/usb|volume|0", "/media/usb/photos|folder|1"},
         3},
        {"a folder on the root volume",
         "/usr/share",
         {"/|volume|0", "/usr|folder|1", "/usr/share|folder|2", "/home|volume|0", "/media/usb|volume|0"},
         2},
        {"a folder higher up the same chain",
         "/home/ann",
         {"/|volume|0", "/home|volume|0", "/home/ann|folder|1", "/media/usb|volume|0"},
         2},
        {"a folder beside a volume's name",
         "/homer",
         {"/|volume|0", "/homer|folder|1", "/home|volume|0", "/media/usb|volume|0"},
         1},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        m_combo.SetLocation(QStringLiteral("/home/ann/docs"));
        m_combo.SetLocation(QString::fromUtf8(c.pszLocation));
        EXPECT_EQ(Entries(m_combo), c.arrEntries);
        EXPECT_EQ(m_combo.currentIndex(), c.nSelected);
        EXPECT_EQ(Str(m_combo.lineEdit()->text()), c.pszLocation);
        EXPECT_EQ(Str(m_combo.GetSelectedPath()), c.pszLocation);
    }
}

TEST_F(CAddressComboTest, KeepsAFolderPathAsGivenButShowsItWithoutTrailingSlashes) {
    m_combo.SetLocation(QStringLiteral("/home/ann/docs/"));
    EXPECT_EQ(Entries(m_combo),
              (std::vector<std::string>{"/|volume|0", "/home|volume|0", "/home/ann|folder|1",
                                        "/home/ann/docs/|folder|2", "/media/usb|volume|0"}));
    EXPECT_EQ(Str(m_combo.itemText(3)), "/home/ann/docs");
    EXPECT_EQ(Str(m_combo.GetListText(3)), "docs");
    EXPECT_EQ(Str(m_combo.lineEdit()->text()), "/home/ann/docs/");
    EXPECT_EQ(Str(m_combo.GetSelectedPath()), "/home/ann/docs/");
}

TEST_F(CAddressComboTest, AnFtpLocationIsOneEntryAtTheEndUntilTheNextLocalOne) {
    m_combo.SetLocation(QStringLiteral("/home/ann"));
    m_combo.SetLocation(QStringLiteral("FTP://ftp.example.com/pub"));
    EXPECT_EQ(Entries(m_combo),
              (std::vector<std::string>{"/|volume|0", "/home|volume|0", "/home/ann|folder|1",
                                        "/media/usb|volume|0", "FTP://ftp.example.com/pub|ftp|0"}));
    EXPECT_EQ(m_combo.currentIndex(), 4);
    EXPECT_EQ(Str(m_combo.itemText(4)), "FTP://ftp.example.com/pub");
    EXPECT_EQ(Str(m_combo.lineEdit()->text()), "FTP://ftp.example.com/pub");
    EXPECT_EQ(Str(m_combo.GetSelectedPath()), "FTP://ftp.example.com/pub");
    EXPECT_FALSE(m_combo.itemIcon(4).isNull());

    m_combo.SetLocation(QStringLiteral("ftp://ann@other.example.org/incoming/"));
    EXPECT_EQ(Entries(m_combo), (std::vector<std::string>{"/|volume|0", "/home|volume|0",
                                                          "/home/ann|folder|1", "/media/usb|volume|0",
                                                          "ftp://ann@other.example.org/incoming/|ftp|0"}));
    EXPECT_EQ(m_combo.currentIndex(), 4);

    m_combo.SetLocation(QStringLiteral("/home"));
    EXPECT_EQ(Entries(m_combo),
              (std::vector<std::string>{"/|volume|0", "/home|volume|0", "/media/usb|volume|0"}));
    EXPECT_EQ(m_combo.currentIndex(), 1);
    EXPECT_EQ(Str(m_combo.GetSelectedPath()), "/home");
}

TEST_F(CAddressComboTest, AnEmptyLocationChangesNothing) {
    m_combo.SetLocation(QStringLiteral("/home/ann"));
    m_combo.SetLocation(QString());
    EXPECT_EQ(Entries(m_combo), (std::vector<std::string>{"/|volume|0", "/home|volume|0",
                                                          "/home/ann|folder|1", "/media/usb|volume|0"}));
    EXPECT_EQ(m_combo.currentIndex(), 2);
    EXPECT_EQ(Str(m_combo.lineEdit()->text()), "/home/ann");
}

TEST(CAddressComboBox, ALocationOnNoListedVolumeSelectsNothingButSetsTheText) {
    struct SCase {
        const char* pszName;
        QList<SVolume> volumes;
        const char* pszLocation;
    };
    const SCase arrCases[] = {
        {"no root volume listed",
         {{QStringLiteral("/home"), QString(), EVolumeKind::Fixed},
          {QStringLiteral("/media/usb"), QString(), EVolumeKind::Removable}},
         "/srv/data"},
        {"not an absolute path", ThreeVolumes(), "notes/today"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CAddressComboBox combo;
        combo.FillDrives(c.volumes);
        combo.SetLocation(QStringLiteral("/home/ann"));
        combo.SetLocation(QString::fromUtf8(c.pszLocation));
        EXPECT_EQ(combo.count(), c.volumes.size()) << "the previous chain is gone, no new one is made";
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_EQ(Str(combo.GetSelectedPath()), "");
        EXPECT_EQ(Str(combo.lineEdit()->text()), c.pszLocation);
    }
}

TEST_F(CAddressComboTest, FindsTheDeepestVolumeThatHoldsAPath) {
    struct SCase {
        const char* pszPath;
        int nVolume;
    };
    const SCase arrCases[] = {
        {"/", 0},         {"/etc/hosts", 0}, {"/home", 1},      {"/home/", 1},       {"/home/ann/x", 1},
        {"/homer", 0},    {"/media", 0},     {"/media/usb", 2}, {"/media/usb/a", 2}, {"/media/usb2", 0},
        {"relative", -1}, {"", -1},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszPath);
        EXPECT_EQ(m_combo.FindVolume(QString::fromUtf8(c.pszPath)), c.nVolume);
    }
}

TEST_F(CAddressComboTest, AFolderShowsItsLastComponentInTheOpenListAndItsFullPathOtherwise) {
    m_combo.SetLocation(QStringLiteral("/home/ann/docs"));
    m_combo.SetLocation(QStringLiteral("ftp://ftp.example.com/pub"));
    const std::vector<std::string> arrClosed = {
        "系統 (/)",       "本機磁碟 (/home)",        "/home/ann",
        "/home/ann/docs", "可攜式硬碟 (/media/usb)", "ftp://ftp.example.com/pub"};
    const std::vector<std::string> arrInList = {
        "系統 (/)", "本機磁碟 (/home)",        "ann",
        "docs",     "可攜式硬碟 (/media/usb)", "ftp://ftp.example.com/pub"};
    m_combo.resize(320, m_combo.sizeHint().height());
    m_combo.show();
    for (const bool bOpen : {false, true, false}) {
        SCOPED_TRACE(bOpen ? "open" : "closed");
        if (bOpen)
            m_combo.showPopup();
        else
            m_combo.hidePopup();
        EXPECT_EQ(m_combo.view()->isVisible(), bOpen);
        ASSERT_EQ(m_combo.count(), static_cast<int>(arrClosed.size()));
        for (int i = 0; i < m_combo.count(); ++i) {
            EXPECT_EQ(Str(m_combo.itemText(i)), arrClosed[static_cast<std::size_t>(i)]) << "entry " << i;
            EXPECT_EQ(Str(m_combo.GetListText(i)), arrInList[static_cast<std::size_t>(i)]) << "entry " << i;
        }
        EXPECT_EQ(Str(m_combo.currentText()), "ftp://ftp.example.com/pub");
        EXPECT_EQ(Str(m_combo.lineEdit()->text()), "ftp://ftp.example.com/pub");
    }
}

TEST_F(CAddressComboTest, TheListIndentsFoldersByTheirLevel) {
    // The same text at three levels: each level makes the row wider by the same step.
    m_combo.SetLocation(QStringLiteral("/a/a/a"));
    ASSERT_EQ(Entries(m_combo),
              (std::vector<std::string>{"/|volume|0", "/a|folder|1", "/a/a|folder|2", "/a/a/a|folder|3",
                                        "/home|volume|0", "/media/usb|volume|0"}));
    m_combo.resize(320, m_combo.sizeHint().height());
    m_combo.show();
    m_combo.showPopup();
    QAbstractItemView* pView = m_combo.view();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(Str(pView->objectName()), "addressList");
    EXPECT_EQ(pView->iconSize(), m_combo.iconSize());
    std::vector<int> arrWidths;
    for (int nRow = 1; nRow <= 3; ++nRow)
        arrWidths.push_back(pView->sizeHintForIndex(m_combo.model()->index(nRow, 0)).width());
    EXPECT_GT(arrWidths[1], arrWidths[0]);
    EXPECT_EQ(arrWidths[2] - arrWidths[1], arrWidths[1] - arrWidths[0]);
    m_combo.hidePopup();
}

TEST_F(CAddressComboTest, PickingAnEntryFromTheListReportsItsPath) {
    m_combo.SetLocation(QStringLiteral("/home/ann/docs"));
    m_combo.resize(320, m_combo.sizeHint().height());
    m_combo.show();
    QSignalSpy chosen(&m_combo, &CAddressComboBox::PathChosen);
    QSignalSpy entered(&m_combo, &CAddressComboBox::AddressEntered);
    struct SCase {
        const char* pszName;
        int nRow;
        const char* pszPath;
    };
    const SCase arrCases[] = {
        {"a folder", 2, "/home/ann"},
        {"a volume", 1, "/home"},
        {"the root", 0, "/"},
        {"the entry already selected", 0, "/"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        chosen.clear();
        m_combo.showPopup();
        QAbstractItemView* pView = m_combo.view();
        pView->setCurrentIndex(m_combo.model()->index(c.nRow, 0));
        QTest::keyClick(pView, Qt::Key_Return);
        EXPECT_FALSE(pView->isVisible());
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(Str(chosen.at(0).at(0).toString()), c.pszPath);
        EXPECT_EQ(Str(m_combo.lineEdit()->text()), c.pszPath)
            << "the edit field shows the path, not the label";
        EXPECT_EQ(Str(m_combo.GetSelectedPath()), c.pszPath);
    }
    EXPECT_EQ(entered.count(), 0);
}

TEST_F(CAddressComboTest, EnterReportsTheTypedTextAndAddsNoEntry) {
    m_combo.SetLocation(QStringLiteral("/home/ann/docs"));
    m_combo.show();
    QSignalSpy chosen(&m_combo, &CAddressComboBox::PathChosen);
    QSignalSpy entered(&m_combo, &CAddressComboBox::AddressEntered);
    // "/home/ann" is also an entry's text: QComboBox would select it and report it as a pick.
    for (const char* pszTyped : {"/tmp/somewhere else", "/home/ann", "ftp://ftp.example.com/"}) {
        SCOPED_TRACE(pszTyped);
        entered.clear();
        QLineEdit* pEdit = m_combo.lineEdit();
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(Str(pEdit->objectName()), "addressEdit");
        pEdit->selectAll();
        // Keys go to the combo, which has the focus for its edit field and hands them on.
        QTest::keyClicks(&m_combo, QString::fromUtf8(pszTyped));
        QTest::keyClick(&m_combo, Qt::Key_Return);
        ASSERT_EQ(entered.count(), 1);
        EXPECT_EQ(Str(entered.at(0).at(0).toString()), pszTyped);
        EXPECT_EQ(m_combo.count(), 5);
        EXPECT_EQ(Str(pEdit->text()), pszTyped);
    }
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(CAddressComboTest, TheWheelOverTheClosedAddressBarOpensNothing) {
    m_combo.SetLocation(QStringLiteral("/home"));
    m_combo.show();
    QSignalSpy chosen(&m_combo, &CAddressComboBox::PathChosen);
    const QPointF ptAt(10, 5);
    QWheelEvent wheel(ptAt, m_combo.mapToGlobal(ptAt), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&m_combo, &wheel);
    EXPECT_EQ(m_combo.currentIndex(), 1);
    EXPECT_EQ(chosen.count(), 0);
}

TEST(CAddressComboBox, TheMachinesVolumesBeginWithTheRoot) {
    CAddressComboBox combo;
    combo.FillDrives();
    ASSERT_GT(combo.count(), 0);
    EXPECT_EQ(Str(combo.GetEntryPath(0)), "/");
    EXPECT_EQ(combo.GetEntryKind(0), EEntryKind::Volume);
    combo.SetLocation(QDir::homePath());
    EXPECT_EQ(Str(combo.GetSelectedPath()), Str(QDir::homePath()));
}

TEST(MountedVolumes, KeepsOnlyTheMountsAUserSeesAsPlaces) {
    struct SCase {
        const char* pszMountPath;
        const char* pszType;
        bool bKept;
    };
    const SCase arrCases[] = {
        {"/", "ext4", true},
        {"/", "overlay", true},
        {"/home", "ext4", true},
        {"/boot/efi", "vfat", true},
        {"/media/ann/STICK", "vfat", true},
        {"/run/media/ann/STICK", "exfat", true},
        {"/mnt/windows", "fuseblk", true},
        {"/home/ann/server", "fuse.sshfs", true},
        {"/srv/share", "nfs4", true},
        {"/proc", "proc", false},
        {"/proc/sys/fs/binfmt_misc", "binfmt_misc", false},
        {"/sys", "sysfs", false},
        {"/sys/fs/cgroup", "cgroup2", false},
        {"/sys/kernel/security", "securityfs", false},
        {"/dev", "devtmpfs", false},
        {"/dev/pts", "devpts", false},
        {"/dev/shm", "tmpfs", false},
        {"/run", "tmpfs", false},
        {"/run/user/1000", "tmpfs", false},
        {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", false},
        {"/run/user/1000/doc", "fuse.portal", false},
        {"/tmp", "tmpfs", false},
        {"/snap/core22/1122", "squashfs", false},
        {"/var/lib/docker/overlay2/abc/merged", "overlay", false},
        {"/var/lib/snapd/hostfs", "ext4", false},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(std::string(c.pszMountPath) + " " + c.pszType);
        EXPECT_EQ(IsUserVolume(QString::fromUtf8(c.pszMountPath), QByteArray(c.pszType)), c.bKept);
    }
}

TEST(MountedVolumes, SortsRootFirstThenTheFoldersInTreeOrderKeepingTheLastOfAStack) {
    const QList<SVolume> volumes = {
        {QStringLiteral("/home-old"), QString(), EVolumeKind::Fixed},
        {QStringLiteral("/media/usb"), QStringLiteral("first"), EVolumeKind::Removable},
        {QStringLiteral("/home/ann"), QString(), EVolumeKind::Fixed},
        {QStringLiteral("/"), QString(), EVolumeKind::Fixed},
        {QStringLiteral("/home"), QString(), EVolumeKind::Fixed},
        {QStringLiteral("/media/usb"), QStringLiteral("second"), EVolumeKind::Removable},
    };
    std::vector<std::string> arrSorted;
    for (const SVolume& volume : SortVolumes(volumes))
        arrSorted.push_back(Str(volume.strMountPath + QLatin1Char(' ') + volume.strName));
    EXPECT_EQ(arrSorted,
              (std::vector<std::string>{"/ ", "/home ", "/home/ann ", "/home-old ", "/media/usb second"}));
}

TEST(MountedVolumes, TellsRemovableAndOpticalMediaFromSysfs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString strSys = dir.path() + QStringLiteral("/sys");
    // Lays out a disk (and a partition "<disk>1") under devices/, linked from class/block as the
    // kernel does.
    auto AddDisk = [&](const QString& strBus, const QString& strDisk, const char* pszRemovable) {
        const QString strDiskDir =
            strSys + QStringLiteral("/devices/") + strBus + QStringLiteral("/block/") + strDisk;
        const QString strPartition = strDiskDir + QLatin1Char('/') + strDisk + QLatin1Char('1');
        ASSERT_TRUE(QDir().mkpath(strPartition));
        QFile removable(strDiskDir + QStringLiteral("/removable"));
        ASSERT_TRUE(removable.open(QIODevice::WriteOnly));
        removable.write(pszRemovable);
        removable.close();
        QFile partition(strPartition + QStringLiteral("/partition"));
        ASSERT_TRUE(partition.open(QIODevice::WriteOnly));
        partition.write("1\n");
        partition.close();
        ASSERT_TRUE(QDir().mkpath(strSys + QStringLiteral("/class/block")));
        ASSERT_TRUE(QFile::link(strDiskDir, strSys + QStringLiteral("/class/block/") + strDisk));
        ASSERT_TRUE(
            QFile::link(strPartition, strSys + QStringLiteral("/class/block/") + strDisk + QLatin1Char('1')));
    };
    AddDisk(QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0"), QStringLiteral("sda"), "0\n");
    AddDisk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6"), QStringLiteral("sdb"), "1\n");
    AddDisk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7"), QStringLiteral("sdc"), "0\n");
    AddDisk(QStringLiteral("pci0000:00/0000:00:17.0/ata2/host1"), QStringLiteral("sr0"), "1\n");

    struct SCase {
        const char* pszDevice;
        const char* pszType;
        EVolumeKind eKind;
    };
    const SCase arrCases[] = {
        {"/dev/sda1", "ext4", EVolumeKind::Fixed},       {"/dev/sda", "ext4", EVolumeKind::Fixed},
        {"/dev/sdb1", "vfat", EVolumeKind::Removable},   {"/dev/sdc1", "ntfs3", EVolumeKind::Removable},
        {"/dev/sr0", "udf", EVolumeKind::Optical},       {"/dev/sr0", "", EVolumeKind::Optical},
        {"/dev/loop3", "iso9660", EVolumeKind::Optical}, {"/dev/mapper/vg-home", "ext4", EVolumeKind::Fixed},
        {"server:/export", "nfs4", EVolumeKind::Fixed},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszDevice);
        EXPECT_EQ(KindOfDevice(QString::fromUtf8(c.pszDevice), QByteArray(c.pszType), strSys), c.eKind);
    }
}

TEST(CSelectDriveDlg, OpensOnTheVolumeHoldingTheDriveAndGivesTheChosenOneOnOk) {
    struct SCase {
        const char* pszName;
        QString strTitle;
        QString strDrive;
        int nChoose; // -1: keep what it opened with
        bool bOk;
        const char* pszTitleShown;
        int nOpenedOn;
        const char* pszDriveAfter;
    };
    const SCase arrCases[] = {
        {"left side, another volume", QStringLiteral("選取左側視窗磁碟機位置"),
         QStringLiteral("/home/ann/docs"), 2, true, "選取左側視窗磁碟機位置", 1, "/media/usb"},
        {"right side, kept as opened", QStringLiteral("選取右側視窗磁碟機位置"),
         QStringLiteral("/media/usb/photos"), -1, true, "選取右側視窗磁碟機位置", 2, "/media/usb"},
        {"no title, a path on the root", QString(), QStringLiteral("/etc"), -1, true, "選擇磁碟機", 0, "/"},
        {"cancelled", QString(), QStringLiteral("/home/ann"), 0, false, "選擇磁碟機", 1, "/home/ann"},
        {"no volume holds it, nothing chosen", QString(), QStringLiteral("relative"), -1, true, "選擇磁碟機",
         -1, "relative"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CSelectDriveDlg dlg(ThreeVolumes());
        dlg.m_strTitle = c.strTitle;
        dlg.m_strDrive = c.strDrive;
        std::string strTitle;
        int nOpenedOn = -2;
        int nCount = 0;
        bool bEditable = true;
        std::string strLabel;
        bool bLabelLeadsToList = false;
        CModalCloser closer([&](QWidget* pModal) {
            ASSERT_EQ(pModal, &dlg);
            strTitle = Str(dlg.windowTitle());
            auto* pDrives = dlg.findChild<CAddressComboBox*>(QStringLiteral("drive"));
            ASSERT_NE(pDrives, nullptr);
            nOpenedOn = pDrives->currentIndex();
            nCount = pDrives->count();
            bEditable = pDrives->isEditable();
            auto* pLabel = dlg.findChild<QLabel*>(QStringLiteral("driveLabel"));
            ASSERT_NE(pLabel, nullptr);
            strLabel = Str(pLabel->text());
            bLabelLeadsToList = pLabel->buddy() == pDrives;
            if (c.nChoose >= 0)
                pDrives->setCurrentIndex(c.nChoose);
            auto* pButtons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
            ASSERT_NE(pButtons, nullptr);
            pButtons->button(c.bOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        const int nResult = dlg.exec();
        ASSERT_TRUE(closer.WasShown());
        EXPECT_EQ(nResult, c.bOk ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(strTitle, c.pszTitleShown);
        EXPECT_EQ(nOpenedOn, c.nOpenedOn);
        EXPECT_EQ(nCount, 3) << "volumes only, no folder chain";
        EXPECT_FALSE(bEditable);
        EXPECT_EQ(strLabel, "選擇磁碟機(&C)：");
        EXPECT_TRUE(bLabelLeadsToList);
        EXPECT_EQ(Str(dlg.m_strDrive), c.pszDriveAfter);
    }
}

// The dialog is wide enough for its whole title beside the window manager's icon and buttons, in
// both languages: the title bar shows it in a bold face, and openbox's default theme takes some 90
// pixels of the bar for the icon, the three buttons and their gaps.
TEST(CSelectDriveDlg, IsWideEnoughForItsTitle) {
    for (const bool bEnglish : {false, true}) {
        SCOPED_TRACE(bEnglish ? "English" : "Chinese");
        QTranslator translator;
        if (bEnglish) {
            ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/volmar-bivane_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        for (const char* pszTitle : {"選取左側視窗磁碟機位置", "選取右側視窗磁碟機位置", ""}) {
            CSelectDriveDlg dlg(ThreeVolumes());
            dlg.m_strTitle = QCoreApplication::translate("CMainFrame", pszTitle);
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            SCOPED_TRACE(Str(dlg.windowTitle()));
            QFont bold = dlg.font();
            bold.setBold(true);
            EXPECT_GE(dlg.width(), QFontMetrics(bold).horizontalAdvance(dlg.windowTitle()) + 90);
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST(CSelectDriveDlg, StartsOnTheRootWithItsOwnCaption) {
    CSelectDriveDlg dlg;
    EXPECT_EQ(Str(dlg.m_strDrive), "/");
    EXPECT_TRUE(dlg.m_strTitle.isEmpty());
    EXPECT_EQ(Str(dlg.windowTitle()), "選擇磁碟機");
    dlg.show();
    auto* pDrives = dlg.findChild<CAddressComboBox*>(QStringLiteral("drive"));
    ASSERT_NE(pDrives, nullptr);
    EXPECT_EQ(pDrives->currentIndex(), 0);
    EXPECT_EQ(Str(pDrives->GetSelectedPath()), "/");
}

} // namespace
