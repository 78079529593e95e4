#include "transfers/CertificateAsker.h"

#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "dialogs/CertificateDlg.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

SCertificateCheck Check() {
    SCertificateCheck check;
    check.strHost = "127.0.0.1";
    check.nPort = 21;
    check.certificate.strSubject = "CN=localhost";
    check.certificate.strSha256 = "AA:BB";
    check.problems = {ECertificateProblem::Untrusted};
    return check;
}

// Judge() on a worker thread while this thread keeps the event loop going.
struct SWorkerQuestion {
    std::atomic<bool> bDone{false};
    std::optional<ECertificateDecision> decision;
    std::thread thread;

    explicit SWorkerQuestion(CCertificateAsker& asker) {
        thread = std::thread([this, &asker] {
            decision = asker.Judge(Check());
            bDone = true;
        });
    }
    ~SWorkerQuestion() {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

TEST(CertificateAsker, AWorkersQuestionIsAskedOnTheWindowThreadAndAnswered) {
    for (const char* pszButton : {"trustOnce", "trustAlways", "reject"}) {
        SCOPED_TRACE(pszButton);
        CCertificateAsker asker(nullptr);
        bool bOnWindowThread = false;
        CModalSequence sequence({[&](QWidget* pDialog) {
            bOnWindowThread = qobject_cast<CCertificateDlg*>(pDialog) != nullptr &&
                              pDialog->thread() == QApplication::instance()->thread();
            ClickButton(pDialog, pszButton);
        }});
        SWorkerQuestion question(asker);
        ASSERT_TRUE(WaitUntil([&] { return question.bDone.load(); }, 10000));
        question.thread.join();
        EXPECT_TRUE(bOnWindowThread);
        const ECertificateDecision eExpected =
            std::string(pszButton) == "trustOnce"     ? ECertificateDecision::TrustOnce
            : std::string(pszButton) == "trustAlways" ? ECertificateDecision::TrustAlways
                                                      : ECertificateDecision::Reject;
        EXPECT_EQ(question.decision, eExpected);
    }
}

// A stopped pane or job cancels its asker: the waiting worker gets Reject at once, the dialog goes
// away with its answer unused, and a later question is not asked at all.
TEST(CertificateAsker, CancelEndsTheWaitAndLaterQuestions) {
    CCertificateAsker asker(nullptr);
    bool bDialogSeen = false;
    CModalSequence sequence({[&](QWidget* pDialog) {
        bDialogSeen = true;
        asker.Cancel(); // while the dialog is open, as a pane being closed would
        ClickButton(pDialog, "trustAlways");
    }});
    SWorkerQuestion question(asker);
    ASSERT_TRUE(WaitUntil([&] { return question.bDone.load(); }, 10000));
    question.thread.join();
    EXPECT_TRUE(bDialogSeen);
    EXPECT_EQ(question.decision, ECertificateDecision::Reject);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(asker.Judge(Check()), ECertificateDecision::Reject);
    SWorkerQuestion later(asker);
    later.thread.join();
    EXPECT_EQ(later.decision, ECertificateDecision::Reject);
    EXPECT_EQ(sequence.Handled(), 1u) << "no dialog after the cancel";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
