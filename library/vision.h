// Picture reading on the device: the text in a picture (Tesseract's LSTM engine) and,
// when the image-text model is installed, labels that say what the picture shows.
// Blocking, stateless for the caller; each reading thread keeps one text engine of its own.
#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "library/util/error.h"

namespace vision {

class Labeler;

// One label and its confidence (0 to 1).
struct Label {
  std::string name;
  float confidence = 0;

  bool operator==(const Label&) const = default;
};

struct Reading {
  // The recognised lines in reading order joined by "\n"; empty when there is none.
  std::string text;
  // Labels of confidence 0.05 or more, highest first; empty without a labeler.
  std::vector<Label> labels;
};

// Lines that the engine trusts less than this (its 0 to 100 line confidence) are
// dropped: photographs without writing otherwise give scraps of made-up letters.
inline constexpr float kLineConfidenceFloor = 60.0F;

// The error of a reading ended by a stop request.
inline constexpr const char* kReadingStopped = "Vision: the reading was stopped";

// Pictures above this many pixels are scaled down (aspect kept) before reading.
inline constexpr double kMaxReadPixels = 8'000'000.0;

// The folder the text engine reads its language data from: $TESSDATA_PREFIX when set (as
// Tesseract's own tools take it), else Debian's, where tesseract-ocr-eng installs English.
std::filesystem::path text_data_folder();
// The English language data is in that folder: without it no text is read in pictures (the
// readings fail), which Settings ▸ Intelligence says.
bool text_data_present();

// Reads the picture at `path`: its text, and its labels when `labeler` is given.
// Errors: "no file at {path}" when the path cannot be examined; "Vision could not
// open {path}" when the file is not a picture; "Vision: {reason}" when it cannot be
// decoded or read. A failed labelling is logged and leaves the labels empty. A stop
// requested on `stop` ends the reading at its next step or recognised word with
// `kReadingStopped`.
util::Result<Reading> read(const std::filesystem::path& path, const Labeler* labeler = nullptr,
                           std::stop_token stop = {});

}  // namespace vision
