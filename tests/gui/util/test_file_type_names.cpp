#include "util/FileTypeNames.h"
#include "util/ShellHelpers.h"

#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The remembered types must be exactly what the database says of each name, whatever came before:
// names that share an ending, names the special patterns speak of, case, hidden names.
TEST(FileTypeNames, EveryNameGetsTheTypeTheDatabaseGivesItAlone) {
    const QStringList arrNames = {
        QStringLiteral("a.txt"),        QStringLiteral("CMakeLists.txt"),
        QStringLiteral("b.txt"),        QStringLiteral("x.tar.gz"),
        QStringLiteral("y.gz"),         QStringLiteral("z.tar.gz"),
        QStringLiteral("Makefile"),     QStringLiteral("makefile.am"),
        QStringLiteral("other.am"),     QStringLiteral("README"),
        QStringLiteral("README.md"),    QStringLiteral("README2.md"),
        QStringLiteral("notes.md"),     QStringLiteral("core"),
        QStringLiteral("plain"),        QStringLiteral("other"),
        QStringLiteral("foo~"),         QStringLiteral("bar~"),
        QStringLiteral("a.txt~"),       QStringLiteral("a.C"),
        QStringLiteral("a.c"),          QStringLiteral(".bashrc"),
        QStringLiteral(".hidden.txt"),  QStringLiteral("photo.JPG"),
        QStringLiteral("photo.jpg"),    QStringLiteral("001.vdr"),
        QStringLiteral("abc.vdr"),      QStringLiteral("lib.so.1"),
        QStringLiteral("unknown.zzqq"), QStringLiteral("UNKNOWN.ZZQQ"),
    };
    // Twice over, in both orders, so that each name is met once first and once after its neighbours.
    for (bool bReversed : {false, true}) {
        CFileTypeNames names;
        QStringList arrOrder = arrNames + arrNames;
        if (bReversed)
            std::reverse(arrOrder.begin(), arrOrder.end());
        for (const QString& strName : arrOrder)
            EXPECT_EQ(names.Lookup(strName).toStdString(), GetFileTypeNameOfFile(strName).toStdString())
                << strName.toStdString() << (bReversed ? " (reversed)" : "");
    }
}

} // namespace
