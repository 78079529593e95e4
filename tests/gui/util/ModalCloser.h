#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// Hands the next modal dialog to a test while the code under test sits in its exec(): the timer
// fires inside that nested event loop. Whatever fnHandle does, the dialog is closed afterwards; when
// none appears within the bound, every open dialog is closed, so a test can fail but never hang.
class CModalCloser {
public:
    explicit CModalCloser(std::function<void(QWidget*)> fnHandle) : m_fnHandle(std::move(fnHandle)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTick(); });
        m_timer.start();
    }

    bool WasShown() const { return m_bShown; }

private:
    static constexpr int kMaxTicks = 250; // 5 seconds

    void OnTick() {
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            m_timer.stop();
            m_bShown = true;
            m_fnHandle(pModal);
            if (pModal->isVisible())
                CloseWidget(pModal);
            return;
        }
        if (++m_nTicks < kMaxTicks)
            return;
        m_timer.stop();
        const QWidgetList arrWidgets = QApplication::topLevelWidgets();
        for (QWidget* pWidget : arrWidgets) {
            if (pWidget->isVisible())
                CloseWidget(pWidget);
        }
    }

    static void CloseWidget(QWidget* pWidget) {
        if (auto* pDialog = qobject_cast<QDialog*>(pWidget))
            pDialog->reject();
        else
            pWidget->close();
    }

    std::function<void(QWidget*)> m_fnHandle;
    QTimer m_timer;
    int m_nTicks = 0;
    bool m_bShown = false;
};
