#pragma once

#include "ftp/FtpSecurity.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <optional>

class QWidget;

// Asks the user about a server certificate that could not be verified, on the window thread, for a
// connection that runs on any thread: Judge() from a worker posts the question and waits for the
// answer. Cancel() (from any thread) ends a wait at once with Reject, and every later question too,
// so that a pane or a job that is stopped never leaves its worker waiting for a dialog. Lives on the
// window thread and must outlive every Judge() call: its owner cancels it, then ends the worker, then
// deletes it. The dialog's owner is the given widget while it exists.
class CCertificateAsker : public QObject, public ICertificateJudge {
    Q_OBJECT
public:
    explicit CCertificateAsker(QWidget* pDialogOwner, QObject* pParent = nullptr);
    ~CCertificateAsker() override;

    ECertificateDecision Judge(const SCertificateCheck& check) override;
    void Cancel();

private:
    ECertificateDecision Ask(const SCertificateCheck& check);

    QPointer<QWidget> m_pDialogOwner;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::optional<ECertificateDecision> m_answer;
    bool m_bCancelled = false;
};
