// The export pipeline: a drawing thread fills a small ring of frames, the
// calling thread hands them to the encoder in order.
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "uAnimationExport.h"
#include "uNEATStrFunctions.h"
#include "uSafeFile.h"

namespace {

// Frames drawn ahead of the encoder.
constexpr int RingSize = 3;

// The length test comes first, so the pointer to the tail never lands before the start of the
// name. Letter case is ignored: "A.MP4" ends with ".mp4".
bool EndsWith(const std::string& name, const char* suffix) {
  const std::size_t length = std::char_traits<char>::length(suffix);
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

// Thrown inside the file's content callback, so that nothing is kept.
struct TExportCancelled {};

// Frame i lives in slot i % RingSize. Frames FTaken to FDrawn - 1 are drawn and not yet released;
// FMutex guards the counters, the flag and the error, but not the pixels. With FTaken = 2, frame 4
// may go into slot 1, while frame 5 waits, since 5 - 2 is not below 3 and slot 2 still holds frame
// 2.
class TFrameRing {
 public:
  TFrameRing(int width, int height) {
    for (TPixelBuffer& frame : FFrames) frame.SetSize(width, height);
  }

  // The drawing side.
  TPixelBuffer* Free(int index) {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FStopped || index - FTaken < RingSize; });
    return FStopped ? nullptr : &FFrames[static_cast<std::size_t>(index % RingSize)];
  }
  void Drawn() {
    std::lock_guard lock(FMutex);
    ++FDrawn;
    FChanged.notify_all();
  }
  void Failed(std::exception_ptr error) {
    std::lock_guard lock(FMutex);
    FError = error;
    FChanged.notify_all();
  }

  // The encoding side.
  const TPixelBuffer& Next() {
    std::unique_lock lock(FMutex);
    // Frames drawn before a failure are still handed out; the error is rethrown only once none is
    // left.
    FChanged.wait(lock, [&] { return FDrawn > FTaken || FError; });
    if (FDrawn == FTaken) std::rethrow_exception(FError);
    // The reference outlives the lock because Free does not give this slot out again until Taken
    // is called, so Taken must follow the last use of the frame.
    return FFrames[static_cast<std::size_t>(FTaken % RingSize)];
  }
  void Taken() {
    std::lock_guard lock(FMutex);
    ++FTaken;
    FChanged.notify_all();
  }
  void Stop() {
    std::lock_guard lock(FMutex);
    FStopped = true;
    FChanged.notify_all();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  TPixelBuffer FFrames[RingSize];
  int FDrawn = 0;
  int FTaken = 0;
  bool FStopped = false;
  std::exception_ptr FError;
};

bool Cancelled(const TAnimationExportRequest& request) {
  return request.Cancel != nullptr && request.Cancel->load();
}

// Runs on the drawing thread. An exception leaving a thread's function would end the process, so
// each one is stored in the ring and surfaces on the calling thread through Next.
void DrawFrames(TFrameSource& frames, const TAnimationExportRequest& request, TFrameRing& ring) {
  try {
    for (int index = 0; index < request.Timing.FrameCount; ++index) {
      TPixelBuffer* frame = ring.Free(index);
      if (frame == nullptr) return;
      // The encoding side may be waiting for this frame.
      if (Cancelled(request)) throw TExportCancelled();
      // Drawn without holding the ring's lock, so the encoder can work on an earlier frame
      // meanwhile.
      frames.RenderFrame(FramePlace(request.Timing, index), *frame, request.Step);
      ring.Drawn();
    }
  } catch (...) {
    ring.Failed(std::current_exception());
  }
}

void EncodeFrames(TFrameSource& frames, const TAnimationExportRequest& request, int descriptor) {
  const auto encoder =
      MakeVideoEncoder(VideoFormatOfName(request.FileName), descriptor, request.Width,
                       request.Height, request.Timing.FramesPerSecond, request.Genes);
  TFrameRing ring(request.Width, request.Height);
  std::thread drawing([&] { DrawFrames(frames, request, ring); });
  // Declared last, so it is destroyed before the thread and the ring, on a normal return and on an
  // exception alike. Stop must precede join: a drawing thread waiting in Free for a slot would
  // otherwise never end.
  struct TJoin {
    TFrameRing& Ring;
    std::thread& Thread;
    ~TJoin() {
      Ring.Stop();
      Thread.join();
    }
  } join{ring, drawing};

  const auto start = std::chrono::steady_clock::now();
  const int count = request.Timing.FrameCount;
  for (int index = 0; index < count; ++index) {
    if (Cancelled(request)) throw TExportCancelled();
    encoder->AddFrame(ring.Next());
    ring.Taken();
    if (request.Progress) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      // The time left is the mean time per finished frame times the frames to go: 10 s after 4 of
      // 20 frames gives 2.5 x 16 = 40 s.
      request.Progress({index + 1, count, elapsed.count() / (index + 1) * (count - index - 1)});
    }
  }
  if (Cancelled(request)) throw TExportCancelled();
  encoder->Finish();
}

}  // namespace

TVideoFormat VideoFormatOfName(const std::string& fileName) {
  if (EndsWith(fileName, ".webp")) return vfWebP;
  if (EndsWith(fileName, ".mp4")) return vfMp4;
  throw EAnimationError("An animation is saved as .webp (animated WebP) or .mp4 (H.264 video); '" +
                        fileName + "' has neither ending");
}

bool ExportAnimation(TFrameSource& frames, const TAnimationExportRequest& request) {
  // Every check here runs before WriteFileSafely is called.
  CheckTiming(request.Timing);
  const TVideoFormat format = VideoFormatOfName(request.FileName);
  if (request.Step < 1) throw EAnimationError("The block size must be at least 1");
  if (request.Width < 1 || request.Height < 1)
    throw EAnimationError("An animation needs a size of at least 1 x 1 pixels");
  if (format == vfMp4 && (request.Width % 2 != 0 || request.Height % 2 != 0))
    throw EAnimationError(Format("An MP4 video needs an even width and height, not %d x %d",
                                 request.Width, request.Height));
  try {
    WriteFileSafely(request.FileName, [&](int descriptor) {
      EncodeFrames(frames, request, descriptor);
      return 0;
    });
  } catch (const TExportCancelled&) {
    // Only cancellation becomes false; other errors reach the caller as exceptions.
    return false;
  }
  return true;
}
