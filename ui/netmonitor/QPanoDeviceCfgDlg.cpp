/*
 * Edits the placement of one station, or places a new one when the dialog is opened with an empty
 * serial. The constructor rebuilds the designer form first (image lists with previews, known
 * devices, map, error line) and only then loads stored values, because building the image lists
 * clears their fields. Typing, a click on the map and a picked device all end up as text in the
 * line edits, which are the only state that is saved. The save slot runs checkFields, asks about
 * missing images, writes through the facade and closes the dialog on success.
 */
#include "QPanoDeviceCfgDlg.h"
#include "ui_QPanoDeviceCfgDlg.h"

#include "NetMonitorLogic.h"
#include "VelHalApi.h"
#include "common/FramelessPanel.h"
#include "common/WindowFit.h"
#include "panorama/PanoImageBound.h"
#include "panorama/QPanoramaInfo.h"

#include "QAppDir.h"
#include "QPanoMapPicker.h"
#include "catalogue/QNameTable.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

#include <algorithm>

namespace {
// Side in pixels of the square that holds a preview; the thumbnails in the image lists are scaled
// to the same size.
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
    placeFramelessPanelOnShow(this);
    // The form scrolls on a short screen (1920x1080 at twice the scale); the title and the buttons stay.
    WindowFit::scrollLayoutItem(ui->verticalLayout, ui->verticalLayout->indexOf(ui->formLayout));

    const QStringList images = panoImageNames(QAppDir::filePath(QStringLiteral("\\panorama\\images\\")));
    // Kept for knownDevicePicked, which chooses the images of a device type from these names.
    m_imageNames = images;
    // Has to run before the stored image names are set further down: addImagePicker clears each
    // edit, and it connects the preview that those later setText calls refresh.
    for (QLineEdit *edit : { ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg })
        addImagePicker(edit, images);
    // Only a new station can take its serial from the list; for an existing one the serial is
    // fixed and its field is disabled below.
    if (m_serial.isEmpty())
        addKnownDevices();
    addMapPicker();
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("m_labError"));
    m_error->setStyleSheet(QStringLiteral("QLabel#m_labError { color: #d01010; }"));
    m_error->setWordWrap(true);
    m_error->hide();
    // Inserted in front of the button row after addMapPicker has put the map there, so the message
    // appears between the map and the buttons.
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->horizontalLayout), m_error);
    // The pickers (each a combo holding its line edit) are made after the form: Tab still runs through the
    // fields in the form's order.
    QList<QWidget *> order { ui->m_editSerial,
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
    if (m_knownDevices)
        order.prepend(m_knownDevices);
    // setTabOrder links one pair at a time, so the pairs must overlap and run from first to last
    // to form a single chain.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    // Room for 24 zeros in the field's own font, plus four average characters for the frame and
    // margins.
    const QFontMetrics metrics(ui->m_editSerial->font());
    ui->m_editSerial->setMinimumWidth(metrics.horizontalAdvance(QString(SerialDigits, QLatin1Char('0')))
                                      + 4 * metrics.averageCharWidth());

    // The order of these two entries is part of the data: row 0 stands for use status 1 and row 1
    // for status 2. Loading subtracts one and saving adds it back, so a new entry may only go at
    // the end, and the range check on loading must grow with it.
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
    // Marks the middle of the station's image, while the fields hold its top left corner: x 100
    // with width 50 puts the marker at 125. An empty or unreadable size counts as 0; without a
    // readable x and y the marker goes to (-1, -1). It uses m_mapPicker, so addMapPicker must have
    // run.
    auto mark = [this] {
        const int w = ui->m_editWidth->text().toInt();
        const int h = ui->m_editHeight->text().toInt();
        bool okX = false;
        bool okY = false;
        const int x = ui->m_editX->text().toInt(&okX);
        const int y = ui->m_editY->text().toInt(&okY);
        m_mapPicker->setMarker(okX && okY ? QPoint(x + w / 2, y + h / 2) : QPoint(-1, -1));
    };
    // textEdited reports typing only, not setText, so the values loaded above need the explicit
    // call to mark() below.
    for (QLineEdit *edit : { ui->m_editX, ui->m_editY, ui->m_editWidth, ui->m_editHeight })
        connect(edit, &QLineEdit::textEdited, this, mark);
    mark();
}

