#pragma once

#include <functional>

// The uncaught-error handler around every program's job:
//
//   int main(int argc, char** argv) {
//     return main_guard([&] { ... return 0; });
//   }
//
// The job's own result is returned. An exception that leaves the job (the program's
// own catches stay inside it) flushes standard output, prints
// "Fatal error: exception %s" with the exception's text and a newline on
// standard error, and gives status 2. While the job runs, an exception that
// would end the process some other way (std::terminate) is reported the same
// way and the process exits with status 2.
//
// The job runs on a large stack (JobRun::on_large_stack), and the calling
// thread, which waits for it, takes the interrupting signals; such a signal
// also ends the children the job started (Process::end_children_on_signals)
// and removes the run's temporary files (TempFile::remove_run_dir_on_signal)
// before it ends the program; and a job whose standard output could not be
// written ends with a non-zero status (JobRun::status_after_output).
int main_guard(const std::function<int()>& job);
