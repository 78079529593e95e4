#include "util/ProgramInfo.h"

#include <QDir>
#include <QFileInfo>

QIcon ProgramIcon() {
    QIcon icon;
    for (int nSize : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/volmar-bivane.png").arg(nSize), QSize(nSize, nSize));
    return icon;
}

QUrl ProjectLink(const QString& strConfigured, const QString& strProgramFolder) {
    const QUrl configured(strConfigured);
    if (!configured.scheme().isEmpty())
        return configured;
    QUrl url = QUrl::fromLocalFile(QDir::cleanPath(
        strProgramFolder + QStringLiteral("/../share/doc/volmar-bivane/") + configured.path()));
    url.setFragment(configured.fragment());
    return url;
}

QString ManualFile(ELanguage eLanguage, const QString& strProgramFolder) {
    const QString strPage =
        (eLanguage == ELanguage::Chinese ? QStringLiteral("zh_TW") : QStringLiteral("en")) +
        QStringLiteral("/index.html");
    const QString arrCandidates[] = {
        strProgramFolder + QStringLiteral("manual/") + strPage,
        strProgramFolder + QStringLiteral("../share/doc/volmar-bivane/manual/") + strPage,
        strProgramFolder + QStringLiteral("bivane.html"),
    };
    for (const QString& strCandidate : arrCandidates)
        if (QFileInfo(strCandidate).isFile())
            return QDir::cleanPath(strCandidate);
    return arrCandidates[0];
}
