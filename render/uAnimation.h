// Images that move: the frames of a weight sweep (one link's weight from A
// to B), of a morph (one network turning into another) and of a noise flow
// (the Perlin noise field drifting), drawn by the fast renderer. Frame
// sources are built on the thread that owns the genotypes (they take nodes
// and links from the engine's cache) and may then draw on any one thread.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uPixelBuffer.h"

// A request that cannot make an animation; the message says why.
class EAnimationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TAnimationKind { akSweep, akMorph, akFlow };

// How the frames move along the way: at constant speed, slow at both ends,
// or there and back at constant speed.
enum TAnimationEase { aeLinear, aeSmooth, aePingPong };

inline constexpr int MinFramesPerSecond = 1;
inline constexpr int MaxFramesPerSecond = 60;
inline constexpr int MaxAnimationFrames = 60 * 60 * 10;

struct TAnimationTiming {
  int FrameCount = 90;
  int FramesPerSecond = 30;
  TAnimationEase Ease = aeLinear;
  // The clip ends where it starts, so that it can repeat without a jump:
  // the last frame is one step before the first, and a sweep or a morph
  // goes there and back; a flow travels round a circle instead.
  bool Loop = false;
};

// Throws EAnimationError for no frames, too many, or a frame rate outside
// 1 .. 60.
void CheckTiming(const TAnimationTiming& timing);

// Where frame Index stands: Phase runs from 0 to 1 over the clip (below 1
// at the last frame of a loop) after the ease, Position is the place along
// the way from the first state (0) to the second (1), back to 0 at the end
// of a ping-pong or of a loop.
struct TFramePlace {
  double Phase = 0;
  double Position = 0;
};
TFramePlace FramePlace(const TAnimationTiming& timing, int index);

// The easing names as the command line and the window show them.
const char* EaseName(TAnimationEase ease);
// Throws EAnimationError for an unknown name.
TAnimationEase EaseOfName(const std::string& name);

// Draws the frames of one animation. Each frame is a whole render; the
// bitmap's size is the frame's size.
class TFrameSource {
 public:
  virtual ~TFrameSource() = default;
  virtual void RenderFrame(const TFramePlace& place, TPixelBuffer& bitmap, int step) = 0;
  const TRenderOptions& Options() const { return FOptions; }

 protected:
  TFrameSource(const TNoise& noise, const TRenderOptions& options)
      : FNoise(noise), FOptions(options) {}
  const TNoise& FNoise;
  TRenderOptions FOptions;
};

// Link InnovationID of a copy of the genotype goes from weight From
// (Position 0) to To (Position 1); the genotype itself is not changed.
// Throws EAnimationError when the link is missing or disabled.
std::unique_ptr<TFrameSource> MakeSweepFrames(const TGenotype& genotype, int innovationID,
                                              double from, double to, const TNoise& noise,
                                              const TRenderOptions& options);

// The noise drift of a flow at Position 1 (Distance along the field's third
// axis, and DirectionX, DirectionY times it across the image). A loop
// travels a circle of that circumference through the still image's place.
struct TFlowPath {
  double Distance = 2;
  double DirectionX = 0;
  double DirectionY = 0;
};
TNoiseDrift FlowDrift(const TFlowPath& path, const TFramePlace& place, bool loop);

// A copy of the genotype with the noise drifting along Path; Position 0 (and
// every frame of Phase 0) is the still image. Throws EAnimationError when
// the options have no Perlin noise.
std::unique_ptr<TFrameSource> MakeFlowFrames(const TGenotype& genotype, const TFlowPath& path,
                                             bool loop, const TNoise& noise,
                                             const TRenderOptions& options);

// One network of the union of both structures whose Position 0 draws
// exactly First and Position 1 exactly Second (with the same options):
// - nodes are matched by ID, links by innovation number (and ends and
//   delay); a matched link's weight moves from one genotype's to the
//   other's, a link of only one fades from its weight to 0 or from 0 to it;
// - a node only one genotype has takes part only through its links;
// - a hidden node both have with different transfer functions becomes two
//   nodes, one fading out with its links and one fading in;
// - the output node, which must be one, takes First's transfer function up
//   to the middle of the morph and Second's from there on when they differ.
// Both genotypes must be prepared. Throws EAnimationError when they have
// different input counts or number their inputs or output differently, or
// when their populations run their networks a different or variable
// number of passes.
std::unique_ptr<TFrameSource> MakeMorphFrames(const TGenotype& first, const TGenotype& second,
                                              const TNoise& noise, const TRenderOptions& options);

// The store a sweep's or a morph's frames keep their noise samples in: the
// noise stays where it is, unless Modify P. lets a weight move it.
TNoiseSampleStore* StillNoiseStore(const TRenderOptions& options, TNoiseSampleStore& store);
