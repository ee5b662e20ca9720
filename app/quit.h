// The end of the running program: Quit asks first while things are still being added, and
// every way out stops the adds and removes their copies before the program ends. Runs on the
// main thread; the question is the platform's modal message box.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "kit/app.h"

namespace app {

// The longest a quit waits for the stopped adds to end before the program ends anyway (an add
// job still running then removes its copy as it ends, before the process does).
inline constexpr kit::Duration kQuitWait = std::chrono::seconds(1);

// The question: "Velloran is still adding 176 items. Quit now and leave them out?"
std::string adding_question(size_t left);
// Its answers, in the order the box gets them: the first one is the default and Escape's.
inline constexpr const char* kKeepAdding = "Keep Adding";
inline constexpr const char* kQuitNow = "Quit";

// Quit (its key, the menu bar, the tray's menu): quits, unless things are still being added;
// then asks whether to leave them out ("Keep Adding" goes on, "Quit" quits as
// `quit_without_asking`). A Quit while the question is open asks nothing more.
void handle_quit(kit::App& app);
// The last library window closed, with nothing left to reach the program by: as Quit, but
// "Keep Adding" quits once the adds have ended (unless a window has opened meanwhile).
void quit_after_last_window(kit::App& app);
// Quits without a question, for an end nobody can be asked about (a signal): the open editors
// commit what they hold, every add stops, the copies whose rows are not written are removed, and
// the program quits once the add jobs have ended, at the latest after kQuitWait. What is in the
// library stays.
void quit_without_asking(kit::App& app);

}  // namespace app
