#include "dialogs/PropertiesDlg.h"

#include "dialogs/PropertiesForm.h"
#include "model/FolderReader.h"
#include "util/FileItemTexts.h"
#include "util/Format.h"
#include "util/ShellHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QVBoxLayout>

#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SFolderCount = CPropertiesDlg::SFolderCount;

QString FromStd(const std::string& str) {
    return QString::fromStdString(str);
}

QString SizeText(std::uint64_t nBytes) {
    // The list shows an empty file as "1 KB" so that no row looks empty; here the exact count stands
    // beside it, and "1 KB (0 bytes)" would contradict itself.
    const QString strKB = nBytes == 0 ? QStringLiteral("0 KB") : FromStd(FormatSizeKB(nBytes));
    return QCoreApplication::translate("CPropertiesDlg", "%1 (%2 位元組)")
        .arg(strKB, FromStd(FormatNumber(nBytes)));
}

QString ContentsText(const SFolderCount& count) {
    return QCoreApplication::translate("CPropertiesDlg", "%1 個檔案、 %2 個資料夾")
        .arg(FromStd(FormatNumber(count.m_nFiles)), FromStd(FormatNumber(count.m_nFolders)));
}

// As ls -l writes them, set-id and sticky bits included, so that the text matches what the user
// sees in a terminal.
QString ModeText(mode_t nMode) {
    const auto Triple = [nMode](mode_t nRead, mode_t nWrite, mode_t nExec, mode_t nSpecial, char chSet,
                                char chSetNoExec) {
        QString str;
        str += (nMode & nRead) ? QLatin1Char('r') : QLatin1Char('-');
        str += (nMode & nWrite) ? QLatin1Char('w') : QLatin1Char('-');
        if (nMode & nSpecial)
            str += QLatin1Char((nMode & nExec) ? chSet : chSetNoExec);
        else
            str += (nMode & nExec) ? QLatin1Char('x') : QLatin1Char('-');
        return str;
    };
    return Triple(S_IRUSR, S_IWUSR, S_IXUSR, S_ISUID, 's', 'S') +
           Triple(S_IRGRP, S_IWGRP, S_IXGRP, S_ISGID, 's', 'S') +
           Triple(S_IROTH, S_IWOTH, S_IXOTH, S_ISVTX, 't', 'T');
}

// The buffer size the *_r look-ups want; sysconf may answer -1 (no limit known).
std::vector<char> LookupBuffer() {
    const long nSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(nSize > 0 ? static_cast<std::size_t>(nSize) : 16384);
}

// The id itself when the account database does not know it (a file from another machine).
QString UserName(uid_t nUid) {
    std::vector<char> arrBuffer = LookupBuffer();
    passwd pw{};
    passwd* pResult = nullptr;
    if (getpwuid_r(nUid, &pw, arrBuffer.data(), arrBuffer.size(), &pResult) == 0 && pResult != nullptr)
        return QString::fromLocal8Bit(pResult->pw_name);
    return QString::number(nUid);
}

QString GroupName(gid_t nGid) {
    std::vector<char> arrBuffer = LookupBuffer();
    group gr{};
    group* pResult = nullptr;
    if (getgrgid_r(nGid, &gr, arrBuffer.data(), arrBuffer.size(), &pResult) == 0 && pResult != nullptr)
        return QString::fromLocal8Bit(pResult->gr_name);
    return QString::number(nGid);
}

QString AccessText(const QByteArray& path) {
    const bool bRead = access(path.constData(), R_OK) == 0;
    const bool bWrite = access(path.constData(), W_OK) == 0;
    if (bRead && bWrite)
        return QCoreApplication::translate("CPropertiesDlg", "你可以讀取和寫入");
    if (bRead)
        return QCoreApplication::translate("CPropertiesDlg", "你只能讀取");
    if (bWrite)
        return QCoreApplication::translate("CPropertiesDlg", "你只能寫入");
    return QCoreApplication::translate("CPropertiesDlg", "你不能讀取也不能寫入");
}

QString LinkTarget(const QByteArray& path) {
    std::vector<char> arrBuffer(PATH_MAX + 1);
    const ssize_t nLength = readlink(path.constData(), arrBuffer.data(), PATH_MAX);
    if (nLength < 0)
        return QString();
    return QFile::decodeName(QByteArray(arrBuffer.data(), static_cast<qsizetype>(nLength)));
}

// Sums the files below strRoot. Folders are opened with O_NOFOLLOW and entries looked at with
// AT_SYMLINK_NOFOLLOW, so a link is never walked into, not even one swapped in for a folder during
// the walk; the set of folders seen ends the walk of a tree that contains itself through a bind
// mount. Pending folders are a list of paths rather than open descriptors, so a deep tree cannot run
// the process out of descriptors.
void CountTree(const std::string& strRoot, const std::stop_token& token,
               const std::function<void(const SFolderCount&, bool bDone)>& fnReport) {
    using Clock = std::chrono::steady_clock;
    // Often enough that the numbers are seen to grow, seldom enough not to flood the window thread.
    constexpr auto kReportEvery = std::chrono::milliseconds(200);
    SFolderCount count;
    std::vector<std::string> arrPending{strRoot};
    std::set<std::pair<dev_t, ino_t>> setSeen;
    auto tNextReport = Clock::now() + kReportEvery;
    while (!arrPending.empty() && !token.stop_requested()) {
        const std::string strFolder = std::move(arrPending.back());
        arrPending.pop_back();
        CFolderReader folder = CFolderReader::Open(strFolder, false);
        if (!folder.IsOpen()) {
            count.m_bUnreadable = true;
            continue;
        }
        struct stat stFolder {};
        if (fstat(folder.Fd(), &stFolder) != 0 || !setSeen.emplace(stFolder.st_dev, stFolder.st_ino).second)
            continue;
        const std::string strPrefix = strFolder.ends_with('/') ? strFolder : strFolder + '/';
        while (!token.stop_requested()) {
            const char* pszName = folder.Next();
            if (pszName == nullptr) {
                if (folder.Error() != 0)
                    count.m_bUnreadable = true;
                break;
            }
            struct stat st {};
            // An entry deleted since it was listed is simply no longer there to count.
            if (!folder.Status(st, false) || S_ISLNK(st.st_mode))
                continue;
            if (S_ISDIR(st.st_mode)) {
                ++count.m_nFolders;
                arrPending.push_back(strPrefix + pszName);
            } else {
                ++count.m_nFiles;
                count.m_nBytes += static_cast<std::uint64_t>(st.st_size);
            }
            if (Clock::now() >= tNextReport) {
                fnReport(count, false);
                tNextReport = Clock::now() + kReportEvery;
            }
        }
    }
    if (!token.stop_requested())
        fnReport(count, true);
}

} // namespace

