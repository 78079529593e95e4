#include "frame/OptionsCommand.h"

#include "dialogs/OptionsSheet.h"
#include "panes/FileView.h"
#include "panes/FtpView.h"
#include "settings/BivaneSettings.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "transfers/TransferJobs.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMessageBox>

#include <optional>
#include <string>

bool RunOptionsSheet(QWidget* pOwner, CBivaneSettings& settings, ISettingsStore& store, CTransferJobs& jobs,
                     const std::vector<CFileView*>& arrPanes) {
    SOptionValues current;
    current.bConfirmCopy = settings.m_bConfirmCopy;
    current.bConfirmDelete = settings.m_bConfirmDelete;
    current.bConfirmExit = settings.m_bConfirmExit;
    current.bConfirmMove = settings.m_bConfirmMove;
    current.bShowSelAlways = settings.m_bShowSelAlways;
    current.bSelectFolders = settings.m_bSelectFolders;
    current.strEmail = settings.m_strEmail;
    current.bPassive = settings.m_bPassiveMode;
    current.bCloseOnDisconnect = settings.m_bCloseOnDisconnect;
    current.nKeepAlive = settings.m_nKeepAlive;
    current.nSlowReplyTimeout = settings.m_nSlowReplyTimeout;
    current.bVerifyTransfers = settings.m_bVerifyTransfers;
    current.bKeepFileTimes = settings.m_bKeepFileTimes;
    current.nMaxParallelJobs = settings.m_nMaxParallelJobs;
    const std::string strLanguage = ReadSettingString(store, SettingKeys::Language);
    current.strLanguage = strLanguage;

    const std::optional<SOptionValues> chosen = AskOptions(pOwner, current);
    if (!chosen)
        return false;

    settings.m_bConfirmCopy = chosen->bConfirmCopy;
    settings.m_bConfirmDelete = chosen->bConfirmDelete;
    settings.m_bConfirmExit = chosen->bConfirmExit;
    settings.m_bConfirmMove = chosen->bConfirmMove;
    settings.m_bShowSelAlways = chosen->bShowSelAlways;
    settings.m_bSelectFolders = chosen->bSelectFolders;
    settings.m_strEmail = chosen->strEmail;
    settings.m_bPassiveMode = chosen->bPassive;
    settings.m_bCloseOnDisconnect = chosen->bCloseOnDisconnect;
    settings.m_nKeepAlive = chosen->nKeepAlive;
    settings.m_nSlowReplyTimeout = chosen->nSlowReplyTimeout;
    settings.m_bVerifyTransfers = chosen->bVerifyTransfers;
    settings.m_bKeepFileTimes = chosen->bKeepFileTimes;
    settings.m_nMaxParallelJobs = chosen->nMaxParallelJobs;
    jobs.SetMaxParallel(settings.m_nMaxParallelJobs);

    bool bSaved = settings.SaveOptions(store);
    // Start-up is the only reader of the language; an untouched choice adds no key.
    if (chosen->strLanguage != strLanguage) {
        WriteSetting(store, SettingKeys::Language, chosen->strLanguage);
        bSaved = store.Flush() && bSaved;
    }

    // ConfirmExit is not among the pane flags: the main frame reads it from the settings on close.
    for (CFileView* pPane : arrPanes) {
        if (pPane == nullptr)
            continue;
        pPane->ApplySettings(settings);
        if (auto* pFtp = qobject_cast<CFtpView*>(pPane)) {
            pFtp->SetKeepAlive(settings.m_nKeepAlive);
            pFtp->SetSlowReplyLimit(settings.m_nSlowReplyTimeout);
        }
    }
    for (CFileView* pPane : arrPanes) {
        if (pPane == nullptr)
            continue;
        pPane->update();
        // The rows are drawn in the list's viewport, which an update of the pane alone may leave be.
        if (auto* pList = qobject_cast<QAbstractItemView*>(pPane->ActiveView()))
            pList->viewport()->update();
    }

    if (!bSaved) {
        QMessageBox::warning(
            pOwner, QCoreApplication::translate("CMainFrame", "Volmar Bivane"),
            QCoreApplication::translate("COptionsSheet", "設定無法寫入，這些變更只在這次執行中有效。"));
    }
    return true;
}
