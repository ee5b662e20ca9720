// Qt's own messages in the program's log: routed to the log targets on standard output under
// "qt" or their category ("qt.qpa.fonts"); standard error stays for the start-up failure line.
#pragma once

namespace desktop {

// Installs the handler for the whole process; call once before the Qt application is made.
void route_qt_messages();

}  // namespace desktop