CPropertiesDlg::CPropertiesDlg(const QString& strPath, QWidget* pParent) : QDialog(pParent) {
    const QString strFull = QDir::cleanPath(QDir::current().absoluteFilePath(strPath));
    const QByteArray path = QFile::encodeName(strFull);
    struct stat stLink {};
    if (lstat(path.constData(), &stLink) != 0) {
        m_nError = errno;
        return;
    }
    const bool bLink = S_ISLNK(stLink.st_mode);
    struct stat st = stLink;
    const bool bTargetExists = !bLink || stat(path.constData(), &st) == 0;
    if (!bTargetExists)
        st = stLink;
    const bool bFolder = S_ISDIR(st.st_mode);

    const QFileInfo info(strFull);
    const bool bRoot = strFull == QLatin1String("/");
    const QString strName = bRoot ? strFull : info.fileName();
    setWindowTitle(CPropertiesForm::Title(strName));

    auto* pForm = new CPropertiesForm(this);
    const QFileIconProvider provider;
    pForm->SetHeader(provider.icon(info), strName);
    const QString strType = bLink ? tr("符號連結") : bFolder ? tr("資料夾") : GetFileTypeName(strFull);
    pForm->AddRow(tr("類型："), "type", strType);
    pForm->AddRow(tr("位置："), "location", bRoot ? QString() : info.absolutePath());
    if (bLink) {
        const QString strTarget = LinkTarget(path);
        pForm->AddRow(tr("目標："), "target", bTargetExists ? strTarget : tr("%1（不存在）").arg(strTarget));
    }
    if (bFolder && !bLink) {
        m_pSize = pForm->AddRow(tr("大小："), "size", tr("計算中…"));
        m_pContents = pForm->AddRow(tr("包含："), "contents", tr("計算中…"));
    } else if (bTargetExists && !bFolder) {
        m_pSize = pForm->AddRow(tr("大小："), "size", SizeText(static_cast<std::uint64_t>(st.st_size)));
    }
    pForm->AddSeparator();
    pForm->AddRow(
        tr("修改日期："), "modified",
        CFileItemTexts::DateTimeText(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec))));
    pForm->AddSeparator();
    pForm->AddRow(
        tr("權限："), "permissions",
        tr("%1，擁有者 %2，群組 %3").arg(ModeText(st.st_mode), UserName(st.st_uid), GroupName(st.st_gid)));
    pForm->AddRow(tr("存取："), "access", AccessText(path));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pForm);
    pLayout->addWidget(CPropertiesForm::MakeButtons(this));

    if (bFolder && !bLink)
        StartCount(strFull);
}

// m_thread, the last member, is stopped and joined first; a total it posted meanwhile dies with the
// object's posted events.
CPropertiesDlg::~CPropertiesDlg() = default;

void CPropertiesDlg::StartCount(const QString& strFolder) {
    m_bCounting = true;
    const QByteArray path = QFile::encodeName(strFolder);
    m_thread = std::jthread([this, strRoot = path.toStdString()](std::stop_token token) {
        CountTree(strRoot, token, [this, &token](const SFolderCount& count, bool bDone) {
            if (token.stop_requested())
                return;
            QMetaObject::invokeMethod(
                this, [this, count, bDone] { OnCountProgress(count, bDone); }, Qt::QueuedConnection);
        });
    });
}

void CPropertiesDlg::OnCountProgress(const SFolderCount& count, bool bDone) {
    // A total posted just before the dialog was closed would otherwise still arrive.
    if (m_thread.get_stop_token().stop_requested())
        return;
    m_bCounting = !bDone;
    QString strContents = ContentsText(count);
    if (!bDone)
        strContents = tr("%1（計算中…）").arg(strContents);
    else if (count.m_bUnreadable)
        strContents = tr("%1（部分資料夾無法讀取）").arg(strContents);
    CPropertiesForm::SetValue(m_pSize, SizeText(count.m_nBytes));
    CPropertiesForm::SetValue(m_pContents, strContents);
}

void CPropertiesDlg::done(int nResult) {
    // Nobody reads the totals of a closed window; the walk of a huge tree would go on for nothing.
    m_thread.request_stop();
    m_bCounting = false;
    QDialog::done(nResult);
}

bool CPropertiesDlg::ShowProperties(QWidget* pOwner, const QString& strPath) {
    auto* pDlg = new CPropertiesDlg(strPath, pOwner);
    if (const int nError = pDlg->ErrorCode(); nError != 0) {
        delete pDlg;
        ShowLastErrorMessage(nError);
        return false;
    }
    pDlg->setAttribute(Qt::WA_DeleteOnClose);
    pDlg->show();
    return true;
}
