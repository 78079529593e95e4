#include "frame/AddressComboBox.h"

#include "remote/RemoteAddress.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace {

// QLineEdit leaves Enter unaccepted (for a dialog's default button); its parent QComboBox then hands
// the same key back to the edit, which emits returnPressed a second time. One Enter, one address.
class CAddressEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override {
        QLineEdit::keyPressEvent(pEvent);
        if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
            pEvent->accept();
    }
};

// Qt::UserRole holds the entry's path (QComboBox's item data).
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kIndentRole = Qt::UserRole + 2;

QString WithoutTrailingSlashes(const QString& strPath) {
    qsizetype nEnd = strPath.size();
    while (nEnd > 1 && strPath[nEnd - 1] == QLatin1Char('/'))
        --nEnd;
    return strPath.left(nEnd);
}

bool IsFtpLocation(const QString& strLocation) {
    return IsRemoteAddress(strLocation.toStdString());
}

QString ListTextOf(const QModelIndex& index) {
    const QString strText = index.data(Qt::DisplayRole).toString();
    if (index.data(kKindRole).toInt() != static_cast<int>(CAddressComboBox::EEntryKind::Folder))
        return strText;
    return strText.mid(strText.lastIndexOf(QLatin1Char('/')) + 1);
}

// Draws the entries of the open list: each indented by its level, a folder by its last component.
class CAddressItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        opt.rect.setLeft(opt.rect.left() + IndentOf(option, index));
        QStyledItemDelegate::paint(pPainter, opt, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += IndentOf(option, index);
        // A little air above and below, as a menu's rows have; the list is a short one.
        size.setHeight(qMax(size.height(), option.decorationSize.height() + 6));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(pOption, index);
        pOption->text = ListTextOf(index);
    }

private:
    // Each level moves the row by most of an icon's width, so that a folder's icon sits under the
    // middle of its parent's, as in a tree.
    static int IndentOf(const QStyleOptionViewItem& option, const QModelIndex& index) {
        const int nStep = qMax(8, option.decorationSize.width() * 3 / 4);
        return index.data(kIndentRole).toInt() * nStep;
    }
};

QPixmap PaintGlobe(int nSize) {
    QPixmap pixmap(nSize, nSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rMargin = nSize / 16.0;
    const QRectF rcGlobe(rMargin, rMargin, nSize - 2 * rMargin, nSize - 2 * rMargin);
    const QPointF ptCentre = rcGlobe.center();
    const qreal rRadius = rcGlobe.width() / 2;

    QRadialGradient sea(ptCentre - QPointF(rRadius / 3, rRadius / 3), rRadius * 1.4);
    sea.setColorAt(0, QColor(0x9b, 0xd0, 0xff));
    sea.setColorAt(0.55, QColor(0x3a, 0x86, 0xe0));
    sea.setColorAt(1, QColor(0x17, 0x4e, 0xa6));
    painter.setPen(QPen(QColor(0x12, 0x3f, 0x8a), qMax(1.0, nSize / 20.0)));
    painter.setBrush(sea);
    painter.drawEllipse(rcGlobe);

    // Meridians and parallels, clipped to the globe.
    QPainterPath clip;
    clip.addEllipse(rcGlobe);
    painter.setClipPath(clip);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 190), qMax(1.0, nSize / 22.0)));
    painter.drawEllipse(
        QRectF(ptCentre.x() - rRadius * 0.45, rcGlobe.top(), rRadius * 0.9, rcGlobe.height()));
    painter.drawLine(QPointF(ptCentre.x(), rcGlobe.top()), QPointF(ptCentre.x(), rcGlobe.bottom()));
    painter.drawLine(QPointF(rcGlobe.left(), ptCentre.y()), QPointF(rcGlobe.right(), ptCentre.y()));
    const qreal rParallel = rRadius * 0.55;
    painter.drawLine(QPointF(rcGlobe.left(), ptCentre.y() - rParallel),
                     QPointF(rcGlobe.right(), ptCentre.y() - rParallel));
    painter.drawLine(QPointF(rcGlobe.left(), ptCentre.y() + rParallel),
                     QPointF(rcGlobe.right(), ptCentre.y() + rParallel));
    return pixmap;
}

