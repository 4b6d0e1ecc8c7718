#include "HalApiGlobal.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    // The program-wide pointer is written here only; the pages get the facade from the main window.
    return Startup::run(argc, argv, Startup::systemPlatform(), [](VelHalApi *api) { g_halApi = api; });
}