// Offers the devices heard from so far as a shortcut for filling in the form. Entry 0 means typing
// by hand; each further entry carries its serial, device type and name in three consecutive user
// roles, which knownDevicePicked reads back.
void QPanoDeviceCfgDlg::addKnownDevices()
{
    m_knownDevices = new QComboBox(this);
    m_knownDevices->setObjectName(QStringLiteral("m_comKnownDevice"));
    m_knownDevices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_knownDevices->setMinimumContentsLength(20);
    m_knownDevices->addItem(tr("（手动输入序列号）"));
    // Devices that have reported since start and are not on the map yet: placing one already there would
    // replace its placement.
    const QStringList placed = m_api->getPanoAllBsSrial();
    const QNameTable names;
    for (const VelStationState &station : m_api->getAllBsStates()) {
        if (station.serial.isEmpty() || placed.contains(station.serial))
            continue;
        const QString name = names.getNameBySerial(station.serial);
        const QString type = panoDeviceTypeName(station.config.DevType);
        // A device without an entry in the name table is listed by serial and type alone. Its
        // empty name is stored too, so that picking it leaves the name field untouched.
        m_knownDevices->addItem(name.isEmpty() ? tr("%1 · %2").arg(station.serial, type)
                                               : tr("%1（%2）· %3").arg(name, station.serial, type));
        const int at = m_knownDevices->count() - 1;
        m_knownDevices->setItemData(at, station.serial, Qt::UserRole);
        m_knownDevices->setItemData(at, int(station.config.DevType), Qt::UserRole + 1);
        m_knownDevices->setItemData(at, name, Qt::UserRole + 2);
    }
    // A count of 1 means that only the entry for typing by hand is there.
    if (m_knownDevices->count() == 1)
        m_knownDevices->setToolTip(tr("没有尚未放置的已知设备：请输入序列号"));
    else
        m_knownDevices->setToolTip(tr("选择设备后序列号、名字和图片会自动填写"));
    ui->formLayout->insertRow(0, tr("已知设备："), m_knownDevices);
    // activated fires only when the user chooses an entry, also when it is the current one again,
    // so picking a device a second time fills the fields once more.
    connect(m_knownDevices, QOverload<int>::of(&QComboBox::activated), this, &QPanoDeviceCfgDlg::knownDevicePicked);
}

void QPanoDeviceCfgDlg::knownDevicePicked(int index)
{
    // Going back to typing by hand keeps what the fields already hold.
    if (index <= 0)
        return;
    const QString serial = m_knownDevices->itemData(index, Qt::UserRole).toString();
    const int devType = m_knownDevices->itemData(index, Qt::UserRole + 1).toInt();
    const QString name = m_knownDevices->itemData(index, Qt::UserRole + 2).toString();
    ui->m_editSerial->setText(serial);
    if (!name.isEmpty())
        ui->m_editName->setText(name);
    // Images typed by hand stay; those the previous pick filled follow the new device's type.
    const QStringList images = panoTypeImageNames(devType, m_imageNames);
    QLineEdit *edits[] = { ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg };
    // A field is overwritten when it is empty or still holds what the previous pick put there. If
    // that pick set a.png, the next one may replace it, but a typed c.png stays. On the first pick
    // m_typeImages is empty and value(i) yields an empty string, so only empty fields are filled.
    for (int i = 0; i < 3 && i < images.size(); ++i) {
        if (edits[i]->text().isEmpty() || edits[i]->text() == m_typeImages.value(i))
            edits[i]->setText(images.at(i));
    }
    // Remembered after the loop, since the loop compares the fields with the previous pick's
    // names.
    m_typeImages = images;
    // The size is suggested from the first image, and only while both size fields are empty, so a
    // typed width or height is not replaced. QImageReader::size() does not need the whole picture
    // decoded where the format allows it; an invalid size leaves the fields empty.
    if (!images.isEmpty() && ui->m_editWidth->text().isEmpty() && ui->m_editHeight->text().isEmpty()) {
        const QSize size = QImageReader(panoImageFilePath(images.first())).size();
        if (size.isValid()) {
            ui->m_editWidth->setText(QString::number(size.width()));
            ui->m_editHeight->setText(QString::number(size.height()));
        }
    }
    showError(QString());
}

void QPanoDeviceCfgDlg::addMapPicker()
{
    m_mapPicker = new QPanoMapPicker(this);
    m_mapPicker->setObjectName(QStringLiteral("m_mapPicker"));
    m_mapPicker->setToolTip(tr("在地图上点击，放置基站"));
    QString refusal;
    const QString mapPath = QAppDir::toNative(m_api->getPanoBsMapBackgroundPath());
    // The map is read under the pixel limit for maps. The refusal text is not used here.
    m_mapPicker->setMap(QPixmap::fromImage(
        PanoImageBound::read(mapPath, PanoImageBound::maxPixels(PanoImageBound::Kind::Map), &refusal)));
    QVector<QPoint> others;
    // The station being edited is left out of the others, as its own place is shown by the marker.
    for (const QString &serial : m_api->getPanoAllBsSrial()) {
        if (serial != m_serial)
            others << QPoint(m_api->getPanoBsRx(serial), m_api->getPanoBsRy(serial));
    }
    m_mapPicker->setOthers(others);
    auto *hint = new QLabel(tr("在地图上点击，放置基站："), this);
    hint->setObjectName(QStringLiteral("m_labMapHint"));
    // Both widgets go in at the place of the button row, which moves down: first the hint, then
    // the map right after it. The stretch of 1 lets the map take spare height.
    const int at = ui->verticalLayout->indexOf(ui->horizontalLayout);
    ui->verticalLayout->insertWidget(at, hint);
    ui->verticalLayout->insertWidget(at + 1, m_mapPicker, 1);
    // Wide enough for a known device's name, serial and type, and for a map to aim at.
    setMinimumWidth(std::max(minimumWidth(), PANO_SCENE_WIDTH / 4 + 40));
    // The whole form where the screen has room (its placement shortens it where not; the form then scrolls).
    resize(size().expandedTo(sizeHint()));
    connect(m_mapPicker, &QPanoMapPicker::pointPicked, this, &QPanoDeviceCfgDlg::mapPointPicked);
}

