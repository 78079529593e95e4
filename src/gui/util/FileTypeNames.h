#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>

// The type texts of files by name, as GetFileTypeName gives them, fast enough for 100,000 rows.
//
// The MIME database matches a name against about a thousand patterns, some 20 microseconds a name,
// which makes the first sort of a large folder by type take seconds. Nearly every pattern looks at
// the end of the name only ("*.tar.gz", "*~"), so names that end alike from their first dot on have
// the same type; that type is looked up once, for a stand-in name with the same ending, and kept.
// Names one of the few other patterns matches ("Makefile", "README*", "CMakeLists.txt",
// "[0-9][0-9][0-9].vdr", and "*~" for names without a dot) are looked up by their own name, once per
// pattern and ending.
//
// For the window thread only.
class CFileTypeNames {
public:
    CFileTypeNames();

    // The type text of the file strName (a name, not a path).
    QString Lookup(const QString& strName);

    // The one the panes share.
    static CFileTypeNames& Shared();

private:
    QRegularExpression m_namePatterns;    // the database's patterns that are not about the ending alone
    QRegularExpression m_dotlessPatterns; // its ending patterns without a dot ("*~")
    QHash<QString, QString> m_mapByKey;   // the ending, and the pattern that matched the name if any
};
