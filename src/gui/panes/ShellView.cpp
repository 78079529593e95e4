#include "panes/ShellView.h"

#include "dialogs/CopyMoveDlg.h"
#include "dialogs/DeleteQuestion.h"
#include "dialogs/NewFolderDlg.h"
#include "dialogs/PropertiesDlg.h"
#include "local/LocalListing.h"
#include "panes/FtpDragData.h"
#include "panes/FtpView.h"
#include "panes/LocalOperationRunner.h"
#include "remote/RemoteAddress.h"
#include "util/LocalPath.h"
#include "util/ShellHelpers.h"
#include "util/Utf8.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSocketNotifier>
#include <QUrl>

#include <sys/stat.h>

namespace {

// How desktop file managers mark files put on the clipboard by a cut, so that a paste moves them.
const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCutSelection = QStringLiteral("application/x-kde-cutselection");

QStringList PathList(const std::vector<std::string>& arrPaths) {
    QStringList arrList;
    for (const std::string& strPath : arrPaths)
        arrList.push_back(Utf8(strPath));
    return arrList;
}

bool IsExistingFolder(const std::string& strPath) {
    struct stat st {};
    return !strPath.empty() && stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty path is the root.
std::string StripTrailingSlashes(std::string strPath) {
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    if (strPath.empty())
        strPath.push_back('/');
    return strPath;
}

} // namespace

CShellView::CShellView(CLocalOperations& operations, QWidget* pParent)
    : CFileView(pParent), m_operations(operations) {
    setObjectName(QStringLiteral("shellView"));
    Model()->SetNamesEditable(true);
    CreateActions();
}

CShellView::~CShellView() {
    StopMonitor();
}

void CShellView::CreateActions() {
    const auto Make = [this](QAction*& pAction, const char* pszName, const QString& strText,
                             const QKeySequence& shortcut, void (CShellView::*pfnSlot)()) {
        pAction = NewAction(pszName, strText, shortcut);
        connect(pAction, &QAction::triggered, this, pfnSlot);
    };
    Make(m_pOpenAction, "openAction", tr("開啟(&O)"), {}, &CShellView::OpenSelectedItem);
    Make(m_pEditAction, "editAction", tr("編輯(&E)"), QKeySequence(Qt::Key_F4), &CShellView::OnEditFile);
    Make(m_pRenameAction, "renameAction", tr("重新命名(&M)"), {}, &CShellView::BeginRename);
    Make(m_pCopyAction, "copyAction", tr("複製(&C)"), QKeySequence::Copy, &CShellView::OnEditCopy);
    Make(m_pCutAction, "cutAction", tr("剪下(&T)"), QKeySequence::Cut, &CShellView::OnEditCut);
    Make(m_pPasteAction, "pasteAction", tr("貼上(&P)"), QKeySequence::Paste, &CShellView::OnEditPaste);
    Make(m_pDeleteAction, "deleteAction", tr("刪除(&D)"), QKeySequence(Qt::Key_Delete),
         &CShellView::OnDelete);
    Make(m_pNewFolderAction, "newFolderAction", tr("新增資料夾(&W)"), QKeySequence(Qt::Key_F7),
         &CShellView::OnNewFolder);
    Make(m_pPropertiesAction, "propertiesAction", tr("內容(&R)"), QKeySequence(Qt::ALT | Qt::Key_Return),
         &CShellView::OnProperties);
    // Shown in the menu, handled by the list's own keys.
    m_pOpenAction->setShortcut(QKeySequence(Qt::Key_Return));
    m_pOpenAction->setShortcutContext(Qt::WidgetShortcut);
    m_pRenameAction->setShortcut(QKeySequence(Qt::Key_F2));
    m_pRenameAction->setShortcutContext(Qt::WidgetShortcut);
}

QString CShellView::GetLocation() const {
    const std::string strPath = StripTrailingSlashes(m_strPath.toStdString());
    return strPath == "/" ? QStringLiteral("/") : Utf8(strPath) + QLatin1Char('/');
}

QString CShellView::GetItemPath(const QString& strName) const {
    return GetLocation() + strName;
}

bool CShellView::Browse(const QString& strPath) {
    StopMonitor();

    std::string strFolder;
    if (!strPath.isEmpty())
        strFolder = QDir::cleanPath(QFileInfo(strPath).absoluteFilePath()).toStdString();
    if (!IsExistingFolder(strFolder))
        strFolder = GetModuleFolder(); // empty when the kernel does not tell: the root then
    strFolder = StripTrailingSlashes(strFolder);
    m_strPath = Utf8(strFolder);
    emit LocationChanged(GetLocation());

    // The monitor takes its snapshot before the listing: a change between the two is then in the
    // listing or reported, never lost.
    StartMonitor();
    m_monitor.WaitForSnapshot();
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    int nError = 0;
    const bool bListed = ListLocalFolder(strFolder, m_filter, arrItems, nError);
    Model()->SetItems(std::move(arrItems));
    Sort(SortColumn());
    SelectOnly(0);
    if (!bListed)
        ShowLastErrorMessage(nError);
    return true;
}

void CShellView::Refresh() {
    Browse(m_strPath);
}

void CShellView::StartMonitor() {
    if (m_monitor.IsRunning())
        return;
    const std::string strFolder = GetLocation().toStdString();
    // The watch comes first, so that a change made while the snapshot is taken still wakes the monitor.
    if (m_watch.Open(strFolder)) {
        m_pWatchNotifier = new QSocketNotifier(m_watch.Fd(), QSocketNotifier::Read, this);
        connect(m_pWatchNotifier, &QSocketNotifier::activated, this, &CShellView::OnWatchActivated);
    }
    const unsigned nGeneration = m_nMonitorGeneration;
    const bool bStarted = m_monitor.Start(strFolder, [this, nGeneration](EFolderChange eChange,
                                                                         const std::string& strEntry) {
        QMetaObject::invokeMethod(
            this,
            [this, eChange, strEntry, nGeneration] { OnFolderChange(eChange, Utf8(strEntry), nGeneration); },
            Qt::QueuedConnection);
    });
    if (!bStarted)
        StopMonitor();
}

void CShellView::StopMonitor() {
    delete m_pWatchNotifier;
    m_pWatchNotifier = nullptr;
    m_watch.Close();
    m_monitor.Stop();
    // Reports already on their way are about the folder that was shown; they must not touch the rows of
    // the next one, which may hold entries of the same names.
    ++m_nMonitorGeneration;
}

void CShellView::OnWatchActivated() {
    if (m_watch.Drain())
        m_monitor.Wake();
}

void CShellView::OnFolderChange(int nChange, const QString& strPath, unsigned nGeneration) {
    if (nGeneration != m_nMonitorGeneration)
        return;
    const std::string strEntry = strPath.toStdString();
    switch (nChange) {
    case FCHG_ADDED:
        UpdateItem(strEntry, true);
        break;
    case FCHG_REMOVED:
        // Names are compared exactly: on Linux "a.txt" and "A.TXT" are two entries.
        Model()->RemoveItem(Utf8(GetFileNamePart(strEntry)));
        break;
    case FCHG_SIZE:
    case FCHG_ATTRIBUTES:
    case FCHG_CREATED:
    case FCHG_MODIFIED:
    case FCHG_ACCESSED:
        UpdateItem(strEntry, false);
        break;
    default:
        break;
    }
}

void CShellView::UpdateItem(const std::string& strPath, bool bAdd) {
    auto pItem = std::make_unique<CFileItem>();
    if (!ReadLocalItem(strPath, *pItem))
        return; // gone again already: its removal follows
    const int nRow = Model()->FindItem(Utf8(pItem->m_strName));
    if (nRow >= 0) {
        CFileItem* pRow = Model()->ItemAt(nRow);
        // The type text and the icon stay as they were.
        pRow->m_strName = pItem->m_strName;
        pRow->m_nSize = pItem->m_nSize;
        pRow->m_nModified = pItem->m_nModified;
        pRow->m_bFolder = pItem->m_bFolder;
        Model()->RefreshItem(nRow);
        PlaceInOrder(Utf8(pRow->m_strName));
    } else if (bAdd) {
        // Whatever the filter says (the next listing applies it), in its sorted place.
        const QString strName = Utf8(pItem->m_strName);
        Model()->AddItem(std::move(pItem));
        const int nPlaced = PlaceInOrder(strName);
        if (strName == m_strSelectWhenAdded) {
            m_strSelectWhenAdded.clear();
            SelectOnly(nPlaced);
        }
    }
}

void CShellView::OpenSelectedItem() {
    const CFileItem* pItem = Model()->ItemAt(FirstSelectedRow());
    if (pItem == nullptr)
        return;
    if (IsParentEntry(*pItem)) {
        const std::string strPath = StripTrailingSlashes(m_strPath.toStdString());
        const std::size_t iSlash = strPath.rfind('/');
        if (strPath == "/" || iSlash == std::string::npos)
            return;
        const std::string strLast = strPath.substr(iSlash + 1);
        Browse(Utf8(iSlash == 0 ? std::string("/") : strPath.substr(0, iSlash)));
        const int nRow = Model()->FindItem(Utf8(strLast));
        if (nRow >= 0)
            SelectOnly(nRow);
        return;
    }
    const QString strPath = GetItemPath(Utf8(pItem->m_strName));
    if (pItem->m_bFolder) {
        Browse(strPath);
        return;
    }
    if (!OpenWithDesktop(strPath))
        ShowOpenFailedMessage(this, strPath);
}

void CShellView::OnEditFile() {
    const CFileItem* pItem = Model()->ItemAt(FirstSelectedRow());
    if (pItem == nullptr || pItem->m_bFolder)
        return;
    const QString strPath = GetItemPath(Utf8(pItem->m_strName));
    if (!EditWithDesktop(strPath))
        ShowOpenFailedMessage(this, strPath);
}

void CShellView::OnProperties() {
    const CFileItem* pItem = Model()->ItemAt(FirstSelectedRow());
    if (pItem == nullptr || IsParentEntry(*pItem))
        return;
    CPropertiesDlg::ShowProperties(this, GetItemPath(Utf8(pItem->m_strName)));
}

void CShellView::OnNewFolder() {
    CNewFolderDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString strName = dlg.m_strFolder.trimmed();
    // A folder made right here is selected once its row comes; one elsewhere has no row here.
    m_strSelectWhenAdded = strName.contains(QLatin1Char('/')) ? QString() : strName;
    if (!CreateFolderIn(this, GetLocation(), dlg.m_strFolder))
        m_strSelectWhenAdded.clear();
}

void CShellView::BeginRename() {
    const int nRow = FirstSelectedRow();
    const CFileItem* pItem = Model()->ItemAt(nRow);
    if (pItem == nullptr || IsParentEntry(*pItem))
        return;
    m_strRenameFrom = GetItemPath(Utf8(pItem->m_strName));
    EditLabel(nRow);
}

bool CShellView::OnBeginLabelEdit(int nRow) {
    const CFileItem* pItem = Model()->ItemAt(nRow);
    if (pItem == nullptr || IsParentEntry(*pItem))
        return false;
    // An edit started by a click acts on the clicked row, whatever F2 recorded before.
    m_strRenameFrom = GetItemPath(Utf8(pItem->m_strName));
    return true;
}

void CShellView::OnEndLabelEdit(int nRow, const QString& strText) {
    (void)nRow;
    const std::string strFrom = m_strRenameFrom.toStdString();
    if (strText.isEmpty() || strText.toStdString() == GetFileNamePart(strFrom))
        return;
    // The row keeps its old name until the monitor reports the old name gone and the new one there.
    RunOperation(ELocalOperation::Rename, {strFrom}, strText.toStdString(), m_bConfirmMove);
}

bool CShellView::GetSelectedSources(std::vector<std::string>& arrSources, QString& strSourceText) const {
    const std::vector<int> arrRows = SelectedRows();
    int nFiles = 0;
    int nFolders = 0;
    for (int nRow : arrRows) {
        const CFileItem* pItem = Model()->ItemAt(nRow);
        if (IsParentEntry(*pItem))
            continue;
        arrSources.push_back(GetItemPath(Utf8(pItem->m_strName)).toStdString());
        strSourceText = Utf8(pItem->m_strName);
        ++(pItem->m_bFolder ? nFolders : nFiles);
    }
    if (arrSources.size() > 1)
        strSourceText = tr("%1 個檔案、 %2 個資料夾").arg(nFiles).arg(nFolders);
    return !arrSources.empty();
}

std::string CShellView::MakeFullPath(const QString& strTarget) const {
    QString strPath = ExpandHomeFolder(strTarget.trimmed());
    if (!QDir::isAbsolutePath(strPath))
        strPath = GetLocation() + strPath;
    return QDir::cleanPath(strPath).toStdString();
}

void CShellView::RunOperation(ELocalOperation eOperation, std::vector<std::string> arrSources,
                              const std::string& strTarget, bool bConfirmReplace) {
    m_operations.Start(eOperation, std::move(arrSources), strTarget, bConfirmReplace, this);
}

bool CShellView::AskTarget(CCopyMoveDlg& dlg, const QString& strSourceText, QString& strTarget) {
    dlg.m_strSource = strSourceText;
    dlg.m_strTarget = strTarget;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strTarget = dlg.m_strTarget;
    return true;
}

void CShellView::FileOperation(int nOp, const QString& strTarget, bool bConfirm) {
    std::vector<std::string> arrSources;
    QString strSourceText;
    if (!GetSelectedSources(arrSources, strSourceText))
        return;
    switch (nOp) {
    case FILEOP_COPY: {
        QString strTo = strTarget;
        CCopyDlg dlg(this);
        if (bConfirm && !AskTarget(dlg, strSourceText, strTo))
            return;
        if (IsRemoteAddress(strTo.toStdString())) {
            // The FTP pane uploads into its own current folder; the rest of the text is not used.
            emit UploadRequested(PathList(arrSources), false);
            return;
        }
        RunOperation(ELocalOperation::Copy, std::move(arrSources), MakeFullPath(strTo), m_bConfirmCopy);
        break;
    }
    case FILEOP_MOVE: {
        QString strTo = strTarget;
        CMoveDlg dlg(this);
        if (bConfirm && !AskTarget(dlg, strSourceText, strTo))
            return;
        strTo = strTo.trimmed();
        if (strTo.isEmpty())
            return;
        if (IsRemoteAddress(strTo.toStdString())) {
            // Up to the FTP pane's current folder, as a copy goes; each source goes once its copy
            // there is checked.
            emit UploadRequested(PathList(arrSources), true);
            return;
        }
        const std::string strFull = MakeFullPath(strTo);
        // A bare name for one item that is not a folder here is a new name; anything else is the
        // folder the items go into (made when missing).
        if (!strTo.contains(QLatin1Char('/')) && arrSources.size() == 1 && !IsExistingFolder(strFull)) {
            RunOperation(ELocalOperation::Rename, std::move(arrSources), strTo.toStdString(), m_bConfirmMove);
            return;
        }
        RunOperation(ELocalOperation::Move, std::move(arrSources), strFull, m_bConfirmMove);
        break;
    }
    case FILEOP_DELETE:
        if (m_bConfirmDelete && !AskDeleteQuestion(this, arrSources.size(), strSourceText))
            return;
        RunOperation(ELocalOperation::Delete, std::move(arrSources), std::string(), false);
        break;
    default:
        break;
    }
}

QMimeData* CShellView::MakeClipboardData(bool bCut) const {
    std::vector<std::string> arrSources;
    QString strSourceText;
    if (!GetSelectedSources(arrSources, strSourceText))
        return nullptr;
    QList<QUrl> arrUrls;
    QStringList arrPaths;
    QByteArray gnome = bCut ? "cut" : "copy";
    for (const std::string& strSource : arrSources) {
        const QUrl url = QUrl::fromLocalFile(Utf8(strSource));
        arrUrls.push_back(url);
        arrPaths.push_back(Utf8(strSource));
        gnome += '\n' + url.toEncoded();
    }
    auto* pData = new QMimeData;
    pData->setUrls(arrUrls);
    pData->setText(arrPaths.join(QLatin1Char('\n')));
    pData->setData(kGnomeCopiedFiles, gnome);
    if (bCut)
        pData->setData(kKdeCutSelection, "1");
    return pData;
}

void CShellView::OnEditCopy() {
    if (QMimeData* pData = MakeClipboardData(false))
        QApplication::clipboard()->setMimeData(pData);
}

void CShellView::OnEditCut() {
    if (QMimeData* pData = MakeClipboardData(true))
        QApplication::clipboard()->setMimeData(pData);
}

namespace {

bool IsCut(const QMimeData* pData) {
    return pData->data(kKdeCutSelection) == "1" || pData->data(kGnomeCopiedFiles).startsWith("cut");
}

} // namespace

bool CShellView::OnUpdateEditPaste() const {
    return !LocalPathsOf(QApplication::clipboard()->mimeData()).isEmpty();
}

void CShellView::OnEditPaste() {
    const QMimeData* pData = QApplication::clipboard()->mimeData();
    const QStringList arrPaths = LocalPathsOf(pData);
    if (!arrPaths.isEmpty())
        DropPaths(arrPaths, IsCut(pData));
}

void CShellView::DropPaths(const QStringList& arrPaths, bool bMove) {
    std::vector<std::string> arrSources;
    for (const QString& strPath : arrPaths)
        arrSources.push_back(strPath.toStdString());
    RunOperation(bMove ? ELocalOperation::Move : ELocalOperation::Copy, std::move(arrSources),
                 StripTrailingSlashes(m_strPath.toStdString()), bMove ? m_bConfirmMove : m_bConfirmCopy);
}

void CShellView::OnBeginDrag() {
    // The target moves or copies; this pane sees moved files go through its folder monitor.
    RunDrag(MakeClipboardData(false), Qt::MoveAction);
}

bool CShellView::OnDrop(const QMimeData* pData, Qt::DropAction eAction, const QObject* pSource) {
    (void)pSource;
    if (const auto* pFtpData = qobject_cast<const CFtpDragData*>(pData)) {
        CFtpView* pFrom = pFtpData->Source();
        return pFrom != nullptr && pFrom->DropInto(*this, *pFtpData);
    }
    const QStringList arrPaths = LocalPathsOf(pData);
    if (arrPaths.isEmpty())
        return false;
    DropPaths(arrPaths, eAction == Qt::MoveAction);
    return true;
}

void CShellView::contextMenuEvent(QContextMenuEvent* pEvent) {
    const bool bItems = OnUpdateItemCommand();
    const CFileItem* pFirst = Model()->ItemAt(FirstSelectedRow());
    m_pOpenAction->setEnabled(bItems);
    m_pEditAction->setEnabled(bItems && !pFirst->m_bFolder);
    m_pRenameAction->setEnabled(bItems);
    m_pCopyAction->setEnabled(bItems);
    m_pCutAction->setEnabled(bItems);
    m_pPasteAction->setEnabled(OnUpdateEditPaste());
    m_pDeleteAction->setEnabled(bItems);
    m_pPropertiesAction->setEnabled(bItems);

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("shellContextMenu"));
    menu.addAction(m_pOpenAction);
    menu.addAction(m_pEditAction);
    menu.addSeparator();
    menu.addAction(m_pCutAction);
    menu.addAction(m_pCopyAction);
    menu.addAction(m_pPasteAction);
    menu.addSeparator();
    menu.addAction(m_pDeleteAction);
    menu.addAction(m_pRenameAction);
    menu.addSeparator();
    menu.addAction(m_pNewFolderAction);
    menu.addSeparator();
    menu.addAction(m_pPropertiesAction);
    menu.exec(pEvent->globalPos());
    // The keys stay available whatever the menu showed.
    for (QAction* pAction : {m_pOpenAction, m_pEditAction, m_pRenameAction, m_pCopyAction, m_pCutAction,
                             m_pPasteAction, m_pDeleteAction, m_pPropertiesAction})
        pAction->setEnabled(true);
}
