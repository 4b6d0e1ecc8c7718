#include "SwitcherLists.h"

#include "catalogue/QSwitcherInfo.h"
#include "common/UiLanguage.h"

#include <QComboBox>
#include <QCoreApplication>

namespace SwitcherLists {

namespace {
// The catalogue carries both names; the English one where the interface is English and the line has one.
QString shownName(const QString &nameCN, const QString &nameEN)
{
    return UiLanguage::current() == UiLanguage::Language::English && !nameEN.trimmed().isEmpty() ? nameEN : nameCN;
}
} // namespace

void fillBrands(QComboBox *brands, const QSwitcherInfo *catalogue)
{
    for (int id : catalogue->getBrandIdList()) {
        QString nameCN;
        QString nameEN;
        catalogue->getBrandInfoByID(id, &nameCN, &nameEN);
        brands->addItem(shownName(nameCN, nameEN));
    }
    // Without a catalogue the two lists stay empty and send -1: say why instead of showing blank lists.
    if (brands->count() == 0) {
        brands->setPlaceholderText(QCoreApplication::translate("SwitcherLists", "没有切换台目录"));
        brands->setToolTip(QCoreApplication::translate(
            "SwitcherLists", "切换台目录文件 config\\TallyCfg-v2-HX720.txt 不存在或无法读取，品牌和型号无法选择。"));
    }
}

void fillModels(QComboBox *models, const QSwitcherInfo *catalogue, int brandId)
{
    QStringList names;
    for (int id : catalogue->getModelIdListByBrandID(brandId)) {
        QString nameCN;
        QString nameEN;
        int tally = 0;
        int gpio = 0;
        catalogue->getModelInfoByID(brandId, id, &nameCN, &nameEN, &tally, &gpio);
        names << shownName(nameCN, nameEN);
    }
    models->clear();
    models->addItems(names);
}

void selectPresets(const QSwitcherInfo *catalogue, int brandId, int modelId, QComboBox *tallyType, QComboBox *gpioType)
{
    // The look-up leaves its outputs untouched when nothing matches: start from the current selections.
    QString nameCN;
    QString nameEN;
    int tally = tallyType->currentIndex();
    int gpio = gpioType->currentIndex();
    catalogue->getModelInfoByID(brandId, modelId, &nameCN, &nameEN, &tally, &gpio);
    tallyType->setCurrentIndex(tally);
    gpioType->setCurrentIndex(gpio);
}

} // namespace SwitcherLists
