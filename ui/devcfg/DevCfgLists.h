#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The value lists of the configuration dialogs and the names of the device types.
namespace DevCfg {

// Value lists of the configuration dialogs; the list position is the value stored in the field.
QStringList switchList();
QStringList sceneLevelList();
QStringList sceneLevelDigitsList();
QStringList backgroundLevelList();
QStringList runningModeList();
QStringList runningModeExtensionList();
QStringList runningModeRepeaterList();
QStringList tallyTypeList();
QStringList pin25TypeList();
QStringList bmdTallyBlockList();

// The names of the device types, indexed by DevType; anything outside 0..6 is "未知设备".
QStringList deviceTypeNames();
QString deviceTypeName(int devType);

// Puts the entries into a combo box in list order.
void fillList(QComboBox *comb, const QStringList &entries);

} // namespace DevCfg
