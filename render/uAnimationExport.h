// Writes an animation to an animated WebP or an MP4 (H.264) file. Frames are
// drawn one after the other on all render threads while the encoder takes
// the ones before, so only a few frames are ever held. The file goes
// through the safe-file writer: a cancelled or failed export leaves no file
// under the name (and an existing one as it was).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "uAnimation.h"
#include "uPixelBuffer.h"

enum TVideoFormat { vfWebP, vfMp4 };

// By the name's extension, in any case: .webp or .mp4. Throws
// EAnimationError for any other.
TVideoFormat VideoFormatOfName(const std::string& fileName);

// Takes the frames in order; Finish completes the stream. Encoders write to
// a descriptor and throw EAnimationError when the library fails.
class TVideoEncoder {
 public:
  virtual ~TVideoEncoder() = default;
  virtual void AddFrame(const TPixelBuffer& frame) = 0;
  virtual void Finish() = 0;
};

// Width and height must match every frame; an MP4 needs both even. Genes,
// when not empty (the network XML of store/uPictureGenes.h), go into a WebP
// file as uPictureGenesChunks.h says, and into an MP4 file as its comment
// tag.
std::unique_ptr<TVideoEncoder> MakeVideoEncoder(TVideoFormat format, int descriptor, int width,
                                                int height, int framesPerSecond,
                                                const std::string& genes = {});

// The name of the H.264 encoder this build uses (libx264 on Debian).
std::string Mp4EncoderName();

struct TAnimationProgress {
  int FramesDone = 0;
  int FrameCount = 0;
  double SecondsLeft = 0;
};

struct TAnimationExportRequest {
  std::string FileName;
  int Width = 0;
  int Height = 0;
  // The block size of every frame.
  int Step = 1;
  TAnimationTiming Timing;
  // Called on the exporting thread after every frame the encoder took.
  std::function<void(const TAnimationProgress&)> Progress;
  // Set from any thread to stop; checked before every frame.
  const std::atomic<bool>* Cancel = nullptr;
  // The genes of the animation's network, as MakeVideoEncoder takes them;
  // empty for none.
  std::string Genes;
};

// Returns false when cancelled. Throws EAnimationError for a bad request and
// ESafeFileError when the file cannot be written.
bool ExportAnimation(TFrameSource& frames, const TAnimationExportRequest& request);
