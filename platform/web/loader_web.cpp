#include "app/loader.h"

// In the browser every WebGL 2 function the program calls is part of the
// context itself; nothing is loaded at run time.
bool programEntryPointsLoaded() { return true; }
