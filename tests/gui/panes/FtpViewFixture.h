#pragma once

#include "panes/FtpView.h"

#include "../util/EventWait.h"
#include "PyftpdServer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTreeView>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ftpview_test {

using Names_t = std::vector<std::string>;

inline QString Q(const std::string& str) {
    return QString::fromStdString(str);
}

// A pane and a pyftpdlib server with /pub holding two folders and two files, and /pub/sub one file.
class FtpViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.MakeFile("pub/a.txt", "alpha");
        m_server.MakeFile("pub/b.log", std::string(3000, 'b'));
        m_server.MakeFile("pub/sub/inner.txt", "inner");
        m_server.MakeFolder("pub/incoming");
        m_server.MakeFile("top.txt", "top");
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        m_view.resize(600, 400);
        m_view.show();
    }

    bool Connect(const QString& strFolder, const std::string& strPassword) {
        return m_view.ConnectToServer(Q(m_server.Host()), Q(m_server.User()), Q(strPassword), m_server.Port(),
                                      true, strFolder);
    }
    // Connects with the right login and waits for the first listing.
    void ConnectAndWait(const QString& strFolder) {
        QSignalSpy connected(&m_view, &CFtpView::Connected);
        ASSERT_TRUE(Connect(strFolder, m_server.Password()));
        ASSERT_TRUE(WaitUntil([&] { return connected.count() == 1 && !m_view.IsBusy(); })) << "not connected";
    }
    // Queues a folder change and waits until every request is done.
    void BrowseAndWait(const QString& strPath) {
        ASSERT_TRUE(m_view.Browse(strPath)) << strPath.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !m_view.IsBusy(); })) << strPath.toStdString();
    }
    void WaitIdle() {
        ASSERT_TRUE(WaitUntil([&] { return !m_view.IsBusy(); }));
    }

    Names_t Names() const {
        Names_t arrNames;
        for (int nRow = 0; nRow < m_view.Model()->rowCount(); ++nRow)
            arrNames.push_back(m_view.Model()->ItemAt(nRow)->m_strName);
        return arrNames;
    }
    std::string SelectedName() const {
        const CFileItem* pItem = m_view.Model()->ItemAt(m_view.FirstSelectedRow());
        return pItem ? pItem->m_strName : std::string("(none)");
    }
    void Select(const std::string& strName) {
        const int nRow = m_view.Model()->FindItem(Q(strName));
        ASSERT_GE(nRow, 0) << strName;
        m_view.SelectOnly(nRow);
    }
    // The pane's address: its user and, not being 21, its port; never the password.
    QString Location(const char* pszPath) const {
        return QStringLiteral("ftp://%1@%2:%3%4")
            .arg(Q(m_server.User()), Q(m_server.Host()))
            .arg(m_server.Port())
            .arg(QLatin1String(pszPath));
    }
    bool LooksDisconnected() const {
        return m_view.DetailsView()->palette().color(QPalette::Base) ==
               QApplication::palette().color(QPalette::Button);
    }

    CPyftpdServer m_server;
    // The jobs the pane's copies run as; before the pane, which it outlives.
    CTransferJobs m_jobs;
    CFtpView m_view{m_jobs};
};

} // namespace ftpview_test
