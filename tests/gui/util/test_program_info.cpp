#include "util/ProgramInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// F1 opens the manual in the interface language: the one the build leaves beside the program first,
// the installed one next, the single page of the first versions last.
TEST(ManualFile, TheManualBesideTheProgramInTheInterfaceLanguage) {
    struct SCase {
        const char* pszName;
        std::vector<std::string> arrFiles; // below the temporary root; the program is in root/bin/
        ELanguage eLanguage;
        std::string strExpected;
    };
    const SCase arrCases[] = {
        {"the build's, Chinese",
         {"bin/manual/zh_TW/index.html", "bin/manual/en/index.html"},
         ELanguage::Chinese,
         "bin/manual/zh_TW/index.html"},
        {"the build's, English",
         {"bin/manual/zh_TW/index.html", "bin/manual/en/index.html"},
         ELanguage::English,
         "bin/manual/en/index.html"},
        {"installed",
         {"share/doc/volmar-bivane/manual/en/index.html"},
         ELanguage::English,
         "share/doc/volmar-bivane/manual/en/index.html"},
        {"the build's before the installed one",
         {"bin/manual/en/index.html", "share/doc/volmar-bivane/manual/en/index.html"},
         ELanguage::English,
         "bin/manual/en/index.html"},
        {"only the single page", {"bin/bivane.html"}, ELanguage::Chinese, "bin/bivane.html"},
        {"another language only is no page of this one",
         {"bin/manual/zh_TW/index.html", "bin/bivane.html"},
         ELanguage::English,
         "bin/bivane.html"},
        {"nothing there", {}, ELanguage::English, "bin/manual/en/index.html"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const std::string strRoot = root.path().toStdString() + "/";
        QDir().mkpath(root.path() + QStringLiteral("/bin"));
        for (const std::string& strFile : c.arrFiles) {
            QDir().mkpath(QFileInfo(QString::fromStdString(strRoot + strFile)).path());
            std::ofstream(strRoot + strFile) << "<html></html>";
        }
        EXPECT_EQ(ManualFile(c.eLanguage, QString::fromStdString(strRoot + "bin/")).toStdString(),
                  strRoot + c.strExpected);
    }
}

} // namespace
