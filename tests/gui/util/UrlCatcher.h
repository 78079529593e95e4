#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's handler of a URL scheme (QDesktopServices::setUrlHandler with the slot
// "OnOpenUrl"), so that opening a file or a link launches nothing and the test sees what was opened.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> m_arrUrls;

public slots:
    void OnOpenUrl(const QUrl& url) { m_arrUrls.append(url); }
};
