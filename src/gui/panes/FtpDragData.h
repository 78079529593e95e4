#pragma once

#include "model/FileStatus.h"

#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QUrl>

class CFtpView;

// The type of a drag of rows out of an FTP pane, which only this program's panes understand.
inline const QString kFtpItemsMimeType = QStringLiteral("application/x-volmar-bivane-ftp-items");

// What a drag out of an FTP pane carries: the pane, the folder the rows are in and their entries. A
// pane of this program takes the entries themselves: a local pane has them downloaded into its
// folder, the other FTP pane copies them server to server into its own. Another program (a desktop
// file manager) asks for "text/uri-list": the entries are then downloaded into a private temporary
// folder first, while a modal progress dialog shows it, and handed over as those files. Nothing is
// downloaded for a drag that is only looked at.
class CFtpDragData : public QMimeData {
    Q_OBJECT
public:
    CFtpDragData(CFtpView* pSource, QString strFolder, CFileStatusArray entries);

    // Null once the pane is gone.
    CFtpView* Source() const;
    const QString& Folder() const { return m_strFolder; }
    const CFileStatusArray& Entries() const { return m_entries; }

    QStringList formats() const override;
    bool hasFormat(const QString& strMimeType) const override;

protected:
    // kFtpItemsMimeType: the rows' "ftp://" locations, one per line. "text/uri-list": the local copies,
    // downloaded on the first request.
    QVariant retrieveData(const QString& strMimeType, QMetaType type) const override;

private:
    QPointer<CFtpView> m_pSource;
    QString m_strFolder;
    CFileStatusArray m_entries;
    mutable bool m_bFetched = false;
    mutable QList<QUrl> m_arrCopies;
};
