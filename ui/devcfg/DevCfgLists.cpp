/*
 * Supplies the translated entry texts for combo boxes and a lookup from a device type number to
 * its name. The lists are built anew at each call, so they follow the translator installed at that
 * moment; only the table inside deviceTypeName() is kept. Because a position doubles as a stored
 * number, an entry can be reworded, but a new one belongs at the end: inserted earlier, it would
 * shift the meaning of values already stored.
 */
#include "DevCfgLists.h"

#include <QComboBox>
#include <QCoreApplication>

namespace DevCfg {

QStringList switchList()
{
    return { QCoreApplication::translate("DevCfg", "关闭"), QCoreApplication::translate("DevCfg", "打开") };
}

QStringList sceneLevelList()
{
    return { QCoreApplication::translate("DevCfg", "等级0"), QCoreApplication::translate("DevCfg", "等级1"), QCoreApplication::translate("DevCfg", "等级2") };
}

QStringList sceneLevelDigitsList()
{
    return { QCoreApplication::translate("DevCfg", "等级0"), QCoreApplication::translate("DevCfg", "等级1"), QCoreApplication::translate("DevCfg", "等级2") };
}

QStringList backgroundLevelList()
{
    // Position and percentage agree: 0 switches the suppression off, 3 stands for 3%.
    return { QCoreApplication::translate("DevCfg", "不使用背景声抑制功能"), QCoreApplication::translate("DevCfg", "背景声抑制程度1%"),
             QCoreApplication::translate("DevCfg", "背景声抑制程度2%"),     QCoreApplication::translate("DevCfg", "背景声抑制程度3%"),
             QCoreApplication::translate("DevCfg", "背景声抑制程度4%"),     QCoreApplication::translate("DevCfg", "背景声抑制程度5%") };
}

QStringList runningModeList()
{
    return { QCoreApplication::translate("DevCfg", "标准模式"), QCoreApplication::translate("DevCfg", "独立指挥") };
}

QStringList runningModeExtensionList()
{
    // Begins with the two entries of runningModeList(), so 0 and 1 mean the same in both; matrix
    // mode is 4, as in runningModeRepeaterList().
    return { QCoreApplication::translate("DevCfg", "标准模式"), QCoreApplication::translate("DevCfg", "独立指挥"), QCoreApplication::translate("DevCfg", "临时模式一"),
             QCoreApplication::translate("DevCfg", "临时模式二"), QCoreApplication::translate("DevCfg", "矩阵模式") };
}

QStringList runningModeRepeaterList()
{
    // Indices 2 and 3 are placeholders so that matrix mode keeps its value 4.
    return { QCoreApplication::translate("DevCfg", "标准模式"), QCoreApplication::translate("DevCfg", "独立指挥"), QCoreApplication::translate("DevCfg", "空"), QCoreApplication::translate("DevCfg", "空"),
             QCoreApplication::translate("DevCfg", "矩阵模式") };
}

QStringList tallyTypeList()
{
    // Values 0 to 13; the last two bypass translate() and read the same in every language.
    return { QCoreApplication::translate("DevCfg", "25针并口输入模式"),   QCoreApplication::translate("DevCfg", "BMD_Tally格式"),
             QCoreApplication::translate("DevCfg", "ZAMO_Tally标准格式"), QCoreApplication::translate("DevCfg", "北京凯迪切换台"),
             QCoreApplication::translate("DevCfg", "ZAMO_Tally简易格式"), QCoreApplication::translate("DevCfg", "ZAMO UDP格式"),
             QCoreApplication::translate("DevCfg", "广州亚广导播键盘"),   QCoreApplication::translate("DevCfg", "哈尔滨尼佳"),
             QCoreApplication::translate("DevCfg", "中帝威RS485"),        QCoreApplication::translate("DevCfg", "逻兰串口RS232"),
             QCoreApplication::translate("DevCfg", "主机远程Tally"),      QCoreApplication::translate("DevCfg", "ZAMO_Tally标准格式(外接)"),
             QStringLiteral("Lumantek"),           QStringLiteral("tsl5.0 panasonic") };
}

QStringList pin25TypeList()
{
    return { QCoreApplication::translate("DevCfg", "通断模式"), QCoreApplication::translate("DevCfg", "高低电平模式") };
}

QStringList bmdTallyBlockList()
{
    // Twelve signals per block: position p starts at 12 * p + 1, so 2 starts at 25. The last block
    // holds only four.
    return { QCoreApplication::translate("DevCfg", "1～12 路tally信号"), QCoreApplication::translate("DevCfg", "13～24 路tally信号"),
             QCoreApplication::translate("DevCfg", "25～36 路tally信号"), QCoreApplication::translate("DevCfg", "37～40 路tally信号") };
}

QStringList deviceTypeNames()
{
    return { QCoreApplication::translate("DevCfg", "无线主机"),  QCoreApplication::translate("DevCfg", "中继台"),   QCoreApplication::translate("DevCfg", "VEL矩阵主机"),
             QCoreApplication::translate("DevCfg", "控制面板"),  QCoreApplication::translate("DevCfg", "有线主机"), QCoreApplication::translate("DevCfg", "有线分机"),
             QCoreApplication::translate("DevCfg", "语音转换器") };
}

QString deviceTypeName(int devType)
{
    // Filled at the first call and kept, so a translator installed later changes the fallback text
    // below but not these names.
    static const QStringList names = deviceTypeNames();
    // at() needs a valid position; with seven names, -1 and 7 both take the fallback.
    if (devType < 0 || devType >= names.size())
        return QCoreApplication::translate("DevCfg", "未知设备");
    return names.at(devType);
}

void fillList(QComboBox *comb, const QStringList &entries)
{
    // Appends without clearing. The first entry added to an empty box becomes current, which emits
    // currentIndexChanged.
    comb->addItems(entries);
}

} // namespace DevCfg
