// The fast renderer's form of a prepared network: flat arrays evaluated for
// a batch of blocks at once in double precision. Internal to the renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "uPatternRendererBlocks.h"
#include "uRenderKernels.h"

namespace render_detail {

struct TCompiledLink {
  int TailSlot = 0;
  double Weight = 0;
  int Delay = 0;
  // First of the Delay + 1 rows of this link's delay line.
  int DelayRow = 0;
};

// A non-input node in evaluation order with its incoming links, which are
// consecutive in TCompiledNetwork::Links in IncomingConnects order.
struct TCompiledNode {
  int Slot = 0;
  TTransfer Transfer = TTransfer::Sigmoid;
  int FirstLink = 0;
  int LinkCount = 0;
  // From this pass (counted from 0) on, everything the node reads is what
  // it read in the pass before, so its value cannot change and the pass
  // skips it. Nodes in a cycle never settle this way.
  int SettledPass = 0;
};

// Where an input's value lives in a batch: Copies rows from Row, one per
// colour for a colour selector.
struct TInputRows {
  int Row = 0;
  int Copies = 1;
};

// Slots 0 .. InputCount - 1 are the input nodes in InputNodes order, the
// rest the computed nodes in evaluation order.
struct TCompiledNetwork {
  int InputCount = 0;
  int SlotCount = 0;
  int OutputSlot = 0;
  int PassCount = 1;
  // Stop after the first pass that changes no value, as Iterate does when
  // the population's ActivationIterations is -1. Whether a pass changed
  // nothing depends on the last bit of every value, which only the engine's
  // own arithmetic reproduces, so such networks are evaluated lane by lane
  // with EvaluateLaneExactly.
  bool Relaxation = false;
  // An input nobody feeds has Value != OldValue, so the network never counts
  // as relaxed.
  bool InputsNeverRelaxed = false;
  int DelayRowCount = 0;
  // How far the kernel's output may be from the engine's: KernelOutputTolerance
  // for Sigmoid and Gaussian alone, and with other building blocks the bound
  // that their slopes and the links' weights give, if larger.
  double OutputTolerance = KernelOutputTolerance;
  std::vector<double> InitialInputs;
  std::vector<TCompiledNode> Nodes;
  std::vector<TCompiledLink> Links;

  // The kernel's form, which evaluates all colours of a block together.
  // A node that does not depend on the colour selectors has one row for all
  // colours, and one that does not depend on the block (on coordinates or
  // noise) is evaluated once per render: the kernel fills its row with the
  // values Fixed holds for each pass. Every lane still gets exactly the
  // value its own evaluation would give.
  int ColorCount = 1;
  int RowCount = 0;
  int KernelDelayRowCount = 0;
  std::vector<TInputRows> Inputs;
  // The row of each value FeedInputs adds, -1 where a colour selector
  // overwrites it.
  std::vector<int> FedRows;
  int OutputRow = 0;
  int OutputColorStride = 0;
  // The rows ResetValues must set to 0 for the first pass: those of nodes
  // read by themselves or by nodes computed before them.
  std::vector<int> ZeroRows;
  std::vector<TKernelNode> KernelNodes;
  std::vector<TKernelLink> KernelLinks;
  std::vector<double> Fixed;
};

// The network in flat form, or nothing when this genotype or render must take
// the reference path: anything that would fail, fire events, or is outside
// what the flat form reproduces exactly (other transfer functions or node
// classes, a network changed since it was prepared, values that could leave
// the finite range).
std::optional<TCompiledNetwork> CompileNetwork(const TGenotype& genotype,
                                               const TRenderFrame& frame);

// One worker's rows for a batch, reused for every batch of a render and,
// prepared anew, for later renders: they allocate nothing once grown.
class TNetworkBatch {
 public:
  TNetworkBatch() = default;
  explicit TNetworkBatch(const TCompiledNetwork& network) { Prepare(network); }
  // The network must outlive the batch's use of it.
  void Prepare(const TCompiledNetwork& network);

  // The row of fed value Fed (bias, x, y, d, noise), null when a colour
  // selector overwrites that input.
  double* FedRow(int fed);
  // Evaluates all lanes and colours: ResetValues, the inputs as the rows
  // hold them, Iterate(-1). Output(color)[lane] is output node 0 of that
  // colour's evaluation afterwards. Not for networks in relaxation mode.
  void Evaluate();
  const double* Output(int color) const;
  // The lane in colour Color again with the engine's extended-precision
  // transfer functions, which gives exactly what the genotype's own Iterate
  // gives.
  double EvaluateLaneExactly(int lane, int color);

  // Evaluate's steps, for a plan of the same rows: ResetValues, one pass,
  // and a value afterwards.
  void Reset();
  void RunPass(const TKernelPlan& plan, int pass);
  double Value(int row, int lane) const { return Row(row)[lane]; }

 private:
  const TCompiledNetwork* FNetwork = nullptr;
  const TRenderKernels* FKernels = nullptr;
  TKernelPlan FPlan{};
  std::vector<double> FStorage;
  double* FValues = nullptr;
  double* FDelayLines = nullptr;
  std::vector<std::int32_t> FDelayHeads;
  std::vector<double> FLaneValues;
  std::vector<double> FLaneOldValues;
  std::vector<double> FLaneDelayLines;
  std::vector<int> FLaneDelayHeads;

  double* Row(int row) { return FValues + static_cast<std::ptrdiff_t>(row) * BatchLanes; }
  const double* Row(int row) const {
    return FValues + static_cast<std::ptrdiff_t>(row) * BatchLanes;
  }
};

// The channel byte of a fast output when every value within the fast path's
// error of it gives the same byte; otherwise -1, and the lane must be
// evaluated exactly.
int CertainChannelByte(double output, double tolerance = KernelOutputTolerance);

// CertainChannelByte for the outputs of all lanes at once, for outputs in
// [-1, 1]; every other lane gets -1 too.
void CertainChannelBytes(const double* outputs, int* bytes);

}  // namespace render_detail
