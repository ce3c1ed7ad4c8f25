// AppState: the one instance of the application's state.
#include "app/AppState.h"

const char kAppTitle[] = "Quorl 1.00";

AppState app;
