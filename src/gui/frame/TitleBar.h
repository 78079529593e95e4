#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

// The caption strip above a pane's view. It shows the pane's location and is drawn like an
// active or inactive window caption, so that the user sees which pane has the focus. It is always one
// caption high (the style's title bar height) and as wide as its frame, which its layout gives it.
//
// A left or right press asks for the keyboard focus to go into the pane (Pressed); the pane frame
// passes it to its view's list. The bar itself never takes the focus.
class CTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit CTitleBar(QWidget* pParent = nullptr);

    void SetActive(bool bActive);
    bool IsActive() const { return m_bActive; }
    void SetText(const QString& strText);
    const QString& Text() const { return m_strText; }
    // A small icon before the text (a folder for a local pane, a network drive for an FTP pane).
    void SetIcon(const QIcon& icon);

    // The height of one window caption in this widget's style and font.
    int CaptionHeight() const;
    // The text as drawn: elided in the middle when the bar is too narrow for all of it.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Pressed();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void UpdateHeight();
    QRect TextRect() const;
    QFont CaptionFont() const;

    bool m_bActive = false;
    QString m_strText;
    QIcon m_icon;
};
