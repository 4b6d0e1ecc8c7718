#pragma once

#include "QApiServer.h"
#include "common/QSettingsSection.h"

#include <QByteArray>

class QAlarmSinks;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The control API and its alarm sinks in the 系统设置 dialog: on/off, address and port, HTTPS with certificate
// and key (required on an address other than loopback unless plain HTTP is allowed explicitly), the two tokens (each
// shown once when created or renewed, with a copy button), and the sinks with their hold-off and the webhook's test
// button.
class QApiSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    // alarms: for the test button (not owned; null hides nothing, the test then reports that it cannot run).
    explicit QApiSettingsSection(QAlarmSinks *alarms, QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    QString validate() const override;
    void apply(SettingsStore &store) override;

private:
    void renew(bool readOnly);
    // The configuration as the form holds it now (for the plain-HTTP rule and its warning).
    ApiConfig formConfig() const;
    void updatePlainWarning();
    void showToken(bool readOnly);

    QAlarmSinks *m_alarms;
    QCheckBox *m_enabled;
    QLineEdit *m_bind;
    QSpinBox *m_port;
    QCheckBox *m_https;
    QLineEdit *m_cert;
    QLineEdit *m_key;
    QCheckBox *m_allowPlain;
    QLabel *m_plainWarning;
    // Why the stored settings keep the API from starting (a settings file edited by hand), until they are fixed.
    QLabel *m_storedRefused;
    QLineEdit *m_token[2];
    QPushButton *m_copy[2];
    QPushButton *m_renew[2];
    // Tokens made here and not yet stored: applied with the rest, shown until then.
    QByteArray m_pending[2];
    bool m_stored[2] = { false, false };
    QCheckBox *m_webhook;
    QLineEdit *m_webhookUrl;
    QPushButton *m_webhookTest;
    QLabel *m_webhookResult;
    QCheckBox *m_journal;
    QCheckBox *m_desktop;
    QSpinBox *m_holdOff;
};
