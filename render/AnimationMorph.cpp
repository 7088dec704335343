// The morph: one genotype holding the union of both structures, whose link
// weights (and the few values that cannot fade) are set for every frame.
//
// Exactness at both ends rests on three things. Nodes are computed in the
// order of their IDs, in place, so the union keeps each genotype's own order
// of its nodes; a link's sum runs in the order of innovation numbers, so the
// union keeps each genotype's order of its links; and a link of the other
// genotype has weight 0 there, which adds exactly 0 to a sum (values stay
// within [-1, 1]), changing at most the sign of a zero, which no byte shows.
//
// A Product node multiplies rather than sums, and a link of weight 0 would
// make its product 0: it is never shared, so it only ever has the links of
// its own genotype. Where an output is a Product node, both outputs stay
// apart and a Linear node after them fades from one to the other. Networks
// computed in one pass in depth order (aoDepth) stay exact when the union is
// too: each genotype's nodes then still come after the nodes that feed them.
#include <algorithm>
#include <map>
#include <tuple>

#include "uAnimation.h"
#include "uNEATStrFunctions.h"

namespace {

enum TSide { sdFirst = 0, sdSecond = 1 };

// A node of the union: the genotype's node on each side it takes part in.
struct TUnionNode {
  const TNode* Of[2] = {nullptr, nullptr};
};

// A link of the union with its weight at both ends.
struct TUnionLink {
  std::int32_t Innovation = 0;
  int Side = 0;
  int Tail = 0;
  int Head = 0;
  int Delay = 0;
  double Weight[2] = {0, 0};
};

struct TBlend {
  TConnect* Link = nullptr;
  double From = 0;
  double To = 0;
};

struct TInputBlend {
  TNode* Node = nullptr;
  double From = 0;
  double To = 0;
};

bool SameKind(const TNode& a, const TNode& b) {
  return a.IsInput == b.IsInput && a.IsOutput == b.IsOutput;
}

bool IsProduct(const TNode& node) {
  return dynamic_cast<const TTransferFunctionProduct*>(node.TransferFunction) != nullptr;
}

int InputCountOf(const TGenotype& genotype) {
  return static_cast<int>(std::count_if(genotype.NodeList.begin(), genotype.NodeList.end(),
                                        [](const TNode* node) { return node->IsInput; }));
}

const TNode* ReadOutput(const TGenotype& genotype) {
  if (genotype.OutputNodes.Empty())
    throw EAnimationError("A network without an output node cannot be drawn");
  return genotype.OutputNodes[0];
}

void CheckPasses(const TGenotype& first, const TGenotype& second) {
  const TNEATPopulation& a = first.Population();
  const TNEATPopulation& b = second.Population();
  if (a.ActivationIterations != b.ActivationIterations)
    throw EAnimationError("The two networks run a different number of passes per block");
  if (a.ActivationIterations == -1)
    throw EAnimationError(
        "A morph needs a fixed number of network passes, not passes until the network settles");
  if (a.ActivationIterations == 0 && first.MaxNodeDepth != second.MaxNodeDepth)
    throw EAnimationError(
        "The two networks run as many passes as they have layers, and their layer counts differ");
  if (a.GenotypeIterationEvent || b.GenotypeIterationEvent)
    throw EAnimationError("A morph cannot draw networks whose passes report to their population");
}

class TMorphFrames : public TFrameSource {
 public:
  TMorphFrames(const TGenotype& first, const TGenotype& second, const TNoise& noise,
               const TRenderOptions& options)
      : TFrameSource(noise, options) {
    const int inputs = InputCountOf(first);
    if (inputs != InputCountOf(second))
      throw EAnimationError(Format(
          "The two networks have %d and %d inputs; a morph needs two networks drawn with the same "
          "options",
          inputs, InputCountOf(second)));
    CheckPasses(first, second);
    const TGenotype* sides[2] = {&first, &second};
    if (ReadOutput(first)->ID != ReadOutput(second)->ID)
      throw EAnimationError("The two networks number their output node differently");

    FUnion = std::make_unique<TGenotype>(first.NEATPopulation);
    FUnion->MaxNodeDepth = std::max(first.MaxNodeDepth, second.MaxNodeDepth);
    FFadedOutputs = IsProduct(*first.OutputNodes[0]) || IsProduct(*second.OutputNodes[0]);
    std::map<const TNode*, int> unionIdOf;
    BuildNodes(sides, unionIdOf);
    if (InputCountOf(*FUnion) != inputs)
      throw EAnimationError("The two networks number their input nodes differently");
    BuildLinks(sides, unionIdOf);
    FUnion->PreparePhenotype();
    if (FUnion->SinglePass != first.SinglePass || FUnion->SinglePass != second.SinglePass)
      throw EAnimationError(
          "The two networks are computed in different orders once joined: one of them, or the "
          "two together, has a cycle");
    FindOutput(first, second, unionIdOf);
  }

