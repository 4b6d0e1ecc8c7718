#include "QApiSettingsSection.h"

#include "ApiTokens.h"
#include "QAlarmSinks.h"
#include "QApiServer.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

namespace {
const char *const TokenKeys[2] = { ApiTokens::ReadWriteKey, ApiTokens::ReadOnlyKey };
}

QApiSettingsSection::QApiSettingsSection(QAlarmSinks *alarms, QWidget *parent)
    : QSettingsSection(parent)
    , m_alarms(alarms)
{
    setFont(QFont(QStringLiteral("Agency FB"), 12));
    auto *form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(8);

    m_enabled = new QCheckBox(tr("启用控制接口"), this);
    m_enabled->setObjectName(QStringLiteral("chkApiEnabled"));
    form->addRow(QString(), m_enabled);
    m_bind = new QLineEdit(this);
    m_bind->setObjectName(QStringLiteral("editApiBind"));
    m_bind->setMaxLength(45);
    form->addRow(tr("监听地址"), m_bind);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("spinApiPort"));
    m_port->setRange(1, 65535);
    form->addRow(tr("端口"), m_port);
    m_https = new QCheckBox(tr("使用 HTTPS"), this);
    m_https->setObjectName(QStringLiteral("chkApiHttps"));
    form->addRow(QString(), m_https);
    m_cert = new QLineEdit(this);
    m_cert->setObjectName(QStringLiteral("editApiCert"));
    form->addRow(tr("证书文件"), m_cert);
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("editApiKey"));
    form->addRow(tr("私钥文件"), m_key);
    m_allowPlain = new QCheckBox(tr("允许在此网络上使用明文 HTTP"), this);
    m_allowPlain->setObjectName(QStringLiteral("chkApiAllowPlainHttp"));
    m_allowPlain->setToolTip(tr("不建议：访问令牌和所有数据会以明文经过网络"));
    form->addRow(QString(), m_allowPlain);
    m_plainWarning = new QLabel(this);
    m_plainWarning->setObjectName(QStringLiteral("labApiPlainHttpWarning"));
    m_plainWarning->setWordWrap(true);
    m_plainWarning->setStyleSheet(QStringLiteral("color: #d9534f;"));
    m_plainWarning->setText(tr("警告：控制接口在非本机地址上使用明文 HTTP，访问令牌可被同一网络中的任何人看到。"));
    m_plainWarning->hide();
    form->addRow(QString(), m_plainWarning);
    m_storedRefused = new QLabel(this);
    m_storedRefused->setObjectName(QStringLiteral("labApiStoredRefused"));
    m_storedRefused->setWordWrap(true);
    m_storedRefused->setStyleSheet(QStringLiteral("color: #d9534f;"));
    m_storedRefused->hide();
    form->addRow(QString(), m_storedRefused);
    connect(m_enabled, &QCheckBox::toggled, this, &QApiSettingsSection::updatePlainWarning);
    connect(m_https, &QCheckBox::toggled, this, &QApiSettingsSection::updatePlainWarning);
    connect(m_allowPlain, &QCheckBox::toggled, this, &QApiSettingsSection::updatePlainWarning);
    connect(m_bind, &QLineEdit::textChanged, this, &QApiSettingsSection::updatePlainWarning);

    const QString tokenLabels[2] = { tr("读写令牌"), tr("只读令牌") };
    for (int i = 0; i < 2; ++i) {
        auto *row = new QHBoxLayout;
        m_token[i] = new QLineEdit(this);
        m_token[i]->setObjectName(i ? QStringLiteral("editReadOnlyToken") : QStringLiteral("editToken"));
        m_token[i]->setReadOnly(true);
        // Room for most of a token; the settings window must still fit 1920x1080 at twice the scale.
        m_token[i]->setMinimumWidth(280);
        m_copy[i] = new QPushButton(tr("复制"), this);
        m_copy[i]->setObjectName(i ? QStringLiteral("btnCopyReadOnlyToken") : QStringLiteral("btnCopyToken"));
        m_renew[i] = new QPushButton(i ? tr("生成") : tr("更新"), this);
        m_renew[i]->setObjectName(i ? QStringLiteral("btnRenewReadOnlyToken") : QStringLiteral("btnRenewToken"));
        row->addWidget(m_token[i], 1);
        row->addWidget(m_copy[i]);
        row->addWidget(m_renew[i]);
        form->addRow(tokenLabels[i], row);
        connect(m_copy[i], &QPushButton::clicked, this,
                [this, i] { QApplication::clipboard()->setText(QString::fromLatin1(m_pending[i])); });
        connect(m_renew[i], &QPushButton::clicked, this, [this, i] { renew(i == 1); });
    }

    m_webhook = new QCheckBox(tr("Webhook 告警"), this);
    m_webhook->setObjectName(QStringLiteral("chkAlarmWebhook"));
    form->addRow(QString(), m_webhook);
    auto *hookRow = new QHBoxLayout;
    m_webhookUrl = new QLineEdit(this);
    m_webhookUrl->setObjectName(QStringLiteral("editAlarmWebhookUrl"));
    m_webhookUrl->setMaxLength(2048);
    m_webhookUrl->setPlaceholderText(QStringLiteral("http://"));
    m_webhookTest = new QPushButton(tr("测试"), this);
    m_webhookTest->setObjectName(QStringLiteral("btnAlarmWebhookTest"));
    hookRow->addWidget(m_webhookUrl, 1);
    hookRow->addWidget(m_webhookTest);
    form->addRow(tr("Webhook 地址"), hookRow);
    m_webhookResult = new QLabel(this);
    m_webhookResult->setObjectName(QStringLiteral("labAlarmWebhookResult"));
    form->addRow(QString(), m_webhookResult);
    m_journal = new QCheckBox(tr("写入系统日志"), this);
    m_journal->setObjectName(QStringLiteral("chkAlarmJournal"));
    form->addRow(QString(), m_journal);
    m_desktop = new QCheckBox(tr("桌面通知"), this);
    m_desktop->setObjectName(QStringLiteral("chkAlarmDesktop"));
    form->addRow(QString(), m_desktop);
    m_holdOff = new QSpinBox(this);
    m_holdOff->setObjectName(QStringLiteral("spinAlarmHoldOff"));
    m_holdOff->setRange(QAlarmSinks::HeartbeatLimitSec, 3600);
    m_holdOff->setSuffix(tr(" 秒"));
    form->addRow(tr("离线告警延时"), m_holdOff);

    connect(m_webhookTest, &QPushButton::clicked, this, [this] {
        if (!m_alarms) {
            m_webhookResult->setText(tr("告警未运行"));
            return;
        }
        m_webhookResult->setText(tr("发送中…"));
        m_alarms->testWebhook(QUrl(m_webhookUrl->text().trimmed()));
    });
    if (m_alarms) {
        connect(m_alarms, &QAlarmSinks::webhookTested, this, [this](bool ok, const QString &text) {
            m_webhookResult->setText((ok ? tr("成功：") : tr("失败：")) + text);
        });
    }
}