void QPanoDeviceCfgDlg::mapPointPicked(const QPoint &point)
{
    // The click is the middle of the station's image.
    const int w = std::max(0, ui->m_editWidth->text().toInt());
    // With height 50, a click at y 120 gives 95, and one at y 10 would give -15 and is held at 0.
    // An empty or negative size counts as 0, so the click itself becomes the corner. The result
    // never lies beyond the clicked point.
    const int h = std::max(0, ui->m_editHeight->text().toInt());
    ui->m_editX->setText(QString::number(std::max(0, point.x() - w / 2)));
    ui->m_editY->setText(QString::number(std::max(0, point.y() - h / 2)));
    showError(QString());
}

// Finds the label the operator sees beside a field, for use in messages. An image edit sits in a
// combo inside a box, and only the box is known to the form layout, so the search climbs the
// parents until a label turns up. A trailing colon, full-width or ASCII, is cut off; with no label
// the object name is returned.
QString QPanoDeviceCfgDlg::fieldName(const QWidget *field) const
{
    for (const QWidget *w = field; w && w != this; w = w->parentWidget()) {
        if (auto *label = qobject_cast<QLabel *>(ui->formLayout->labelForField(const_cast<QWidget *>(w)))) {
            QString text = label->text();
            if (text.endsWith(QStringLiteral("：")) || text.endsWith(QLatin1Char(':')))
                text.chop(1);
            return text.trimmed();
        }
    }
    return field->objectName();
}

// An empty text clears the message and hides the label, so that it takes no room in the layout.
void QPanoDeviceCfgDlg::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Returns the message for the first problem found, or an empty string when the fields can be
// saved. Empty fields are looked for first, so the range check does not report a blank as a bad
// number. The name is not required.
QString QPanoDeviceCfgDlg::checkFields() const
{
    const QLineEdit *required[]
        = { ui->m_editSerial, ui->m_editX,         ui->m_editY,          ui->m_editWidth,
            ui->m_editHeight, ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg };
    for (const QLineEdit *edit : required) {
        if (edit->text().trimmed().isEmpty())
            return tr("请填写“%1”。").arg(fieldName(edit));
    }
    // The position lies on the map. The size is stored, not drawn (a station shows its image at the image's own
    // size), so 0 stays as placements have it; it is never larger than the map.
    struct Range
    {
        const QLineEdit *edit;
        int low;
        int high;
    };
    const Range ranges[] = { { ui->m_editX, 0, PANO_SCENE_WIDTH - 1 },
                             { ui->m_editY, 0, PANO_SCENE_HEIGHT - 1 },
                             { ui->m_editWidth, 0, PANO_SCENE_WIDTH },
                             { ui->m_editHeight, 0, PANO_SCENE_HEIGHT } };
    // Text that is no whole number, such as 12.5, or one too large for an int leaves ok false and
    // gets the same message as a value out of range. A position ends one short of the map's extent
    // because it counts from 0; a size may equal the whole extent.
    for (const Range &r : ranges) {
        bool ok = false;
        const int value = r.edit->text().trimmed().toInt(&ok);
        if (!ok || value < r.low || value > r.high)
            return tr("“%1”应为 %2 到 %3 之间的整数。").arg(fieldName(r.edit)).arg(r.low).arg(r.high);
    }
    // Image names are files in the panorama image folder, never a path to somewhere else.
    for (const QLineEdit *edit : { ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg }) {
        if (!QPanoramaInfo::isConfinedImageName(edit->text()))
            return tr("“%1”只能是全景图片目录中的文件，不能是绝对路径，也不能包含“..”。").arg(fieldName(edit));
    }
    return QString();
}

QPanoDeviceCfgDlg::~QPanoDeviceCfgDlg()
{
    delete ui;
}

