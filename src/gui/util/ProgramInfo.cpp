#include "util/ProgramInfo.h"

#include <QDir>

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
