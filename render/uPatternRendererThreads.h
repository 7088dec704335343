// The renderer's worker threads. Internal to the renderer.
#pragma once

#include <functional>

namespace render_detail {

// Runs task(worker, index) for every index in 0 .. taskCount - 1 on up to
// threadCount threads, the calling one included (worker 0), and returns when
// all are done. Each worker takes the next free index, so a worker index is
// never used by two threads at once. The first exception a task throws is
// rethrown here after every thread has stopped. Renders from several
// threads at once take turns.
void RunParallel(int threadCount, int taskCount,
                 const std::function<void(int worker, int task)>& task);

}  // namespace render_detail
