#include "QDevCfgDlgBase.h"

#include "MyIntValidator.h"
#include "common/QCodeConvert.h"
#include "QDevCfgLink.h"
#include "WireText.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QtEndian>

#include <cstring>
#include <QCoreApplication>

Q_LOGGING_CATEGORY(lcDevCfg, "velms.ui.devcfg")

namespace DevCfg {

bool isValidIpText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt(nullptr, 10) > 255)
            return false;
    }
    return true;
}

uint32_t parseCheckedAddress(const char *text)
{
    const QList<QByteArray> parts = QByteArray(text).split('.');
    if (parts.size() != 4)
        return WireText::AddressNone;
    uint32_t host = 0;
    for (const QByteArray &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 255)
            return WireText::AddressNone;
        host = (host << 8) | value;
    }
    return qToBigEndian(host);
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

bool checkAddressFields(const QList<QLineEdit *> &fields)
{
    for (const QLineEdit *edit : fields) {
        if (!isValidIpText(edit->text()))
            return false;
    }
    return true;
}

void warnBadAddress()
{
    QMessageBox::warning(nullptr, QCoreApplication::translate("DevCfg", "警告"),
                         QCoreApplication::translate("DevCfg", "IP地址、子网掩码、网关地址、代理服务器的填写有错！"), QMessageBox::Ok);
}

uint32_t checkedAddressOf(const QLineEdit *edit)
{
    return parseCheckedAddress(localText(edit->text()).constData());
}

uint32_t inetAddressOf(const QLineEdit *edit)
{
    return WireText::parseDottedAddress(localText(edit->text()).constData());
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

void QDevCfgDlgBase::showHeader(QLineEdit *editSerial, QLineEdit *editVersion, QLineEdit *editDevID) const
{
    editSerial->setText(serial);
    editVersion->setText(QString::number(static_cast<uint32_t>(config.Version)));
    editDevID->setText(DevCfg::devIdText(config));
}

void QDevCfgDlgBase::showIntField(QLineEdit *edit, int value, int min, int max)
{
    edit->setText(QString::number(value));
    edit->setValidator(new MyIntValidator(min, max, this));
}

void QDevCfgDlgBase::showAddresses(const DevCfg::AddressFields &fields) const
{
    using DevCfg::addressText;
    fields.ip->setText(addressText(config.IPAddress));
    fields.netmask->setText(addressText(config.Netmask));
    fields.gateway->setText(addressText(config.Gateway));
    fields.managerIp->setText(addressText(config.ManagerIp));
    fields.proxy0->setText(addressText(config.Proxy));
    fields.proxy1->setText(addressText(config.Proxy2));
    fields.proxy2->setText(addressText(config.Proxy3));
}

bool QDevCfgDlgBase::checkAddresses(const DevCfg::AddressFields &fields, const QList<QLineEdit *> &extra) const
{
    if (DevCfg::checkAddressFields(fields.list() + extra))
        return true;
    DevCfg::warnBadAddress();
    return false;
}

void QDevCfgDlgBase::takeAddresses(const DevCfg::AddressFields &fields)
{
    using DevCfg::checkedAddressOf;
    config.IPAddress = checkedAddressOf(fields.ip);
    config.Netmask = checkedAddressOf(fields.netmask);
    config.Gateway = checkedAddressOf(fields.gateway);
    config.ManagerIp = checkedAddressOf(fields.managerIp);
    config.Proxy = checkedAddressOf(fields.proxy0);
    config.Proxy2 = checkedAddressOf(fields.proxy1);
    config.Proxy3 = checkedAddressOf(fields.proxy2);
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
