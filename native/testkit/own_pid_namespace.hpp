#pragma once

#include <functional>

#include "core/result.hpp"

namespace tessary::testkit {

// Runs `body` in a forked process that sees only the processes of a new pid namespace: its own, those it
// starts, and the namespace's first process, which mounts a /proc of the namespace and reaps every process
// left to it. `/proc` and the process list there show nothing outside; the program's process discovery
// under test finds only the games started inside. The namespace ends with the body's process: whatever it
// left running is killed, and so is all of it when the caller dies (a test run killed for its time-out).
// SIGTERM and SIGINT sent to the caller meanwhile go on to the body's process.
//
// Made with the caller's privileges where it has them (root), else in a user namespace of its own that
// keeps the caller's user and group ids. The body's process ends with _exit(body()): static destructors and
// the sanitizers' exit checks do not run there unless the body calls exit itself. The body runs in a
// forked copy of the caller, so the caller runs no other thread then (the start of main, or a test that
// started none).
//
// Gives the exit code of the body's process (128 + the signal's number when a signal ended it), or, before
// the body ran, the step the system refused (no privileges and no user namespaces).
Result<int> run_in_own_pid_namespace(const std::function<int()>& body);

} // namespace tessary::testkit