QIcon VolumeIcon(const QFileIconProvider& provider, EVolumeKind eKind) {
    const QIcon drive = provider.icon(QFileIconProvider::Drive);
    switch (eKind) {
    case EVolumeKind::Removable:
        return QIcon::fromTheme(QStringLiteral("drive-removable-media"), drive);
    case EVolumeKind::Optical:
        return QIcon::fromTheme(QStringLiteral("drive-optical"),
                                QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon));
    case EVolumeKind::Fixed:
        break;
    }
    return drive;
}

} // namespace

CAddressComboBox::CAddressComboBox(QWidget* pParent, bool bEditable) : QComboBox(pParent) {
    setObjectName(QStringLiteral("address"));
    setItemDelegate(new CAddressItemDelegate(this));
    view()->setObjectName(QStringLiteral("addressList"));
    // Without it the list takes the style's list-view icon size, larger than the combo's own, and
    // the volumes' small icons would stand beside scaled-up folders.
    view()->setIconSize(iconSize());
    view()->setTextElideMode(Qt::ElideMiddle);
    if (bEditable) {
        auto* pEdit = new CAddressEdit(this);
        pEdit->setObjectName(QStringLiteral("addressEdit"));
        // Connected before setLineEdit makes QComboBox connect its own handler, and after it again,
        // so that the flag is set exactly while that handler runs (slots run in connection order).
        connect(pEdit, &QLineEdit::editingFinished, this, [this] { m_bFinishingEdit = true; });
        setLineEdit(pEdit);
        connect(pEdit, &QLineEdit::editingFinished, this, [this] { m_bFinishingEdit = false; });
        connect(pEdit, &QLineEdit::returnPressed, this, [this] { emit AddressEntered(lineEdit()->text()); });
        setInsertPolicy(QComboBox::NoInsert);
        // An inline completion would run a typed "/" on into the first folder entry, and Enter would
        // open that folder instead of the one typed.
        setCompleter(nullptr);
    }
    connect(this, &QComboBox::activated, this, &CAddressComboBox::OnActivated);

    const QFileIconProvider provider;
    m_iconFolder = provider.icon(QFileIconProvider::Folder);
    m_iconFtp = FtpIcon();
}

void CAddressComboBox::FillDrives() {
    FillDrives(ListMountedVolumes());
}

void CAddressComboBox::FillDrives(const QList<SVolume>& volumes) {
    clear();
    const QFileIconProvider provider;
    int nRow = 0;
    for (const SVolume& volume : SortVolumes(volumes))
        AddEntry(nRow++, EEntryKind::Volume, VolumeLabel(volume), volume.strMountPath, 0,
                 VolumeIcon(provider, volume.eKind));
    // QComboBox selects the first row added to an empty list; the list starts without a selection.
    setCurrentIndex(-1);
}

void CAddressComboBox::SetLocation(const QString& strLocation) {
    if (strLocation.isEmpty())
        return;
    RemoveFtpEntry();
    int nIndex = -1;
    if (IsFtpLocation(strLocation)) {
        nIndex = count();
        AddEntry(nIndex, EEntryKind::Ftp, strLocation, strLocation, 0, m_iconFtp);
    } else {
        RemoveFolderEntries();
        nIndex = InsertChain(strLocation);
    }
    setCurrentIndex(nIndex);
    setEditText(strLocation);
}

QString CAddressComboBox::GetSelectedPath() const {
    const int nIndex = currentIndex();
    return nIndex < 0 ? QString() : GetEntryPath(nIndex);
}

CAddressComboBox::EEntryKind CAddressComboBox::GetEntryKind(int nIndex) const {
    return static_cast<EEntryKind>(itemData(nIndex, kKindRole).toInt());
}

QString CAddressComboBox::GetEntryPath(int nIndex) const {
    return itemData(nIndex).toString();
}

