// How far a pump (reading, embedding) is through the picture-bearing items: those it is done
// with, and what it counts in all by kind, since a video's frame and a document's thumbnail are
// read and indexed as pictures are. Plain counts of items, made afresh on every call.
#pragma once

#include <cstdint>

namespace intel {

struct PumpProgress {
  PumpProgress() = default;
  // Without videos and documents the total is the pictures alone.
  PumpProgress(uint64_t done_items, uint64_t picture_items, uint64_t video_items = 0,
               uint64_t document_items = 0)
      : done(done_items), pictures(picture_items), videos(video_items), documents(document_items) {}

  uint64_t done = 0;
  // The items counted in all, by what shows them.
  uint64_t pictures = 0;   // images, and links with a picture
  uint64_t videos = 0;     // a frame of each
  uint64_t documents = 0;  // the thumbnail of each other file
  uint64_t total() const { return pictures + videos + documents; }
};

}  // namespace intel
