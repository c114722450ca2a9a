#pragma once

// Opens the null device on each of standard input, output and error that
// the program was started without (a launcher's `>&-`, say), so that no
// file or connection opened later takes their numbers and what is written
// to a closed stream is dropped. Called first thing in main. Each platform
// has its own, as platform/.../standard_streams_<platform>.cpp.
void openClosedStandardStreams();

// Lets a write to a standard stream whose reader has gone (`| head`, a
// closed terminal) fail instead of ending the program: the lines are lost,
// the window and the exit status are not. Called first thing in main.
void ignoreVanishedReaders();
