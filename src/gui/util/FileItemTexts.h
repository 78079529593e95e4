#pragma once

#include "local/FileItem.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The size and date texts of a row as the panes write them; the find results and the properties
// dialog write theirs with the same, so that one file reads alike in every window.
class CFileItemTexts {
public:
    CFileItemTexts();

    // The locale of the date texts; the system's unless set.
    void SetLocale(const QLocale& locale);

    // "[上層目錄]" for "..", "[子目錄]" for a folder, else the size in KB.
    QString SizeText(const CFileItem& item) const;
    // Empty for a made-up ".." row, which has no time of its own.
    QString DateText(const CFileItem& item) const;
    // A time as the date column writes it in that locale: its short date with the year in full, and
    // its time without seconds.
    static QString DateTimeText(const QDateTime& time, const QLocale& locale = QLocale::system());

private:
    QLocale m_locale = QLocale::system();
    QString m_strDateFormat; // m_locale's short date with a four-digit year
    QString m_strTimeFormat; // m_locale's short time without seconds
};
