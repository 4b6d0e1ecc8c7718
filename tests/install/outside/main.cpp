// Includes every installed header by its installed name, then calls into the library once so that the
// link is checked too.
#include "Clock.h"
#include "QAppDir.h"
#include "QLog.h"
#include "VelHalApi.h"
#include "VelHalApiGlobal.h"
#include "VelHalDef.h"
#include "WireText.h"
#include "audio/QPcmPlayer.h"
#include "catalogue/QNameTable.h"
#include "catalogue/QSwitcherBrand.h"
#include "catalogue/QSwitcherInfo.h"
#include "catalogue/QSwticherModel.h"
#include "panorama/QBsPanoramaInfo.h"
#include "panorama/QPanoramaInfo.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"
#include "recording/QVoiceRecordList.h"
#include "recording/QVoiceRecordStream.h"
#include "registry/QBsInfo.h"
#include "registry/QBsList.h"
#include "registry/QDataProcess.h"
#include "registry/QTerminalDB.h"
#include "registry/QTerminalInfo.h"
#include "registry/QTerminalManager.h"
#include "settings/SettingsStore.h"

#include <cstdio>

int main()
{
    // "0A" read as one hex byte: a library function with a known answer.
    const int v = hexByte("0A");
    std::printf("%d\n", v);
    return v == 10 ? 0 : 1;
}
