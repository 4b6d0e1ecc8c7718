#pragma once

#include "VelHalDef.h"

#include <QDialog>
#include <QHash>
#include <QLoggingCategory>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>

class QLineEdit;
class QScrollArea;
class QDevCfgLink;

Q_DECLARE_LOGGING_CATEGORY(lcDevCfg)

namespace DevCfg {

// Strict dotted decimal (WireText::parseStrictAddress: no leading zeros). Anything else would send the
// device an address other than the one typed (or 255.255.255.255) and could make it unreachable.
bool isValidIpText(const QString &text);
// Dotted decimal of an address in network order, as inet_ntoa prints it.
QString addressText(uint32_t netOrder);

// Integer of a field's text by decimal conversion; text that is not a number (or an empty field) gives 0.
int fieldInt(const QLineEdit *edit);
// "DevID | DevIDSum" in unsigned decimal.
QString devIdText(const BS_CONFIG &cfg);

// Converts an address field through QCodeConvert, then parses it strictly (checked fields);
// 255.255.255.255 for a text isValidIpText refuses.
uint32_t checkedAddressOf(const QLineEdit *edit);

// One 32-bit field of the configuration record, signed or unsigned.
class ConfigMember
{
public:
    ConfigMember(int32_t BS_CONFIG::*member)
        : m_signed(member)
    {
    }
    ConfigMember(uint32_t BS_CONFIG::*member)
        : m_unsigned(member)
    {
    }
    uint32_t get(const BS_CONFIG &cfg) const;
    void set(BS_CONFIG &cfg, uint32_t value) const;

private:
    int32_t BS_CONFIG::*m_signed = nullptr;
    uint32_t BS_CONFIG::*m_unsigned = nullptr;
};

enum class FieldKind {
    // Line edit limited to min..max at every keystroke; an emptied field means 0, which must lie in the range.
    Integer,
    // Line edit typed freely (the switcher port), a decimal number in min..max when set; empty means 0.
    Number,
    // Drop-down list; the list position is the value.
    Choice,
    // Line edit with a dotted decimal address, checked when set.
    Address,
};

// One row of a dialog's field table: what the dialog base shows, checks and writes back.
struct Field
{
    QWidget *widget;
    ConfigMember member;
    FieldKind kind;
    int min = 0;
    int max = 0;
};

// The seven network addresses every configuration form holds under the same names (IP, netmask, gateway,
// manager, three proxies), in the forms' order.
QList<Field> networkFields(const QWidget *form);

// Why a field's text cannot be sent (empty when it can), in the operator's words; label names the field.
QString fieldProblem(const Field &field, const QString &label);

} // namespace DevCfg

// What every configuration dialog shares: a frameless window dragged by any free spot, the copy of the
// device's record, the field table that is shown, checked and written back, and whether a configuration
// was sent.
class QDevCfgDlgBase : public QDialog
{
    Q_OBJECT
public:
    ~QDevCfgDlgBase() override;
    bool isApplied() const { return appliedFlag; }

protected:
    QDevCfgDlgBase(const QString &serial, QDevCfgLink *link, QWidget *parent);

    // Copies the library's record of the serial into config (all zero when the library has none).
    void loadConfig();
    // Hands config to the library under the serial, marks the dialog applied and closes it.
    void sendConfig(bool logSerial);

    // The dialog's fields in the order they are shown (list reactions run before the values they preset
    // are shown) and checked. Shows them, the read-only header and the name from the name table, and sets
    // the tab order top-down through the form's field grid, then 设置, then the close button.
    void setFields(const QList<DevCfg::Field> &fields);
    // On 设置: checks every field and the name; at the first failure a warning names the field, the focus
    // goes there and nothing is stored or sent. Otherwise stores a changed name, writes the fields into
    // config and sends it (sendConfig).
    void applyFields(bool logSerial);

    // The label text beside a field in the form's grid, without its colon.
    QString labelOf(const QWidget *field) const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    bool dragging = false;
    QPoint m_lastPos;
    QString serial;
    BS_CONFIG config;
    bool appliedFlag = false;
    QDevCfgLink *m_link;

private:
    void showFields();
    void orderTabs();
    // Gives false after warning about the first field that cannot be sent.
    bool checkFields();
    void warnAbout(QWidget *field, const QString &text);

    QList<DevCfg::Field> m_fields;
    // The fields' scroll area, once the form is laid out.
    QScrollArea *m_fieldsScroll = nullptr;
    // The text each number field was opened with.
    QHash<const QWidget *, QString> m_shownNumbers;
};
