#include "QSystemSettingsDlg.h"

#include "common/QSettingsSection.h"
#include "common/WindowFit.h"

#include "settings/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcUiSettings, "velms.ui.settings")

namespace {
// The push-button look of the other dialogs (增加, 设置): a light image, the dark one when pressed or hovered.
QString pushButtonStyle(const QString &name)
{
    return QStringLiteral("QPushButton#%1 { background-image: url(:/images/images/btnUnselected.png); border: none; }"
                          "QPushButton#%1:pressed, QPushButton#%1:hover"
                          " { background-image: url(:/images/images/btnSelected.png); color: white; }")
        .arg(name);
}

QFont dialogFont(bool bold = false)
{
    QFont font(QStringLiteral("Agency FB"), 12);
    font.setBold(bold);
    return font;
}
} // namespace

QSystemSettingsDlg::QSystemSettingsDlg(SettingsStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("QSystemSettingsDlg"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    placeFramelessPanelOnShow(this);
    setWindowTitle(tr("系统设置"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(7, 7, 7, 7);
    outer->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *title = new QLabel(tr(" 系统设置"), this);
    title->setFont(dialogFont(true));
    title->setMinimumHeight(40);
    header->addWidget(title);
    header->addStretch();
    auto *btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFixedSize(25, 40);
    btnClose->setToolTip(tr("关闭"));
    btnClose->setAutoDefault(false);
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton#btnClose { background-image: url(:/images/images/btnClose.png); border: none; }"
                       "QPushButton#btnClose:hover { background-image: url(:/images/images/btnCloseHover.png); }"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(btnClose);
    outer->addLayout(header);

    auto *body = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listSections"));
    m_list->setFont(dialogFont());
    m_list->setFixedWidth(150);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget#listSections { border: 1px solid rgb(194, 194, 194); }"
        "QListWidget#listSections::item { height: 32px; padding-left: 6px; }"
        "QListWidget#listSections::item:selected { background-color: rgb(0, 122, 204); color: white; }"));
    body->addWidget(m_list);
    m_stack = new QStackedWidget(this);
    // A floor for the height only: a width set here would stand for the sections' own, and a section wider than
    // it (the control interface's, in English) was cut.
    m_stack->setMinimumHeight(260);
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);
    connect(m_list, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("labProblem"));
    m_problem->setFont(dialogFont());
    m_problem->setStyleSheet(QStringLiteral("color: rgb(214, 48, 49);"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    outer->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnOk = new QPushButton(tr("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel = new QPushButton(tr("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : { m_btnOk, m_btnCancel }) {
        b->setFixedSize(75, 30);
        b->setFont(dialogFont());
        b->setStyleSheet(pushButtonStyle(b->objectName()));
        buttons->addWidget(b);
    }
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QSystemSettingsDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addLayout(buttons);
}

QSystemSettingsDlg::~QSystemSettingsDlg() = default;

void QSystemSettingsDlg::addSection(QSettingsSection *section)
{
    section->setParent(m_stack);
    section->load(m_store);
    m_sections << section;
    // A long section (the control interface's) scrolls on a short screen.
    m_stack->addWidget(WindowFit::scrollWidget(section, m_stack));
    m_list->addItem(section->title());
    // Wide enough for the longest title: the English ones do not fit the Chinese width.
    m_list->setFixedWidth(qMax(150, m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 12));
    // The section's fields come before the buttons below them when tabbing. They follow the section in the
    // focus chain, together, wherever its scroll area put them.
    QWidget *last = section;
    for (QWidget *w = section->nextInFocusChain(); section->isAncestorOf(w); w = w->nextInFocusChain())
        last = w;
    setTabOrder(last, m_btnOk);
    setTabOrder(m_btnOk, m_btnCancel);
    if (m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
    // Every section whole where the screen has room (its placement shortens the window where not).
    resize(size().expandedTo(sizeHint()));
}

int QSystemSettingsDlg::currentSection() const
{
    return m_list->currentRow();
}

bool QSystemSettingsDlg::applyAll()
{
    for (int i = 0; i < m_sections.size(); ++i) {
        const QString why = m_sections.at(i)->validate();
        if (!why.isEmpty()) {
            showProblem(i, why);
            return false;
        }
    }
    // Checked before the first write, so an unwritable file cannot leave some sections applied and others not.
    if (!m_store.isWritable()) {
        showProblem(-1, tr("设置文件 %1 无法写入，设置未保存").arg(m_store.fileName()));
        return false;
    }
    for (QSettingsSection *section : qAsConst(m_sections))
        section->apply(m_store);
    m_problem->clear();
    m_problem->hide();
    return true;
}

QString QSystemSettingsDlg::problem() const
{
    return m_problem->text();
}

void QSystemSettingsDlg::accept()
{
    if (applyAll())
        QDialog::accept();
}

void QSystemSettingsDlg::showProblem(int sectionIndex, const QString &text)
{
    QString shown = text;
    if (sectionIndex >= 0) {
        m_list->setCurrentRow(sectionIndex);
        shown = tr("%1：%2").arg(m_sections.at(sectionIndex)->title(), text);
    }
    qCInfo(lcUiSettings).noquote() << "settings not applied:" << shown;
    m_problem->setText(shown);
    m_problem->show();
}

void QSystemSettingsDlg::paintEvent(QPaintEvent *)
{
    paintFramelessPanel(this, isMaximized());
}

void QSystemSettingsDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void QSystemSettingsDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void QSystemSettingsDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}
