#include "QPanoDeviceCfgDlg.h"
#include "ui_QPanoDeviceCfgDlg.h"

#include "NetMonitorLogic.h"
#include "VelHalApi.h"
#include "common/FramelessPanel.h"
#include "panorama/PanoImageBound.h"
#include "panorama/QPanoramaInfo.h"

#include "QAppDir.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

namespace {
constexpr int PreviewSize = 24;
// Longest serial a station reports: the field is wide enough to show all of it.
constexpr int SerialDigits = 24;
}
#include "history/QSiteHistory.h"

QPanoDeviceCfgDlg::QPanoDeviceCfgDlg(VelHalApi *api, QString serial, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QPanoDeviceCfgDlg)
    , m_api(api)
    , m_serial(serial)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    const QStringList images = panoImageNames(QAppDir::filePath(QStringLiteral("\\panorama\\images\\")));
    for (QLineEdit *edit : { ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg })
        addImagePicker(edit, images);
    // The pickers (each a combo holding its line edit) are made after the form: Tab still runs through the
    // fields in the form's order.
    const QList<QWidget *> order { ui->m_editSerial,
                                   ui->m_editX,
                                   ui->m_editY,
                                   ui->m_editWidth,
                                   ui->m_editHeight,
                                   ui->m_editOnlineImg->parentWidget(),
                                   ui->m_editOfflineImg->parentWidget(),
                                   ui->m_editMaintenanceImg->parentWidget(),
                                   ui->m_comMaintenanceStatus,
                                   ui->m_editName,
                                   ui->m_btnSet };
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    const QFontMetrics metrics(ui->m_editSerial->font());
    ui->m_editSerial->setMinimumWidth(metrics.horizontalAdvance(QString(SerialDigits, QLatin1Char('0')))
                                      + 4 * metrics.averageCharWidth());

    ui->m_comMaintenanceStatus->addItem(tr("正常使用"));
    ui->m_comMaintenanceStatus->addItem(tr("维护中"));

    if (!m_serial.isEmpty()) {
        ui->m_editSerial->setText(m_serial);
        ui->m_editSerial->setEnabled(false);
        ui->m_editX->setText(QString::number(m_api->getPanoBsRx(m_serial)));
        ui->m_editY->setText(QString::number(m_api->getPanoBsRy(m_serial)));
        ui->m_editWidth->setText(QString::number(m_api->getPanoBsWidth(m_serial)));
        ui->m_editHeight->setText(QString::number(m_api->getPanoBsHeight(m_serial)));
        ui->m_editOnlineImg->setText(panoImageFileName(m_api->getPanoBsOnlineImagePath(m_serial)));
        ui->m_editOfflineImg->setText(panoImageFileName(m_api->getPanoBsOfflineImagePath(m_serial)));
        ui->m_editMaintenanceImg->setText(panoImageFileName(m_api->getPanoBsMaintenanceImagePath(m_serial)));
        // A use status outside 1 and 2 leaves the combo without selection (index -1).
        const int index = int(m_api->getPanoUseStatus(m_serial)) - 1;
        ui->m_comMaintenanceStatus->setCurrentIndex(index >= 0 && index < 2 ? index : -1);
        ui->m_editName->setText(m_api->getPanoBsName(m_serial));
    } else {
        ui->m_editSerial->setEnabled(true);
        ui->m_comMaintenanceStatus->setCurrentIndex(0);
    }
}

QPanoDeviceCfgDlg::~QPanoDeviceCfgDlg()
{
    delete ui;
}

void QPanoDeviceCfgDlg::addImagePicker(QLineEdit *edit, const QStringList &names)
{
    // The line edit stays the field (its name, its text): the list only fills it.
    int row = -1;
    QFormLayout::ItemRole role;
    ui->formLayout->getWidgetPosition(edit, &row, &role);
    ui->formLayout->removeWidget(edit);
    auto *box = new QWidget(this);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *combo = new QComboBox(box);
    combo->setObjectName(edit->objectName() + QStringLiteral("List"));
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->setIconSize(QSize(16, 16));
    const qint64 bound = PanoImageBound::maxPixels(PanoImageBound::Kind::Station);
    for (const QString &name : names) {
        QString refusal;
        const QPixmap image = QPixmap::fromImage(PanoImageBound::read(panoImageFilePath(name), bound, &refusal));
        combo->addItem(QIcon(image.isNull() ? image
                                            : image.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation)),
                       name);
    }
    combo->setLineEdit(edit);
    combo->setCurrentIndex(-1);
    edit->clear();
    auto *preview = new QLabel(box);
    preview->setObjectName(edit->objectName() + QStringLiteral("Preview"));
    preview->setFixedSize(PreviewSize, PreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    layout->addWidget(combo, 1);
    layout->addWidget(preview);
    ui->formLayout->setWidget(row, QFormLayout::FieldRole, box);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { showImagePreview(edit); });
    showImagePreview(edit);
}

