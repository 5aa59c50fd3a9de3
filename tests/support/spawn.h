#pragma once

// Child processes of the benchmarks: started with fork and exec, sent SIGTERM if the
// benchmark dies, waited for with a limit.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tonkelin::test {

// Starts `argv` with the benchmark's environment; `fd3`, when not -1, becomes the child's
// descriptor 3, and `out`, when not -1, its standard output (otherwise it is dropped, as is
// its standard error), and `in`, when not -1, its standard input (otherwise /dev/null).
// Returns the process id, or -1.
pid_t spawn(const std::vector<std::string>& argv, int fd3 = -1, int out = -1, int in = -1);

// Waits up to `timeoutMs` for the process to end; true when it has.
bool waitForExit(pid_t pid, int timeoutMs);

// SIGTERM (or `signal`), then a wait; SIGKILL only if it still runs after `timeoutMs`.
void stop(pid_t pid, int signal, int timeoutMs);

}  // namespace tonkelin::test
