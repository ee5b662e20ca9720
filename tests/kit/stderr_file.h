// Sends the process's standard error to a scratch file while it lives, to read what was written.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QFile>
#include <QTemporaryDir>

namespace kit {

class StderrFile {
 public:
  StderrFile() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(path_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  StderrFile(const StderrFile&) = delete;
  StderrFile& operator=(const StderrFile&) = delete;
  ~StderrFile() { restore(); }

  // What was written so far; standard error is the process's own again from here on.
  std::string text() {
    restore();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  QTemporaryDir dir_;
  QString path_ = dir_.path() + "/stderr.txt";
  int saved_ = -1;
};

}  // namespace kit