  void RenderFrame(const TFramePlace& place, TPixelBuffer& bitmap, int step) override {
    const double u = place.Position;
    for (const TBlend& blend : FBlends) blend.Link->Weight = (1 - u) * blend.From + u * blend.To;
    for (const TInputBlend& input : FInputs) {
      const double value = (1 - u) * input.From + u * input.To;
      input.Node->Value = value;
      input.Node->OldValue = value;
    }
    if (FOutputFunctions[0] != FOutputFunctions[1])
      FOutput->TransferFunction = FOutputFunctions[u < 0.5 ? 0 : 1];
    if (FOptions.ModifyPerlin && !FHasModifierLink)
      throw EAnimationError("Modify P. reads the first link's weight, and a network has no link");
    RenderGenotypeWithNoiseDrift(*FUnion, bitmap, step, FNoise, FOptions, {},
                                 StillNoiseStore(FOptions, FNoiseSamples));
  }

 private:
  std::unique_ptr<TGenotype> FUnion;
  std::vector<TBlend> FBlends;
  std::vector<TInputBlend> FInputs;
  TNode* FOutput = nullptr;
  TTransferFunction* FOutputFunctions[2] = {nullptr, nullptr};
  // Both outputs are kept apart and a node after them fades between them.
  bool FFadedOutputs = false;
  int FFadedFrom[2] = {0, 0};
  bool FHasModifierLink = false;
  TNoiseSampleStore FNoiseSamples;

  // Merges both node lists by ID; a node of one genotype only, or one whose
  // twin differs in kind or (unless it is the output) transfer function,
  // stays a node of its own, placed at its ID before the other side's.
  void BuildNodes(const TGenotype* const* sides, std::map<const TNode*, int>& unionIdOf) {
    const std::int32_t outputID = sides[0]->OutputNodes[0]->ID;
    std::vector<TUnionNode> nodes;
    int i = 0;
    int j = 0;
    const TNodeList& a = sides[0]->NodeList;
    const TNodeList& b = sides[1]->NodeList;
    while (i < a.Count() || j < b.Count()) {
      const TNode* na = i < a.Count() ? a[i] : nullptr;
      const TNode* nb = j < b.Count() ? b[j] : nullptr;
      if (na != nullptr && nb != nullptr && na->ID == nb->ID) {
        // An input's transfer function is never used.
        const bool sameFunction = na->TransferFunction == nb->TransferFunction && !IsProduct(*na);
        const bool twins = SameKind(*na, *nb) &&
                           (na->IsInput || (na->ID == outputID ? !FFadedOutputs : sameFunction));
        if (twins) {
          nodes.push_back({{na, nb}});
        } else {
          nodes.push_back({{na, nullptr}});
          nodes.push_back({{nullptr, nb}});
        }
        ++i;
        ++j;
      } else if (nb == nullptr || (na != nullptr && na->ID < nb->ID)) {
        nodes.push_back({{na, nullptr}});
        ++i;
      } else {
        nodes.push_back({{nullptr, nb}});
        ++j;
      }
    }
    for (std::size_t id = 0; id < nodes.size(); ++id) {
      const TUnionNode& source = nodes[id];
      const TNode* model = source.Of[0] != nullptr ? source.Of[0] : source.Of[1];
      FUnion->AddNode(static_cast<std::int32_t>(id));
      TNode* node = FUnion->NodeList[static_cast<int>(id)];
      node->IsInput = model->IsInput;
      node->IsOutput = model->IsOutput;
      node->IsBias = model->IsBias;
      node->YPos = model->YPos;
      node->TransferFunction = model->TransferFunction;
      node->Value = 0;
      node->OldValue = 0;
      for (const TNode* original : source.Of)
        if (original != nullptr) unionIdOf[original] = static_cast<int>(id);
      if (node->IsInput) {
        // An input the options do not feed keeps what it held in each genotype.
        const double from = source.Of[0] != nullptr ? source.Of[0]->Value : 0;
        const double to = source.Of[1] != nullptr ? source.Of[1]->Value : 0;
        FInputs.push_back({node, from, to});
      }
    }
    if (FFadedOutputs) AddFadingOutput(unionIdOf, sides);
  }

