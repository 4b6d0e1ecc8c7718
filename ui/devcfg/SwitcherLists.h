#pragma once

class QComboBox;
class QSwitcherInfo;

// The brand and model lists of the dialogs that follow a video switcher. List positions are used as
// catalogue IDs, as the catalogue file numbers its brands and models.
namespace SwitcherLists {

void fillBrands(QComboBox *brands, const QSwitcherInfo *catalogue);
// Replaces the model list with the models of brandId (selecting the first, which runs the model reaction).
void fillModels(QComboBox *models, const QSwitcherInfo *catalogue, int brandId);
// Selects the tally and 25-pin presets of the model; leaves both as they are when the catalogue has no such model.
void selectPresets(const QSwitcherInfo *catalogue, int brandId, int modelId, QComboBox *tallyType, QComboBox *gpioType);

} // namespace SwitcherLists
