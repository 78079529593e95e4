#include "panes/FtpDragData.h"

#include "panes/FtpView.h"

#include <utility>

CFtpDragData::CFtpDragData(CFtpView* pSource, QString strFolder, CFileStatusArray entries)
    : m_pSource(pSource), m_strFolder(std::move(strFolder)), m_entries(std::move(entries)) {}

CFtpView* CFtpDragData::Source() const {
    return m_pSource.data();
}

QStringList CFtpDragData::formats() const {
    return {kFtpItemsMimeType, QStringLiteral("text/uri-list")};
}

bool CFtpDragData::hasFormat(const QString& strMimeType) const {
    return formats().contains(strMimeType);
}

QVariant CFtpDragData::retrieveData(const QString& strMimeType, QMetaType type) const {
    (void)type;
    if (strMimeType == kFtpItemsMimeType) {
        QByteArray locations;
        QString strFolder = m_strFolder;
        while (strFolder.endsWith(QLatin1Char('/')))
            strFolder.chop(1);
        const QString strHost = m_pSource != nullptr ? m_pSource->GetHostName() : QString();
        for (const CFileStatus& entry : m_entries)
            locations += QStringLiteral("ftp://%1%2/%3\n")
                             .arg(strHost, strFolder, QString::fromStdString(entry.m_szFullName))
                             .toUtf8();
        return locations;
    }
    if (strMimeType != QLatin1String("text/uri-list"))
        return {};
    if (!m_bFetched && m_pSource != nullptr) {
        m_bFetched = true;
        m_arrCopies = m_pSource->FetchForDrop(m_strFolder, m_entries);
    }
    QByteArray uris;
    for (const QUrl& url : m_arrCopies)
        uris += url.toEncoded() + "\r\n";
    return uris;
}
