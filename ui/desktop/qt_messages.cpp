/*
 * Passes each Qt message to the log target of its category at the matching level; a fatal one also
 * ends the process.
 */
#include "ui/desktop/qt_messages.h"

#include <cstdlib>
#include <string>

#include <QString>
#include <QtGlobal>

#include "ui/core/log_noise.h"
#include "ui/core/log_target.h"

namespace desktop {

namespace {

void log_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::string category = context.category ? context.category : "default";
  auto logger = core::log_target(category == "default" ? "qt" : category);
  const std::string text = message.toStdString();
  // Routine lines drop to debug whatever their type, but a fatal message must get past this return
  // to reach the abort below.
  if (type != QtFatalMsg && core::is_routine_line(logger->name(), text)) {
    logger->debug("{}", text);
    return;
  }
  switch (type) {
    case QtDebugMsg:
      logger->debug("{}", text);
      break;
    case QtInfoMsg:
      logger->info("{}", text);
      break;
    case QtWarningMsg:
      logger->warn("{}", text);
      break;
    case QtCriticalMsg:
      logger->error("{}", text);
      break;
    case QtFatalMsg:
      logger->critical("{}", text);
      // abort() runs no destructors, so lines still buffered would be lost without this flush.
      logger->flush();
      std::abort();
  }
}

}  // namespace

void route_qt_messages() {
  qInstallMessageHandler(log_qt_message);
}

}  // namespace desktop