  // The node after both outputs: Linear, which passes a sum within [-1, 1]
  // unchanged, computed last in every pass. Its links come last as well.
  void AddFadingOutput(const std::map<const TNode*, int>& unionIdOf,
                       const TGenotype* const* sides) {
    double deepest = 0;
    for (TNode* node : FUnion->NodeList) {
      deepest = std::max(deepest, node->YPos);
      node->IsOutput = false;
    }
    const auto id = static_cast<std::int32_t>(FUnion->NodeList.Count());
    FUnion->AddNode(id);
    TNode* fader = FUnion->FindNode(id);
    fader->IsOutput = true;
    fader->YPos = deepest + 1;
    fader->TransferFunction = TransferFunctionList->FindByName("Linear");
    if (!fader->TransferFunction)
      throw EAnimationError("A morph of Product outputs needs the Linear transfer function");
    fader->Value = 0;
    fader->OldValue = 0;
    for (int side = 0; side < 2; ++side)
      FFadedFrom[side] = unionIdOf.at(sides[side]->OutputNodes[0]);
  }

  // Every enabled link whose ends exist, matched across the genotypes by
  // innovation number, ends and delay, in the order of innovation numbers
  // (the first genotype's before the second's at the same number). Link 0 of
  // the union is disabled and never wired: it carries the weight that
  // Modify P. reads from each genotype's first link.
  void BuildLinks(const TGenotype* const* sides, const std::map<const TNode*, int>& unionIdOf) {
    std::map<std::tuple<std::int32_t, int, int, int>, TUnionLink> links;
    for (int side = 0; side < 2; ++side) {
      const TGenotype& genotype = *sides[side];
      for (const TConnect* connect : genotype.ConnectList) {
        if (!connect->Enabled) continue;
        const TNode* tail = genotype.FindNode(connect->TailNodeID);
        const TNode* head = genotype.FindNode(connect->HeadNodeID);
        if (tail == nullptr || head == nullptr) continue;
        const int unionTail = unionIdOf.at(tail);
        const int unionHead = unionIdOf.at(head);
        auto key = std::make_tuple(connect->InnovationID, unionTail, unionHead, connect->Delay);
        auto [place, added] = links.try_emplace(key);
        if (added)
          place->second = {connect->InnovationID, side,  unionTail, unionHead,
                           connect->Delay,        {0, 0}};
        place->second.Weight[side] = connect->Weight;
      }
    }
    std::vector<TUnionLink> ordered;
    for (const auto& [key, link] : links) ordered.push_back(link);
    std::stable_sort(ordered.begin(), ordered.end(), [](const TUnionLink& x, const TUnionLink& y) {
      return std::tie(x.Innovation, x.Side) < std::tie(y.Innovation, y.Side);
    });

    FHasModifierLink = !sides[0]->ConnectList.Empty() && !sides[1]->ConnectList.Empty();
    TConnect* carrier = AddLink(0, 0, 0, 0);
    carrier->Enabled = false;
    if (FHasModifierLink)
      FBlends.push_back(
          {carrier, sides[0]->ConnectList[0]->Weight, sides[1]->ConnectList[0]->Weight});
    std::int32_t innovation = 1;
    for (const TUnionLink& link : ordered) {
      TConnect* connect = AddLink(innovation++, link.Tail, link.Head, link.Delay);
      FBlends.push_back({connect, link.Weight[0], link.Weight[1]});
    }
    if (FFadedOutputs) {
      const std::int32_t fader = FUnion->NodeList.Count() - 1;
      FBlends.push_back({AddLink(innovation++, FFadedFrom[0], fader, 0), 1, 0});
      FBlends.push_back({AddLink(innovation++, FFadedFrom[1], fader, 0), 0, 1});
    }
  }

  TConnect* AddLink(std::int32_t innovation, int tail, int head, int delay) {
    TConnect* connect = CacheHandler.GetConnect(FUnion.get());
    connect->InnovationID = innovation;
    connect->TailNodeID = tail;
    connect->HeadNodeID = head;
    connect->Enabled = true;
    connect->Weight = 0;
    connect->SetDelay(delay);
    FUnion->ConnectList.Add(connect);
    return connect;
  }

  void FindOutput(const TGenotype& first, const TGenotype& second,
                  const std::map<const TNode*, int>& unionIdOf) {
    FOutput = FFadedOutputs ? FUnion->NodeList.Last()
                            : FUnion->FindNode(unionIdOf.at(first.OutputNodes[0]));
    if (FUnion->OutputNodes.Empty() || FUnion->OutputNodes[0] != FOutput)
      throw EAnimationError("The two networks number their output node differently");
    FOutputFunctions[0] =
        FFadedOutputs ? FOutput->TransferFunction : first.OutputNodes[0]->TransferFunction;
    FOutputFunctions[1] =
        FFadedOutputs ? FOutput->TransferFunction : second.OutputNodes[0]->TransferFunction;
  }
};

}  // namespace

std::unique_ptr<TFrameSource> MakeMorphFrames(const TGenotype& first, const TGenotype& second,
                                              const TNoise& noise, const TRenderOptions& options) {
  return std::make_unique<TMorphFrames>(first, second, noise, options);
}
