#pragma once

#include <QColor>
#include <QListWidget>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

// The list of a trace bar: one line of text a row, each row in its own text
// colour; selected rows are drawn in the highlight colours, and every row is one line high.
class CColorListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CColorListBox(QWidget* pParent = nullptr);

    // Appends a row in colour clr; its index.
    int AddString(const QString& strText, const QColor& clr);
    QColor RowColor(int nRow) const;
    // The height of every row.
    int RowHeight() const;
    // The selected rows' texts, top to bottom, one a line; what Ctrl+C and the menu's Copy put on the
    // clipboard.
    QString SelectedText() const;
    void CopySelection();

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
};

// The strip under an FTP pane with the pane's conversation with its server. Rows 0 to 6 of
// the bar are a border strip, whose top 4 rows are a handle: dragging it up or down changes the bar's
// height, applied when the button is released. The colour list fills the rest.
class CTraceBar : public QWidget {
    Q_OBJECT
public:
    // The most lines the list keeps; the oldest go first.
    static constexpr int kMaxLines = 256;
    static constexpr int kDefaultHeight = 75;
    static constexpr int kMinHeight = 25;
    // Rows of the border strip, and of the drag handle at its top.
    static constexpr int kBorderRows = 7;
    static constexpr int kHandleRows = 4;

    explicit CTraceBar(QWidget* pParent = nullptr);
    ~CTraceBar() override;

    // Appends a line in colour clr, after removing the oldest one when the list is full; the new line
    // becomes the current one and is scrolled into view.
    void AddLine(const QString& strText, const QColor& clr);
    int LineCount() const;
    QString LineText(int nLine) const;
    QColor LineColor(int nLine) const;
    void Clear();
    CColorListBox* List() const { return m_pList; }

    // The bar's height in pixels, never below kMinHeight.
    int Height() const { return m_nHeight; }
    void SetHeight(int nHeight);

    // Whether a drag of the handle is in progress, and where its tracker is (bar coordinates).
    bool IsTracking() const { return m_bTracking; }
    QRect TrackerRect() const { return m_rcTracker; }
    // The mouse grab was lost during a drag (the window lost the activation, the bar was hidden, a
    // move came without the button): the drag ends and the height stays.
    void OnCaptureLost();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The height was changed by a drag of the handle.
    void HeightChanged(int nHeight);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

private:
    static bool IsInHandle(const QPoint& pt);
    void ShowTracker();
    void HideTracker();

    CColorListBox* m_pList;
    int m_nHeight = kDefaultHeight;
    bool m_bTracking = false;
    QRect m_rcTracker;
    // Parented to the frame, which may delete it first.
    QPointer<QWidget> m_pTracker;
};
