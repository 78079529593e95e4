#include "panes/EditedCopies.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

#include <sys/stat.h>

namespace {

// How long a changed copy is left alone before it is looked at: an editor may write it in steps.
constexpr int kCopyCheckDelayMs = 300;

// Size and modification time of a local file in nanoseconds; false when it is not there.
bool FileState(const QString& strPath, std::int64_t& nSize, std::int64_t& nModifiedNs) {
    struct stat st {};
    if (stat(strPath.toStdString().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    nSize = st.st_size;
    nModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

} // namespace

CEditedCopies::CEditedCopies(QWidget* pAsker, UploadFn upload)
    : QObject(pAsker), m_pAsker(pAsker), m_upload(std::move(upload)) {
    // An editor may write a copy in place or write a new file and rename it over the old one; both
    // wake the check, which waits a moment for the editor to finish.
    m_pCopyWatcher = new QFileSystemWatcher(this);
    m_pCopyCheck = new QTimer(this);
    m_pCopyCheck->setSingleShot(true);
    m_pCopyCheck->setInterval(kCopyCheckDelayMs);
    connect(m_pCopyCheck, &QTimer::timeout, this, &CEditedCopies::CheckCopies);
    connect(m_pCopyWatcher, &QFileSystemWatcher::fileChanged, m_pCopyCheck, qOverload<>(&QTimer::start));
    connect(m_pCopyWatcher, &QFileSystemWatcher::directoryChanged, m_pCopyCheck, qOverload<>(&QTimer::start));
}

void CEditedCopies::Watch(SEditedCopy copy) {
    FileState(copy.strLocal, copy.nSize, copy.nModifiedNs);
    m_pCopyWatcher->addPath(copy.strLocal);
    m_pCopyWatcher->addPath(QFileInfo(copy.strLocal).absolutePath());
    m_arrCopies.push_back(std::move(copy));
}

void CEditedCopies::CheckCopies() {
    for (SEditedCopy& copy : m_arrCopies) {
        std::int64_t nSize = 0;
        std::int64_t nModifiedNs = 0;
        if (copy.bAsking || !FileState(copy.strLocal, nSize, nModifiedNs) ||
            (nSize == copy.nSize && nModifiedNs == copy.nModifiedNs))
            continue;
        // Taken as seen before the question, so that a save during it asks again afterwards.
        copy.nSize = nSize;
        copy.nModifiedNs = nModifiedNs;
        copy.bAsking = true;
        const SEditedCopy changed = copy;
        // A copy replaced by a rename is a new file to the watcher.
        m_pCopyWatcher->addPath(changed.strLocal);

        // The pane's words: the question reads as it always has in every language.
        QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                        QCoreApplication::translate("CFtpView", "檔案已修改，要上傳回伺服器嗎？"),
                        QMessageBox::Yes | QMessageBox::No, m_pAsker);
        box.setObjectName(QStringLiteral("uploadChangedCopy"));
        box.setInformativeText(changed.strAddress);
        const QPointer<CEditedCopies> pSelf(this);
        const int nAnswer = box.exec();
        if (!pSelf)
            return;
        for (SEditedCopy& asked : m_arrCopies) {
            if (asked.strLocal == changed.strLocal)
                asked.bAsking = false;
        }
        if (nAnswer == QMessageBox::Yes)
            m_upload(changed);
        // One question at a time; the others are looked at again.
        m_pCopyCheck->start();
        return;
    }
}
