#include "app/standard_streams.h"

// The page's runtime always gives the program its three streams (the
// browser's console).
void openClosedStandardStreams() {}
