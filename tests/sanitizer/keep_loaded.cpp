// Preloaded into the sanitizer runs: libraries stay loaded until the
// process ends, so that a leak report can name the library a block came
// from (the window library unloads the GL driver at termination, which
// would leave its frames as unknown modules).

extern "C" int dlclose(void* /*handle*/) { return 0; }
