// OpenCV's pool of worker threads, which its parallel loops (the resizes of
// the tiling, the colour conversion of the image window) share. The first
// parallel loop of a process starts the pool; that costs the loop 1.5-4 ms
// here, more on a loaded machine.
#ifndef VELD_VIEWS_WORKER_POOL_START_H_
#define VELD_VIEWS_WORKER_POOL_START_H_

namespace veld {

// Starts the pool now, with one parallel loop that does nothing, so that the
// first canvas does not wait for it. Call it where a wait costs nobody (while
// the user chooses a page). Harmless when the pool runs already, or when
// OpenCV runs its loops on the calling thread alone; never throws.
void StartOpenCvWorkerPool();

}  // namespace veld

#endif  // VELD_VIEWS_WORKER_POOL_START_H_
