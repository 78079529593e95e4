#include "util/FileTypeNames.h"

#include "util/ShellHelpers.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The patterns of the shared MIME database that do not begin with "*" (literal names and prefixes),
// and those that do but hold no dot ("*~", "*,v"): the only ones a name without a dot can match.
// globs2 lines are "weight:type:pattern[:flags]".
void ReadPatterns(QStringList& arrNamePatterns, QStringList& arrDotlessPatterns) {
    const QStringList arrFiles =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/globs2"));
    for (const QString& strFile : arrFiles) {
        QFile file(strFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!file.atEnd()) {
            const QString strLine = QString::fromUtf8(file.readLine()).trimmed();
            if (strLine.isEmpty() || strLine.startsWith(QLatin1Char('#')))
                continue;
            const QStringList arrFields = strLine.split(QLatin1Char(':'));
            if (arrFields.size() < 3 || arrFields[2].isEmpty())
                continue;
            const QString& strPattern = arrFields[2];
            if (!strPattern.startsWith(QLatin1Char('*')))
                arrNamePatterns.push_back(QRegularExpression::wildcardToRegularExpression(strPattern));
            else if (!strPattern.contains(QLatin1Char('.')))
                arrDotlessPatterns.push_back(QRegularExpression::wildcardToRegularExpression(strPattern));
        }
    }
}

QRegularExpression AnyOf(QStringList arrPatterns) {
    // Without a database every name is looked up alone, which is correct, only slower.
    if (arrPatterns.isEmpty())
        arrPatterns.push_back(QStringLiteral(".*"));
    // One group per pattern, so that a match tells which pattern it was.
    QRegularExpression re(QLatin1Char('(') + arrPatterns.join(QStringLiteral(")|(")) + QLatin1Char(')'),
                          QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

} // namespace

CFileTypeNames::CFileTypeNames() {
    QStringList arrNamePatterns;
    QStringList arrDotlessPatterns;
    ReadPatterns(arrNamePatterns, arrDotlessPatterns);
    m_namePatterns = AnyOf(arrNamePatterns);
    m_dotlessPatterns = AnyOf(arrDotlessPatterns);
}

CFileTypeNames& CFileTypeNames::Shared() {
    static CFileTypeNames s_names;
    return s_names;
}

QString CFileTypeNames::Lookup(const QString& strName) {
    // From the first dot on, ".bashrc" whole. Case matters in the ending, as it does to some patterns
    // ("*.C" is C++, "*.c" is C).
    const qsizetype iDot = strName.indexOf(QLatin1Char('.'));
    QString strKey = iDot < 0 ? QString() : strName.mid(iDot);
    // A name one of the few other patterns matches is looked up itself, and its type serves the names
    // with the same ending that the same pattern matches; for all others a stand-in name does.
    bool bStandIn = true;
    QRegularExpressionMatch match = m_namePatterns.match(strName);
    if (!match.hasMatch() && iDot < 0)
        match = m_dotlessPatterns.match(strName);
    if (match.hasMatch()) {
        bStandIn = false;
        strKey += QChar(iDot < 0 ? 1 : 0) + QString::number(match.lastCapturedIndex());
    }
    const auto it = m_mapByKey.constFind(strKey);
    if (it != m_mapByKey.constEnd())
        return *it;
    const QString strType = GetFileTypeNameOfFile(bStandIn ? QLatin1Char('x') + strKey : strName);
    m_mapByKey.insert(strKey, strType);
    return strType;
}