int CAddressComboBox::GetEntryIndent(int nIndex) const {
    return itemData(nIndex, kIndentRole).toInt();
}

QString CAddressComboBox::GetListText(int nIndex) const {
    return ListTextOf(model()->index(nIndex, modelColumn(), rootModelIndex()));
}

int CAddressComboBox::FindVolume(const QString& strPath) const {
    const QString strClean = QDir::cleanPath(strPath);
    int nBest = -1;
    qsizetype nBestLength = -1;
    for (int i = 0; i < count(); ++i) {
        if (GetEntryKind(i) != EEntryKind::Volume)
            continue;
        const QString strMount = GetEntryPath(i);
        const bool bHolds =
            strClean == strMount ||
            strClean.startsWith(strMount.endsWith(QLatin1Char('/')) ? strMount : strMount + QLatin1Char('/'));
        if (bHolds && strMount.size() > nBestLength) {
            nBest = i;
            nBestLength = strMount.size();
        }
    }
    return nBest;
}

QString CAddressComboBox::VolumeLabel(const SVolume& volume) {
    switch (volume.eKind) {
    case EVolumeKind::Removable:
        return tr("可攜式硬碟 (%1)").arg(volume.strMountPath);
    case EVolumeKind::Optical:
        return tr("光碟機 (%1)").arg(volume.strMountPath);
    case EVolumeKind::Fixed:
        break;
    }
    QString strName = volume.strName;
    if (strName.isEmpty())
        strName = volume.strMountPath == QLatin1String("/") ? tr("系統") : tr("本機磁碟");
    return QStringLiteral("%1 (%2)").arg(strName, volume.strMountPath);
}

QIcon CAddressComboBox::FtpIcon() {
    QIcon icon;
    for (int nSize : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(PaintGlobe(nSize));
    return icon;
}

void CAddressComboBox::wheelEvent(QWheelEvent* pEvent) {
    if (isEditable()) {
        pEvent->ignore();
        return;
    }
    QComboBox::wheelEvent(pEvent);
}

void CAddressComboBox::AddEntry(int nRow, EEntryKind eKind, const QString& strText, const QString& strPath,
                                int nIndent, const QIcon& icon) {
    insertItem(nRow, icon, strText, strPath);
    setItemData(nRow, static_cast<int>(eKind), kKindRole);
    setItemData(nRow, nIndent, kIndentRole);
    if (eKind == EEntryKind::Folder)
        setItemData(nRow, strText, Qt::ToolTipRole);
}

int CAddressComboBox::InsertChain(const QString& strLocation) {
    const int nVolume = FindVolume(strLocation);
    if (nVolume < 0)
        return -1;
    const QString strMount = GetEntryPath(nVolume);
    const QString strClean = QDir::cleanPath(strLocation);
    const QStringList arrNames = strClean.mid(strMount.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString strFolder = WithoutTrailingSlashes(strMount);
    int nRow = nVolume;
    for (qsizetype i = 0; i < arrNames.size(); ++i) {
        if (!strFolder.endsWith(QLatin1Char('/')))
            strFolder += QLatin1Char('/');
        strFolder += arrNames[i];
        const bool bLast = i + 1 == arrNames.size();
        AddEntry(++nRow, EEntryKind::Folder, strFolder, bLast ? strLocation : strFolder,
                 static_cast<int>(i) + 1, m_iconFolder);
    }
    return nRow;
}

void CAddressComboBox::RemoveFolderEntries() {
    for (int i = count() - 1; i >= 0; --i) {
        if (GetEntryKind(i) == EEntryKind::Folder)
            removeItem(i);
    }
}

void CAddressComboBox::RemoveFtpEntry() {
    for (int i = count() - 1; i >= 0; --i) {
        if (GetEntryKind(i) == EEntryKind::Ftp)
            removeItem(i);
    }
}

void CAddressComboBox::OnActivated(int nIndex) {
    if (m_bFinishingEdit || nIndex < 0)
        return;
    const QString strPath = GetEntryPath(nIndex);
    setEditText(strPath);
    emit PathChosen(strPath);
}
