#include "transfers/CertificateAsker.h"

#include "dialogs/CertificateDlg.h"

#include <QThread>
#include <QWidget>

CCertificateAsker::CCertificateAsker(QWidget* pDialogOwner, QObject* pParent)
    : QObject(pParent), m_pDialogOwner(pDialogOwner) {}

CCertificateAsker::~CCertificateAsker() {
    Cancel();
}

ECertificateDecision CCertificateAsker::Judge(const SCertificateCheck& check) {
    if (QThread::currentThread() == thread())
        return Ask(check);
    {
        std::lock_guard lock(m_mutex);
        if (m_bCancelled)
            return ECertificateDecision::Reject;
        m_answer.reset();
    }
    QMetaObject::invokeMethod(
        this,
        [this, check] {
            const ECertificateDecision eDecision = Ask(check);
            {
                std::lock_guard lock(m_mutex);
                m_answer = eDecision;
            }
            m_answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [this] { return m_answer.has_value() || m_bCancelled; });
    return m_bCancelled ? ECertificateDecision::Reject : *m_answer;
}

void CCertificateAsker::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_bCancelled = true;
    }
    m_answered.notify_all();
}

ECertificateDecision CCertificateAsker::Ask(const SCertificateCheck& check) {
    {
        std::lock_guard lock(m_mutex);
        if (m_bCancelled)
            return ECertificateDecision::Reject;
    }
    CCertificateDlg dialog(check, m_pDialogOwner);
    dialog.exec();
    return dialog.Decision();
}
