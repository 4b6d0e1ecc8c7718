/*
 * Offers the interface language as a combo box whose item data, not its visible text, is what the
 * store holds. load() turns the stored text into one of those codes and selects it, and apply()
 * writes the selected code back. Each change of selection also refreshes a note comparing the
 * choice with the language now running.
 */
#include "QLanguageSettingsSection.h"

#include "common/UiLanguage.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

QLanguageSettingsSection::QLanguageSettingsSection(QWidget *parent)
    : QSettingsSection(parent)
    , m_language(new QComboBox(this))
    , m_note(new QLabel(this))
{
    setFont(QFont(QStringLiteral("Agency FB"), 12));
    m_language->setObjectName(QStringLiteral("comboLanguage"));
    // Each language by its own name, so that an operator who cannot read the current one finds theirs.
    m_language->addItem(QStringLiteral("中文"), QStringLiteral("zh"));
    m_language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_language->addItem(tr("跟随系统"), QStringLiteral("auto"));
    m_language->setToolTip(tr("跟随系统：系统语言为英语时显示英文，其他语言时显示中文"));
    m_note->setObjectName(QStringLiteral("labLanguageNote"));
    m_note->setWordWrap(true);
    auto *form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(12);
    form->addRow(tr("界面语言"), m_language);
    form->addRow(QString(), m_note);
    connect(m_language, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QLanguageSettingsSection::updateNote);
    // The items were added before the signal was connected, so the note is still empty and needs
    // this first fill.
    updateNote();
}

QString QLanguageSettingsSection::title() const
{
    return tr("语言");
}

void QLanguageSettingsSection::load(SettingsStore &store)
{
    const QString stored = store.stringValue(QLatin1String(UiLanguage::SettingKey), QStringLiteral("auto"), 16);
    // choose() forgives case and blanks and takes anything else as auto; the list shows the same.
    bool valid = true;
    UiLanguage::choose(stored, QLocale::system(), &valid);
    // Brings the text to the form of the item data, so " EN " finds "en"; blank or rejected text
    // becomes "auto".
    const QString value = valid && !stored.trimmed().isEmpty() ? stored.trimmed().toLower() : QStringLiteral("auto");
    const int i = m_language->findData(value);
    // findData() gives -1 for a code not in the list, which would leave the box with no selection,
    // so "auto" is selected instead.
    m_language->setCurrentIndex(i < 0 ? m_language->findData(QStringLiteral("auto")) : i);
}

void QLanguageSettingsSection::apply(SettingsStore &store)
{
    store.setValue(QLatin1String(UiLanguage::SettingKey), m_language->currentData().toString());
}

void QLanguageSettingsSection::updateNote()
{
    // Compares the resolved languages, not the codes: on an English system "auto" and "en" give
    // the same note.
    const UiLanguage::Language chosen = UiLanguage::choose(m_language->currentData().toString(), QLocale::system());
    m_note->setText(chosen == UiLanguage::current() ? tr("更改语言后，重新启动程序才生效。")
                                                    : tr("重新启动程序后，界面切换为所选语言。"));
}
