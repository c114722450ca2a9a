#include "app/standard_streams.h"

// The page's runtime always gives the program its three streams (the
// browser's console).
void openClosedStandardStreams() {}

// Nor has it a pipe that could break.
void ignoreVanishedReaders() {}
