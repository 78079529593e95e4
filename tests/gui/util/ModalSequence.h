#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Hands the modal dialogs the code under test opens, one after the other, to the handlers in turn,
// however they come (a second one may open while the test is still waiting for the first). A handler
// should close its dialog (click a button); the next handler waits for the next dialog. Bounded: when
// the time is up, every open dialog is closed, so a test can fail but never hang.
class CModalSequence {
public:
    using Handler = std::function<void(QWidget*)>;

    explicit CModalSequence(std::vector<Handler> arrHandlers, int nTimeoutMs = 10000)
        : m_arrHandlers(std::move(arrHandlers)), m_deadline(nTimeoutMs) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTick(); });
        m_timer.start();
    }
    std::size_t Handled() const { return m_nHandled; }

private:
    void OnTick() {
        QWidget* pModal = QApplication::activeModalWidget();
        // A handler closes its dialog, which hides it at once: a visible modal is always the next one.
        if (pModal != nullptr && pModal->isVisible() && m_nHandled < m_arrHandlers.size()) {
            m_arrHandlers[m_nHandled++](pModal);
            return;
        }
        if (!m_deadline.hasExpired())
            return;
        m_timer.stop();
        const QWidgetList arrWidgets = QApplication::topLevelWidgets();
        for (QWidget* pWidget : arrWidgets) {
            if (auto* pDialog = qobject_cast<QDialog*>(pWidget); pDialog && pDialog->isVisible())
                pDialog->reject();
        }
    }

    std::vector<Handler> m_arrHandlers;
    std::size_t m_nHandled = 0;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
};

// Clicks the button of that object name in a dialog the code under test opened; a test failure naming
// the dialog when it has none.
inline void ClickButton(QWidget* pDialog, const char* pszName) {
    auto* pButton = pDialog->findChild<QAbstractButton*>(QLatin1String(pszName));
    ASSERT_NE(pButton, nullptr) << pszName << " in " << pDialog->metaObject()->className();
    pButton->click();
}
