// How the running application presents itself to this desktop: the desktop entry it belongs to
// ("velloran.desktop", for the task bar's icon and name) and what ends it.
#pragma once

namespace kit {
class App;
}

namespace desktop {

// Names the desktop entry and, since this desktop has no Dock to click and nothing else would
// be left to reach a program without windows, quits `app` when its last window closes. `app`
// must outlive the event loop.
void join_session(kit::App& app);

}  // namespace desktop
