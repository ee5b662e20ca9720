// Where a window's frame is painted: on a thread of Qt's global thread pool kept for painting,
// while the thread that asked waits.
//
// Qt's raster engine cuts every fill of more than 96 rows (a picture, a card, a glow, a
// background) into parts, hands them to the global pool and waits for them, unless the painting
// thread is one of that pool's own. A frame of a screenful of tiles holds dozens of such fills,
// and each hand-off (waking the pool's threads, then waiting for the slowest) costs more than the
// part it saves; on a busy machine far more. Painted on a pool thread, a frame makes one hand-off
// instead, and every fill runs where it is asked for. The pixels are the same.
//
// Painting elsewhere (a picture scaled on a background thread, the main thread's own) still hands
// its fills to the pool and waits for them, so the pool grows by the thread kept for as long as it
// is kept: with one CPU that thread would otherwise be the pool's only one, and such painting
// would wait for it for ever.
//
// The painting reads and writes what the caller would (the window's nodes, the text, picture and
// shadow caches) while the caller waits: nothing runs beside it.
#pragma once

#include <functional>

namespace kit {

// Runs `paint` on the painting thread, one thread of Qt's global pool kept for frames, and
// returns once it has finished, passing on what it throws; runs it in place when the caller is a
// pool thread itself. The painting thread starts with the first frame.
void paint_on_pool(const std::function<void()>& paint);

// Ends the painting thread, giving its place in the pool back (the application's end waits for
// every pool thread); the next frame starts it again.
void stop_painting_thread();

}  // namespace kit
