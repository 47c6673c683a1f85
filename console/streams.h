// Standard streams that may have been closed or may fail.
#ifndef CONSOLE_STREAMS_H
#define CONSOLE_STREAMS_H

// Makes sure descriptors 0, 1 and 2 are open, so that no file or display
// connection opened later takes their place and receives the console text.
// A closed standard output becomes a read-only /dev/null: writing to it
// fails, and the failure is seen.
void keepStandardStreamsOpen();

// Sends standard output's stream (stdout) to descriptor 1 through waits
// that end when the run is asked to (descriptor_wait.h): a run whose
// standard output nobody reads can still end. Called once, on the main
// thread, before anything is written to it.
void writeStandardOutputThroughWaits();

// Flushes standard output, keeping the reason of its first failure.
void flushStandardOutput();

// Flushes standard output; true, after one line on standard error, when
// anything written to it was lost. The line gives the reason and, when
// given, what else the program had to say (a refusal that was lost with
// standard output).
bool standardOutputFailed(const char *lostMessage = nullptr);

#endif
