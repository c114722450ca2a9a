#include "app/standard_streams.h"

// A Windows program's window-system connection is no C runtime descriptor,
// so it can never take a standard stream's number, and writes to a stream
// the program was started without fail without harm.
void openClosedStandardStreams() {}

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails by
// itself.
void ignoreVanishedReaders() {}
