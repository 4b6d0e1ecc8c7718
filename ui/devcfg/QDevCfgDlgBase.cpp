#include "QDevCfgDlgBase.h"

#include "common/TextFit.h"

#include "MyIntValidator.h"
#include "QDevCfgLink.h"
#include "WireText.h"
#include "catalogue/QNameTable.h"
#include "common/QCodeConvert.h"
#include "common/WindowFit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <cstring>

Q_LOGGING_CATEGORY(lcDevCfg, "velms.ui.devcfg")

namespace DevCfg {

bool isValidIpText(const QString &text)
{
    quint32 address = 0;
    return WireText::parseStrictAddress(text, &address);
}

QString addressText(uint32_t netOrder)
{
    char text[WireText::DottedAddressCapacity];
    const int length = WireText::formatDottedAddress(netOrder, text);
    return QString::fromLatin1(text, length);
}

int fieldInt(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok, 10);
    return ok ? value : 0;
}

QString devIdText(const BS_CONFIG &cfg)
{
    return QStringLiteral("%1 | %2").arg(cfg.DevID).arg(cfg.DevIDSum);
}

uint32_t checkedAddressOf(const QLineEdit *edit)
{
    const QByteArray text = localText(edit->text());
    quint32 address = WireText::AddressNone;
    WireText::parseStrictAddress(text.constData(), text.size(), &address);
    return address;
}

uint32_t ConfigMember::get(const BS_CONFIG &cfg) const
{
    return m_signed ? static_cast<uint32_t>(cfg.*m_signed) : cfg.*m_unsigned;
}

void ConfigMember::set(BS_CONFIG &cfg, uint32_t value) const
{
    if (m_signed)
        cfg.*m_signed = static_cast<int32_t>(value);
    else
        cfg.*m_unsigned = value;
}

namespace {

QString numberProblem(const Field &field, const QString &label, const QString &text)
{
    bool ok = true;
    const int value = text.isEmpty() ? 0 : text.toInt(&ok, 10);
    if (ok && value >= field.min && value <= field.max)
        return QString();
    if (text.isEmpty())
        return QCoreApplication::translate("DevCfg", "“%1”未填写：请填写 %2 到 %3 之间的整数。")
            .arg(label)
            .arg(field.min)
            .arg(field.max);
    return QCoreApplication::translate("DevCfg", "“%1”的值“%2”无效：请填写 %3 到 %4 之间的整数。")
        .arg(label, text)
        .arg(field.min)
        .arg(field.max);
}

} // namespace

QList<Field> networkFields(const QWidget *form)
{
    static const struct
    {
        const char *name;
        ConfigMember member;
    } kRows[] = {
        { "editIP", &BS_CONFIG::IPAddress },    { "editNetmask", &BS_CONFIG::Netmask },
        { "editGateway", &BS_CONFIG::Gateway }, { "editManagerIP", &BS_CONFIG::ManagerIp },
        { "editProxy0", &BS_CONFIG::Proxy },    { "editProxy1", &BS_CONFIG::Proxy2 },
        { "editProxy2", &BS_CONFIG::Proxy3 },
    };
    QList<Field> fields;
    for (const auto &row : kRows) {
        auto *edit = form->findChild<QLineEdit *>(QLatin1String(row.name));
        Q_ASSERT(edit);
        if (edit)
            fields.append({ edit, row.member, FieldKind::Address });
    }
    return fields;
}

QString fieldProblem(const Field &field, const QString &label)
{
    switch (field.kind) {
    case FieldKind::Integer:
    case FieldKind::Number:
        return numberProblem(field, label, static_cast<const QLineEdit *>(field.widget)->text());
    case FieldKind::Choice:
        // An empty list (no switcher catalogue) sends -1, as it always did.
        return QString();
    case FieldKind::Address: {
        const QString text = static_cast<const QLineEdit *>(field.widget)->text();
        if (isValidIpText(text))
            return QString();
        if (text.isEmpty())
            return QCoreApplication::translate("DevCfg", "“%1”未填写：请填写IP地址，例如 192.168.1.10。").arg(label);
        return QCoreApplication::translate("DevCfg",
                                           "“%1”的填写有错：“%2”不是有效的IP地址。请填写四组 0 到 255 "
                                           "的数字（不带前导零），用点隔开，例如 192.168.1.10。")
            .arg(label, text);
    }
    }
    return QString();
}

} // namespace DevCfg

