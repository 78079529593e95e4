#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CProgressDlg;
class QTimer;
class QWidget;

// The progress window of the downloads an FTP pane makes over its own login to open or edit a file.
// A download that is still under way after a short delay gets a window for the first one of those
// queued, with its bytes; Cancel ends the running request, which is that download (the pane's
// requests are served in order). When the download shown ends, the next one still under way gets a
// window after the same delay.
class CFetchProgress : public QObject {
    Q_OBJECT
public:
    // After this long a download for open or edit shows its progress.
    static constexpr int kDelayMs = 400;

    // The window is pOwner's; fnCancel ends the running request.
    CFetchProgress(QWidget* pOwner, std::function<void()> fnCancel);
    ~CFetchProgress() override;

    // A download queued: request nId brings strName from strHost.
    void Add(std::uint64_t nId, const QString& strName, const QString& strHost);
    // Any request's end: a download among them is forgotten, whatever its result.
    void Forget(std::uint64_t nId);
    // The download's own end, after Forget: its window goes, and the next download's may follow.
    void Ended(std::uint64_t nId);
    void OnProgress(std::uint64_t nId, std::uint64_t nDone, std::uint64_t nTotal);

    // The window shown, or null.
    CProgressDlg* Window() const { return m_pWindow.get(); }

private:
    struct SFetch {
        QString strName;
        QString strHost;
    };
    void Show();

    QPointer<QWidget> m_pOwner;
    std::function<void()> m_fnCancel;
    std::map<std::uint64_t, SFetch> m_mapFetches; // by request id, in the order queued
    std::unique_ptr<CProgressDlg> m_pWindow;
    QTimer* m_pDelay;
    std::uint64_t m_nShown = 0;
};