QString QApiSettingsSection::title() const
{
    return tr("控制接口");
}

ApiConfig QApiSettingsSection::formConfig() const
{
    ApiConfig c;
    c.enabled = m_enabled->isChecked();
    c.bindAddress = m_bind->text().trimmed();
    c.port = m_port->value();
    c.https = m_https->isChecked();
    c.certFile = m_cert->text().trimmed();
    c.keyFile = m_key->text().trimmed();
    c.allowPlainHttp = m_allowPlain->isChecked();
    return c;
}

void QApiSettingsSection::updatePlainWarning()
{
    const ApiConfig c = formConfig();
    // Shown for as long as the API serves plain HTTP beyond this machine, not only when it is switched on.
    m_plainWarning->setVisible(c.enabled && !c.https && !c.isLoopbackBind() && c.allowPlainHttp
                               && !QHostAddress(c.bindAddress).isNull());
}

void QApiSettingsSection::showToken(bool readOnly)
{
    const int i = readOnly ? 1 : 0;
    // A stored token is never shown again: only one made in this dialog, until it is applied.
    if (!m_pending[i].isEmpty())
        m_token[i]->setText(QString::fromLatin1(m_pending[i]));
    else
        m_token[i]->setText(m_stored[i] ? tr("已设置（只在生成时显示一次）") : tr("未设置"));
    m_copy[i]->setEnabled(!m_pending[i].isEmpty());
}