QDevCfgDlgBase::QDevCfgDlgBase(const QString &serial, QDevCfgLink *link, QWidget *parent)
    : QDialog(parent)
    , serial(serial)
    , m_link(link)
{
    std::memset(&config, 0, sizeof config);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

QDevCfgDlgBase::~QDevCfgDlgBase() = default;

void QDevCfgDlgBase::loadConfig()
{
    // The look-up takes the serial as UTF-8 bytes, the first 31 at most (a serial has 27 characters).
    QByteArray utf8 = serial.toUtf8().left(31);
    const PBS_CONFIG cached = m_link->getBsConfig(utf8.data());
    if (cached)
        std::memcpy(&config, cached, sizeof config);
}

void QDevCfgDlgBase::sendConfig(bool logSerial)
{
    QByteArray local = localText(serial);
    if (logSerial)
        qCDebug(lcDevCfg) << "setBsConfig" << local.constData();
    m_link->setBsConfig(local.data(), &config);
    appliedFlag = true;
    close();
}

void QDevCfgDlgBase::setFields(const QList<DevCfg::Field> &fields)
{
    m_fields = fields;
    auto *editSerial = findChild<QLineEdit *>(QStringLiteral("editSerial"));
    auto *editVersion = findChild<QLineEdit *>(QStringLiteral("editVersion"));
    auto *editDevID = findChild<QLineEdit *>(QStringLiteral("editDevID"));
    editSerial->setText(serial);
    editVersion->setText(QString::number(static_cast<uint32_t>(config.Version)));
    editDevID->setText(DevCfg::devIdText(config));
    // The name is the name table's, shown read-only like the header.
    auto *editName = findChild<QLineEdit *>(QStringLiteral("editName"));
    editName->setReadOnly(true);
    editName->setPlaceholderText(tr("未命名"));
    editName->setText(QNameTable().getNameBySerial(serial));
    // The header can still be clicked and copied; Tab goes straight to what can be edited.
    for (QLineEdit *header : { editSerial, editVersion, editDevID, editName })
        header->setFocusPolicy(Qt::ClickFocus);

    // The fields scroll on a short screen (a base station's form is taller than 1920x1080 at twice the scale
    // offers); the title and the buttons stay where they are.
    auto *box = qobject_cast<QBoxLayout *>(layout());
    for (int i = 0; box && i < box->count() && !m_fieldsScroll; ++i) {
        if (box->itemAt(i)->layout() && box->itemAt(i)->layout()->objectName() == QLatin1String("gridLayout"))
            m_fieldsScroll = WindowFit::scrollLayoutItem(box, i);
    }
    showFields();
    // After the move into the scroll area, which puts the moved fields last in the focus chain.
    orderTabs();
    // The forms give their labels the width of the Chinese texts; the English ones may need more.
    TextFit::keepLabelsWhole(this);
}

void QDevCfgDlgBase::showFields()
{
    using DevCfg::FieldKind;
    for (const DevCfg::Field &f : qAsConst(m_fields)) {
        const uint32_t value = f.member.get(config);
        switch (f.kind) {
        case FieldKind::Integer:
            static_cast<QLineEdit *>(f.widget)->setValidator(new MyIntValidator(f.min, f.max, this));
            Q_FALLTHROUGH();
        case FieldKind::Number:
            static_cast<QLineEdit *>(f.widget)->setText(QString::number(static_cast<int32_t>(value)));
            m_shownNumbers.insert(f.widget, static_cast<QLineEdit *>(f.widget)->text());
            break;
        case FieldKind::Choice:
            static_cast<QComboBox *>(f.widget)->setCurrentIndex(static_cast<int32_t>(value));
            break;
        case FieldKind::Address:
            static_cast<QLineEdit *>(f.widget)->setText(DevCfg::addressText(value));
            break;
        }
    }
}

void QDevCfgDlgBase::orderTabs()
{
    auto *grid = findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QMap<QPair<int, int>, QWidget *> byCell;
    for (int i = 0; grid && i < grid->count(); ++i) {
        QWidget *w = grid->itemAt(i)->widget();
        if (!w || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        byCell.insert(qMakePair(row, column), w);
    }
    QList<QWidget *> chain = byCell.values();
    auto *btnSet = findChild<QPushButton *>(QStringLiteral("btnSet"));
    auto *btnClose = findChild<QPushButton *>(QStringLiteral("btnClose"));
    chain << btnSet << btnClose;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    // Enter anywhere applies; Esc closes (QDialog's reject) without sending.
    btnSet->setDefault(true);
    btnClose->setAutoDefault(false);
    chain.first()->setFocus();
}

QString QDevCfgDlgBase::labelOf(const QWidget *field) const
{
    auto *grid = findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    const int at = grid ? grid->indexOf(const_cast<QWidget *>(field)) : -1;
    if (at < 0)
        return field->objectName();
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    QLayoutItem *item = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    if (!label)
        return field->objectName();
    QString text = label->text().trimmed();
    while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

void QDevCfgDlgBase::warnAbout(QWidget *field, const QString &text)
{
    QMessageBox::warning(nullptr, QCoreApplication::translate("DevCfg", "警告"), text, QMessageBox::Ok);
    field->setFocus();
    if (m_fieldsScroll)
        m_fieldsScroll->ensureWidgetVisible(field);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
}

bool QDevCfgDlgBase::checkFields()
{
    for (const DevCfg::Field &f : qAsConst(m_fields)) {
        // A number the device holds goes back as it came, even outside the range: only what the operator
        // typed is checked.
        const auto shown = m_shownNumbers.constFind(f.widget);
        if (shown != m_shownNumbers.constEnd() && *shown == static_cast<QLineEdit *>(f.widget)->text())
            continue;
        const QString problem = DevCfg::fieldProblem(f, labelOf(f.widget));
        if (!problem.isEmpty()) {
            warnAbout(f.widget, problem);
            return false;
        }
    }
    return true;
}

void QDevCfgDlgBase::applyFields(bool logSerial)
{
    if (!checkFields())
        return;
    using DevCfg::FieldKind;
    for (const DevCfg::Field &f : qAsConst(m_fields)) {
        switch (f.kind) {
        case FieldKind::Integer:
        case FieldKind::Number:
            f.member.set(config, static_cast<uint32_t>(DevCfg::fieldInt(static_cast<QLineEdit *>(f.widget))));
            break;
        case FieldKind::Choice:
            f.member.set(config, static_cast<uint32_t>(static_cast<QComboBox *>(f.widget)->currentIndex()));
            break;
        case FieldKind::Address:
            f.member.set(config, DevCfg::checkedAddressOf(static_cast<QLineEdit *>(f.widget)));
            break;
        }
    }
    sendConfig(logSerial);
}

void QDevCfgDlgBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        m_lastPos = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void QDevCfgDlgBase::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && geometry() == screen->availableGeometry())
        return;
    const QPoint now = event->globalPos();
    setGeometry(geometry().translated(now - m_lastPos));
    m_lastPos = now;
}

void QDevCfgDlgBase::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QDialog::mouseReleaseEvent(event);
}
