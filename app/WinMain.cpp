// Entry point: start up, run the main window modally, shut down; the exit code is always 0.
#include "app/AppState.h"
#include "app/Lifetime.h"
#include "app/MainWindow.h"
#include "res/resource.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    app.instance = instance;
    if (AppStartup())
        DialogBoxParamA(app.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
    AppShutdown();
    return 0;
}