// Replaces a plain image field of the form with a box holding an editable combo and a preview, in
// the same form row. The names of the combo and the preview derive from the edit's object name,
// and showImagePreview finds the preview by that name.
void QPanoDeviceCfgDlg::addImagePicker(QLineEdit *edit, const QStringList &names)
{
    // The line edit stays the field (its name, its text): the list only fills it.
    int row = -1;
    QFormLayout::ItemRole role;
    // The row must be asked for before removeWidget, after which the layout no longer knows the
    // edit.
    ui->formLayout->getWidgetPosition(edit, &row, &role);
    ui->formLayout->removeWidget(edit);
    auto *box = new QWidget(this);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *combo = new QComboBox(box);
    combo->setObjectName(edit->objectName() + QStringLiteral("List"));
    // Pressing Enter on a typed name must not add it to the list, which shows the files found in
    // the folder.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->setIconSize(QSize(16, 16));
    const qint64 bound = PanoImageBound::maxPixels(PanoImageBound::Kind::Station);
    // A name whose picture cannot be read is still listed, with an empty icon; a null pixmap is
    // passed on unscaled.
    for (const QString &name : names) {
        QString refusal;
        const QPixmap image = QPixmap::fromImage(PanoImageBound::read(panoImageFilePath(name), bound, &refusal));
        combo->addItem(QIcon(image.isNull() ? image
                                            : image.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation)),
                       name);
    }
    // The combo takes over the edit as its child. The pointer in ui stays valid, and the edit's
    // parentWidget() is now the combo, which the tab order in the constructor relies on.
    combo->setLineEdit(edit);
    // A combo selects its first entry as soon as one is added. Dropping the selection and clearing
    // the edit keeps that image from passing for a choice.
    combo->setCurrentIndex(-1);
    edit->clear();
    auto *preview = new QLabel(box);
    preview->setObjectName(edit->objectName() + QStringLiteral("Preview"));
    preview->setFixedSize(PreviewSize, PreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    layout->addWidget(combo, 1);
    layout->addWidget(preview);
    ui->formLayout->setWidget(row, QFormLayout::FieldRole, box);
    // textChanged also reports setText, so loaded names and those of a picked device refresh the
    // preview just as typing does.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { showImagePreview(edit); });
    showImagePreview(edit);
}

void QPanoDeviceCfgDlg::showImagePreview(QLineEdit *edit)
{
    auto *preview = findChild<QLabel *>(edit->objectName() + QStringLiteral("Preview"));
    if (!preview)
        return;
    const QString name = edit->text();
    // An empty field is not yet an error here: the preview goes blank without a warning, and
    // checkFields asks for the name on saving.
    if (name.isEmpty()) {
        preview->clear();
        preview->setToolTip(QString());
        edit->setStyleSheet(QString());
        return;
    }
    const QString path = panoImageFilePath(name);
    QString refusal;
    // The tests run from left to right, so a name that leads out of the image folder is neither
    // looked up nor read. In that case, and when there is no such file, refusal stays empty and
    // the tooltip says the image is not in the folder; otherwise it gives the reason that read()
    // set.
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

// Names each absent file once, even when two or three fields use it, in the order of the fields.
// It runs after checkFields, so the names are known to stay within the image folder.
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
    const QString problem = checkFields();
    // Also called with an empty text, which removes the message of an earlier attempt.
    showError(problem);
    if (!problem.isEmpty())
        return;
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
    // A named object, so that it lives until the slot returns and spans both the delete and the
    // add; an unnamed temporary would end with its own statement.
    const QSiteHistory::SourceScope source(m_api->history(), tr("联网管理"));
    // A serial already on the map has its row replaced, so the table keeps one row per serial.
    m_api->DeletePanoBs(serial);
    // checkFields has parsed the same trimmed texts, so these conversions cannot fail here. The
    // use status is the combo's row plus one: row 1 is saved as 2.
    const int saved = m_api->AddPanoBs(
        serial, ui->m_editX->text().trimmed().toInt(), ui->m_editY->text().trimmed().toInt(),
        ui->m_editWidth->text().trimmed().toInt(), ui->m_editHeight->text().trimmed().toInt(),
        ui->m_editOnlineImg->text(), ui->m_editOfflineImg->text(), ui->m_editMaintenanceImg->text(),
        PANO_DEV_DB_USE_STATUS_TYPE(ui->m_comMaintenanceStatus->currentIndex() + 1), ui->m_editName->text());
    // The form stays open with what was typed, for another try.
    if (saved != 0) {
        showError(tr("基站 %1 的位置无法保存：全景图数据库无法写入。请检查数据目录后重试。").arg(serial));
        return;
    }
    // Ends the exec() of the station list, which then reads the placements again.
    close();
}

void QPanoDeviceCfgDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    paintFramelessPanel(this, isMaximized());
}