void QPanoDeviceCfgDlg::showImagePreview(QLineEdit *edit)
{
    auto *preview = findChild<QLabel *>(edit->objectName() + QStringLiteral("Preview"));
    if (!preview)
        return;
    const QString name = edit->text();
    if (name.isEmpty()) {
        preview->clear();
        preview->setToolTip(QString());
        edit->setStyleSheet(QString());
        return;
    }
    const QString path = panoImageFilePath(name);
    QString refusal;
    const QPixmap image = QPanoramaInfo::isConfinedImageName(name) && QFileInfo(path).isFile()
        ? QPixmap::fromImage(
            PanoImageBound::read(path, PanoImageBound::maxPixels(PanoImageBound::Kind::Station), &refusal))
        : QPixmap();
    if (image.isNull()) {
        preview->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(PreviewSize, PreviewSize));
        preview->setToolTip(refusal.isEmpty() ? tr("全景图片目录中没有图片“%1”").arg(name) : refusal);
        edit->setStyleSheet(QStringLiteral("QLineEdit { color: #d01010; }"));
    } else {
        preview->setPixmap(image.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        preview->setToolTip(name);
        edit->setStyleSheet(QString());
    }
}

QStringList QPanoDeviceCfgDlg::missingImages() const
{
    QStringList missing;
    for (const QLineEdit *edit : { ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg }) {
        if (!QFileInfo(panoImageFilePath(edit->text())).isFile() && !missing.contains(edit->text()))
            missing << edit->text();
    }
    return missing;
}

void QPanoDeviceCfgDlg::on_m_btnClose_clicked()
{
    close();
}

void QPanoDeviceCfgDlg::on_m_btnSet_clicked()
{
    const QLineEdit *required[]
        = { ui->m_editSerial, ui->m_editX,         ui->m_editY,          ui->m_editWidth,
            ui->m_editHeight, ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg };
    for (const QLineEdit *edit : required) {
        if (edit->text().isEmpty()) {
            QMessageBox::warning(this, tr("警告"), tr("禁止存在空白。"), QMessageBox::Ok);
            return;
        }
    }
    // Image names are files in the panorama image folder, never a path to somewhere else.
    for (const QLineEdit *edit : { ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg }) {
        if (!QPanoramaInfo::isConfinedImageName(edit->text())) {
            QMessageBox::warning(this, tr("警告"),
                                 tr("图片名称只能是全景图片目录中的文件，不能是绝对路径，也不能包含“..”。"),
                                 QMessageBox::Ok);
            return;
        }
    }
    // An image may be copied into the folder later, so a missing one is the operator's call, made knowingly.
    const QStringList missing = missingImages();
    if (!missing.isEmpty()
        && QMessageBox::question(this, tr("警告"),
                                 tr("全景图片目录中没有以下图片：\n%1\n保存后基站在全景图上将不显示图片。仍然保存吗？")
                                     .arg(missing.join(QLatin1Char('\n'))),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;
    const QString serial = ui->m_editSerial->text();
    const QSiteHistory::SourceScope source(m_api->history(), tr("联网管理"));
    // A serial already on the map has its row replaced, so the table keeps one row per serial.
    m_api->DeletePanoBs(serial);
    const int saved = m_api->AddPanoBs(
        serial, ui->m_editX->text().toInt(), ui->m_editY->text().toInt(), ui->m_editWidth->text().toInt(),
        ui->m_editHeight->text().toInt(), ui->m_editOnlineImg->text(), ui->m_editOfflineImg->text(),
        ui->m_editMaintenanceImg->text(), PANO_DEV_DB_USE_STATUS_TYPE(ui->m_comMaintenanceStatus->currentIndex() + 1),
        ui->m_editName->text());
    // The form stays open with what was typed, for another try.
    if (saved != 0) {
        QMessageBox::warning(this, tr("警告"),
                             tr("基站 %1 的位置无法保存：全景图数据库无法写入。请检查数据目录后重试。").arg(serial));
        return;
    }
    close();
}

void QPanoDeviceCfgDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    paintFramelessPanel(this, isMaximized());
}
