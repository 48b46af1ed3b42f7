// Built as part of the graphics layer: the application object is the shell's, a layer above,
// so its header must not be found.
#include "shell/saver_app.h"

int UpwardIncludeProbe() { return 0; }
