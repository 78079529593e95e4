// A local pane over a folder of 100,000 files, as a user meets it: the time from Browse to the first
// painted list, the memory of a row, a sort by each column in both directions, scrolling page by page,
// and the folder monitor's scan of the unchanged folder. Prints figures; run it in a Release build,
// on one core for the goals (taskset -c 0).
//
//   bench_shell_view [FILES] [FOLDER]
//
// The folder is made under the system's temporary folder (or FOLDER) and removed at the end.

#include "local/FolderSnapshot.h"
#include "panes/ShellView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Counts the paints of the list's viewport, so that "first paint" is the moment the rows were drawn.
class CPaintCounter : public QObject {
public:
    int m_nPaints = 0;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint)
            ++m_nPaints;
        return QObject::eventFilter(pWatched, pEvent);
    }
};

void MakeFolder(const fs::path& folder, int nFiles) {
    static constexpr const char* kStems[] = {"IMG_", "Report ", "notes-", "a", "Quarterly Results ",
                                             "lib",  "README",  "_draft"};
    static constexpr const char* kExtensions[] = {".jpg",  ".txt", ".tar.gz", "",
                                                  ".html", ".pdf", ".cpp",    ".h"};
    fs::create_directories(folder);
    char szName[128];
    for (int i = 0; i < nFiles; ++i) {
        if (i % 50 == 0) {
            std::snprintf(szName, sizeof szName, "folder %06d", i);
            fs::create_directory(folder / szName);
            continue;
        }
        std::snprintf(szName, sizeof szName, "%s%06d%s", kStems[i % 8], (i * 7919) % 1000000,
                      kExtensions[(i / 8) % 8]);
        const int fd = open((folder / szName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            // Sizes vary so that the size sort has work; most files stay empty to keep the folder cheap.
            if (i % 10 == 0 && ftruncate(fd, static_cast<off_t>((i * 131) % 5000000)) != 0)
                std::perror("ftruncate");
            close(fd);
        }
    }
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

double Ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int TypedRows(CShellView& view) {
    int nTyped = 0;
    for (int nRow = 0; nRow < view.Model()->rowCount(); ++nRow)
        nTyped += view.Model()->ItemAt(nRow)->m_strType.empty() ? 0 : 1;
    return nTyped;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int nFiles = argc > 1 ? std::atoi(argv[1]) : 100000;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const fs::path folder = base / ("bivane-bench-pane-" + std::to_string(getpid()));

    QElapsedTimer timer;
    timer.start();
    MakeFolder(folder, nFiles);
    std::printf("folder: %s, %d entries, made in %.0f ms\n", folder.c_str(), nFiles, Ms(timer));

    // Once to warm the kernel's caches, as a folder the user has looked at before is.
    {
        CFolderSnapshot warm(folder.string());
        warm.Scan(
            true, [] { return false; }, [](EFolderChange, const std::string&) {});
    }

    CLocalOperations operations;
    CShellView view(operations);
    view.resize(1000, 700);
    CPaintCounter counter;
    view.DetailsView()->viewport()->installEventFilter(&counter);
    view.show();
    QApplication::processEvents();

    const std::size_t nHeapBefore = HeapInUse();
    const int nPaintsBefore = counter.m_nPaints;
    timer.restart();
    view.Browse(QString::fromStdString(folder.string()));
    const double msBrowse = Ms(timer);
    for (int i = 0; i < 1000 && counter.m_nPaints == nPaintsBefore; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double msFirstPaint = Ms(timer);
    const std::size_t nHeapAfter = HeapInUse();
    const int nRows = view.Model()->rowCount();
    std::printf("\nBrowse (snapshot, listing, sort, select)   %8.1f ms\n", msBrowse);
    std::printf("Browse to first paint                       %8.1f ms\n", msFirstPaint);
    std::printf("rows %d, heap per row %.0f bytes (rows, model, snapshot of the monitor)\n", nRows,
                static_cast<double>(nHeapAfter - nHeapBefore) / nRows);
    std::printf("type texts looked up after the first paint: %d rows\n", TypedRows(view));

    std::printf("\nsort (rows, layout change, selection kept)  ascending  descending\n");
    static constexpr const char* kColumns[] = {"name", "size", "type", "modified"};
    for (int nColumn = 0; nColumn < 4; ++nColumn) {
        double arrMs[2];
        for (int nDirection = 0; nDirection < 2; ++nDirection) {
            CFileView::SetSortAscending(nDirection == 0);
            timer.restart();
            view.Sort(nColumn);
            arrMs[nDirection] = Ms(timer);
        }
        std::printf("  %-9s                                 %7.1f ms  %7.1f ms\n", kColumns[nColumn],
                    arrMs[0], arrMs[1]);
    }
    CFileView::SetSortAscending(true);
    view.Sort(0);
    QApplication::processEvents();

    // Scrolling: a page down and a repaint, over the first 200 pages.
    QScrollBar* pBar = view.DetailsView()->verticalScrollBar();
    const int nPageStep = std::max(1, pBar->pageStep());
    const int nTypedBefore = TypedRows(view);
    std::vector<double> arrPageMs;
    for (int nPage = 0; nPage < 200 && pBar->value() < pBar->maximum(); ++nPage) {
        timer.restart();
        pBar->setValue(pBar->value() + nPageStep);
        view.DetailsView()->viewport()->repaint();
        arrPageMs.push_back(Ms(timer));
    }
    std::sort(arrPageMs.begin(), arrPageMs.end());
    if (!arrPageMs.empty())
        std::printf(
            "\nscroll a page and repaint: median %.2f ms, worst %.2f ms over %zu pages (%d rows a page); "
            "type texts looked up meanwhile: %d\n",
            arrPageMs[arrPageMs.size() / 2], arrPageMs.back(), arrPageMs.size(), nPageStep,
            TypedRows(view) - nTypedBefore);

    // The monitor: the snapshot the pane takes, and a scan of the folder without changes.
    CFolderSnapshot snapshot(folder.string());
    timer.restart();
    snapshot.Scan(
        true, [] { return false; }, [](EFolderChange, const std::string&) {});
    const double msSnapshot = Ms(timer);
    int nReports = 0;
    timer.restart();
    snapshot.Scan(
        false, [] { return false; }, [&](EFolderChange, const std::string&) { ++nReports; });
    std::printf("\nmonitor: snapshot %.1f ms, scan of the unchanged folder %.1f ms (%d reports)\n",
                msSnapshot, Ms(timer), nReports);

    view.Browse(QString::fromStdString(base.string()));
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
