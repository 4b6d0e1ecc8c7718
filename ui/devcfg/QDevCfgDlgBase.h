#pragma once

#include "VelHalDef.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>

class QLineEdit;
class QDevCfgLink;

Q_DECLARE_LOGGING_CATEGORY(lcDevCfg)

namespace DevCfg {

// Strict dotted decimal: four parts of one to three digits, each 0..255. Anything else would send the
// device an address other than the one typed (or 255.255.255.255) and could make it unreachable.
bool isValidIpText(const QString &text);
// Decimal conversion of a text that passed isValidIpText (leading zeros never mean octal); network order.
uint32_t parseCheckedAddress(const char *text);
// Dotted decimal of an address in network order, as inet_ntoa prints it.
QString addressText(uint32_t netOrder);

// Integer of a field's text by decimal conversion; text that is not a number (or an empty field) gives 0.
int fieldInt(const QLineEdit *edit);
// "DevID | DevIDSum" in unsigned decimal.
QString devIdText(const BS_CONFIG &cfg);

// The address fields in check order; the first one that fails stops the check.
bool checkAddressFields(const QList<QLineEdit *> &fields);
// Shows the "警告" box of a malformed address.
void warnBadAddress();

// Converts an address field through QCodeConvert, then parses it strictly (checked fields).
uint32_t checkedAddressOf(const QLineEdit *edit);
// Same, with the standard parser (the voice converter's BMD address, which is not checked).
uint32_t inetAddressOf(const QLineEdit *edit);


// The seven network-address fields every configuration dialog has, in check order; each maps to one
// address of the record (IPAddress, Netmask, Gateway, ManagerIp, Proxy, Proxy2, Proxy3).
struct AddressFields
{
    QLineEdit *ip;
    QLineEdit *netmask;
    QLineEdit *gateway;
    QLineEdit *managerIp;
    QLineEdit *proxy0;
    QLineEdit *proxy1;
    QLineEdit *proxy2;

    // The fields of a dialog form; every dialog's form uses the same object names for them.
    template<class Form> static AddressFields of(const Form *form)
    {
        return { form->editIP,     form->editNetmask, form->editGateway, form->editManagerIP,
                 form->editProxy0, form->editProxy1,  form->editProxy2 };
    }
    QList<QLineEdit *> list() const { return { ip, netmask, gateway, managerIp, proxy0, proxy1, proxy2 }; }
};

} // namespace DevCfg

// What every configuration dialog shares: a frameless window dragged by any free spot, the copy of the
// device's record, and whether a configuration was sent.
class QDevCfgDlgBase : public QDialog
{
    Q_OBJECT
public:
    bool isApplied() const { return appliedFlag; }

protected:
    QDevCfgDlgBase(const QString &serial, QDevCfgLink *link, QWidget *parent);

    // Copies the library's record of the serial into config (all zero when the library has none).
    void loadConfig();
    // Hands config to the library under the serial, marks the dialog applied and closes it.
    void sendConfig(bool logSerial);

    // The read-only header: serial, firmware version and "DevID | DevIDSum".
    void showHeader(QLineEdit *editSerial, QLineEdit *editVersion, QLineEdit *editDevID) const;
    // Shows value in an integer field and limits what can be typed to min..max.
    void showIntField(QLineEdit *edit, int value, int min, int max);
    // Shows the seven addresses of config in their fields.
    void showAddresses(const DevCfg::AddressFields &fields) const;
    // Checks the seven fields, then the extra ones, in that order; on the first malformed one shows the
    // "警告" box and gives false, so that nothing is written into config or sent.
    bool checkAddresses(const DevCfg::AddressFields &fields, const QList<QLineEdit *> &extra = {}) const;
    // Writes the seven checked addresses into config.
    void takeAddresses(const DevCfg::AddressFields &fields);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    bool dragging = false;
    QPoint m_lastPos;
    QString serial;
    BS_CONFIG config;
    bool appliedFlag = false;
    QDevCfgLink *m_link;
};
