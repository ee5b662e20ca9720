// The process-wide mark of a run started without --library: only such a run writes the
// settings file and manages launch at login.
#pragma once

namespace core {

// Set once at start-up when the run uses the remembered library; tests may clear it.
void set_primary_run(bool primary);
bool primary_run();

}  // namespace core