void QApiSettingsSection::renew(bool readOnly)
{
    m_pending[readOnly ? 1 : 0] = ApiTokens::generate();
    showToken(readOnly);
}

void QApiSettingsSection::load(SettingsStore &store)
{
    const ApiConfig c = ApiConfig::load(store);
    m_enabled->setChecked(c.enabled);
    m_bind->setText(c.bindAddress);
    m_port->setValue(c.port);
    m_https->setChecked(c.https);
    m_cert->setText(c.certFile);
    m_key->setText(c.keyFile);
    m_allowPlain->setChecked(c.allowPlainHttp);
    updatePlainWarning();
    // The server refuses these settings at start; say so here, where they are fixed.
    const bool refused = c.enabled && c.plainHttpRefused();
    m_storedRefused->setVisible(refused);
    if (refused)
        m_storedRefused->setText(tr("控制接口没有启动：") + validate());
    for (int i = 0; i < 2; ++i) {
        m_stored[i] = store.stringValue(QLatin1String(TokenKeys[i]), QString(), 128).size() >= 16;
        m_pending[i].clear();
    }
    // Without a read-write token the API cannot start: one is made now and shown, stored on 确定.
    if (!m_stored[0])
        m_pending[0] = ApiTokens::generate();
    showToken(false);
    showToken(true);
    const QAlarmSinks::Config a = QAlarmSinks::Config::load(store);
    m_webhook->setChecked(a.webhook);
    m_webhookUrl->setText(a.webhookUrl.toString());
    m_journal->setChecked(a.journal);
    m_desktop->setChecked(a.desktop);
    m_holdOff->setValue(a.holdOffSec);
}

QString QApiSettingsSection::validate() const
{
    const QHostAddress bind(m_bind->text().trimmed());
    if (bind.isNull() || bind.protocol() != QAbstractSocket::IPv4Protocol)
        return tr("监听地址：请填写 IPv4 地址，例如 127.0.0.1");
    if (m_https->isChecked()) {
        if (!QFileInfo(m_cert->text().trimmed()).isReadable())
            return tr("证书文件：无法读取");
        if (!QFileInfo(m_key->text().trimmed()).isReadable())
            return tr("私钥文件：无法读取");
    }
    // The same rule the server applies when it reads the settings file.
    if (m_enabled->isChecked() && formConfig().plainHttpRefused())
        return tr("监听地址 %1 不是本机地址，访问令牌会以明文经过网络：请启用 HTTPS 并填写证书文件和私钥文件，"
                  "或勾选“允许在此网络上使用明文 HTTP”")
            .arg(m_bind->text().trimmed());
    if (m_webhook->isChecked()) {
        const QUrl url(m_webhookUrl->text().trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return tr("Webhook 地址：请填写 http:// 或 https:// 地址");
    }
    return QString();
}

void QApiSettingsSection::apply(SettingsStore &store)
{
    store.setValue(QStringLiteral("api/enabled"), m_enabled->isChecked());
    store.setValue(QStringLiteral("api/bindAddress"), m_bind->text().trimmed());
    store.setValue(QStringLiteral("api/port"), m_port->value());
    store.setValue(QStringLiteral("api/https"), m_https->isChecked());
    store.setValue(QStringLiteral("api/certFile"), m_cert->text().trimmed());
    store.setValue(QStringLiteral("api/keyFile"), m_key->text().trimmed());
    store.setValue(QStringLiteral("api/allowPlainHttp"), m_allowPlain->isChecked());
    for (int i = 0; i < 2; ++i) {
        if (m_pending[i].isEmpty())
            continue;
        store.setValue(QLatin1String(TokenKeys[i]), QString::fromLatin1(m_pending[i]), /*secret=*/true);
        m_stored[i] = true;
    }
    store.setValue(QStringLiteral("api/alarmWebhook"), m_webhook->isChecked());
    store.setValue(QStringLiteral("api/alarmWebhookUrl"), m_webhookUrl->text().trimmed());
    store.setValue(QStringLiteral("api/alarmJournal"), m_journal->isChecked());
    store.setValue(QStringLiteral("api/alarmDesktop"), m_desktop->isChecked());
    store.setValue(QStringLiteral("api/alarmHoldOffSec"), m_holdOff->value());
}
