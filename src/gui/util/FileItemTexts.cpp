#include "util/FileItemTexts.h"

#include "util/Format.h"
#include "util/ViewHelpers.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The short time formats of a few locales carry seconds; the column never shows them. Some (zh_TW)
// name the time of day with the letter "B", which QLocale does not know and would print as it is: it
// becomes Qt's "AP" (上午 / 下午), outside quoted text.
QString TimeFormatWithoutSeconds(const QLocale& locale) {
    QString strFormat = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression reSeconds(QStringLiteral("[^hHmaApPt]?s+(\\.z+)?"));
    strFormat.remove(reSeconds);
    QString strResult;
    bool bQuoted = false;
    for (const QChar c : strFormat) {
        if (c == QLatin1Char('\''))
            bQuoted = !bQuoted;
        if (c == QLatin1Char('B') && !bQuoted)
            strResult += QStringLiteral("AP");
        else
            strResult += c;
    }
    return strResult;
}

} // namespace

CFileItemTexts::CFileItemTexts()
    : m_strDateFormat(DateFormatWithLongYear(m_locale)), m_strTimeFormat(TimeFormatWithoutSeconds(m_locale)) {
}

void CFileItemTexts::SetLocale(const QLocale& locale) {
    m_locale = locale;
    m_strDateFormat = DateFormatWithLongYear(m_locale);
    m_strTimeFormat = TimeFormatWithoutSeconds(m_locale);
}

QString CFileItemTexts::SizeText(const CFileItem& item) const {
    // The pane's texts: they keep the pane's translation context.
    if (IsParentEntry(item))
        return QCoreApplication::translate("CFileView", "[上層目錄]");
    if (item.m_bFolder)
        return QCoreApplication::translate("CFileView", "[子目錄]");
    return QString::fromStdString(FormatSizeKB(item.m_nSize));
}

QString CFileItemTexts::DateText(const CFileItem& item) const {
    if (IsParentEntry(item) && item.m_nModified == 0)
        return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(item.m_nModified);
    return m_locale.toString(time.date(), m_strDateFormat) + QLatin1Char(' ') +
           m_locale.toString(time.time(), m_strTimeFormat);
}

QString CFileItemTexts::DateTimeText(const QDateTime& time, const QLocale& locale) {
    return locale.toString(time.date(), DateFormatWithLongYear(locale)) + QLatin1Char(' ') +
           locale.toString(time.time(), TimeFormatWithoutSeconds(locale));
}
