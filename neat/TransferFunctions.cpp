/*
 * Computes node outputs from incoming links and keeps the global list of functions that nodes draw
 * from. A CalculateValue combines the node's links with GetSum or GetMul and hands the result to
 * Evaluate, which shapes it into -1 to 1. A function's position ties the code together: it is the
 * index in the name table, the case in the factory, the index in the global list and the bit in a
 * choice's mask. Registration therefore has to keep list order equal to table order before a
 * choice is drawn from.
 */
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"

namespace {
constexpr const char* UnitName = "uTransferFunctionClasses";
// Negative, so the exponential shrinks as the sum grows and the curve rises: a sum of 0 gives 0
// and a sum of 1 gives about 0.986.
constexpr long double SigmoidSlope = -4.924273L;
}  // namespace

// Owns every registered function; the pointers handed out by lookups and draws stay its property.
// It is null until the first registration creates it.
std::unique_ptr<TTransferFunctionList> TransferFunctionList;

double TTransferFunction::CalculateValue(TNode& /*node*/) {
  NEATAssert(false, Format("%s must override CalculateValue!", ClassName()), UnitName);
  return 0;
}

// A disabled link among the incoming ones breaks a precondition here, whereas GetMul skips it. A
// node without incoming links sums to 0.
double TTransferFunction::GetSum(TNode& node) {
  double sum = 0;
  for (TConnect* connect : node.IncomingConnects) {
    NEATAssert(connect->Enabled, "Connection is not enabled!", UnitName);
    sum += connect->Transmit();
  }
  return sum;
}

// Starts from 1, so a node with no enabled incoming link yields 1, not 0.
double TTransferFunction::GetMul(TNode& node) {
  double product = 1.0;
  for (TConnect* connect : node.IncomingConnects) {
    if (connect->Enabled) {
      product = connect->Transmit() * product;
      // A running product beyond 1e9 in magnitude becomes 0, which also ends the loop: inputs of
      // 1e5 and 1e5 give 0, not a large value for Evaluate to clamp to 1.
      if (std::fabs(product) > 1e9) product = 0;
    }
    if (product == 0) break;
  }
  return product;
}

double TTransferFunctionSigmoid::Evaluate(double sum) {
  return static_cast<double>(
      2.0L / (1.0L + std::exp(SigmoidSlope * static_cast<long double>(sum))) - 1.0L);
}

double TTransferFunctionSigmoid::CalculateValue(TNode& node) {
  return Evaluate(GetSum(node));
}

// A bell with its peak of 1 at a sum of 0, falling towards -1 on both sides; a sum of 0.4 scales
// to 1 and gives 2/e - 1, about -0.26.
double TTransferFunctionGaussian::Evaluate(double sum) {
  const long double scaled = 2.5L * static_cast<long double>(sum);
  return static_cast<double>(2.0L * std::exp(-(scaled * scaled)) - 1.0L);
}

double TTransferFunctionGaussian::CalculateValue(TNode& node) {
  return Evaluate(GetSum(node));
}

namespace {
// S reduced to one period, exactly: pi x S itself would overflow for a huge
// sum, and its sine would not be a number.
double OnePeriod(double sum) {
  // fmod keeps the sign of the sum, so -2.5 becomes -0.5. Sine and cosine accept that as it is;
  // the triangle has to shift it.
  return std::fmod(sum, 2.0);
}
}  // namespace

double TTransferFunctionSine::Evaluate(double sum) {
  return std::sin(std::numbers::pi * OnePeriod(sum));
}

double TTransferFunctionCosine::Evaluate(double sum) {
  return std::cos(std::numbers::pi * OnePeriod(sum));
}

double TTransferFunctionLinear::Evaluate(double sum) {
  return std::clamp(sum, -1.0, 1.0);
}

double TTransferFunctionAbsolute::Evaluate(double sum) {
  return std::min(std::fabs(sum), 1.0);
}

// A smooth ramp from -1 to 1 across the band of HalfWidth on either side of 0, flat outside it. A
// sum of HalfWidth / 2 gives u = 0.75 and a result of 0.6875.
double TTransferFunctionStep::Evaluate(double sum) {
  const double u = std::clamp((sum + HalfWidth) / (2 * HalfWidth), 0.0, 1.0);
  return 2 * (u * u * (3 - 2 * u)) - 1;
}

double TTransferFunctionTriangle::Evaluate(double sum) {
  // The phase in [0, 2), counted from the trough at S = -1/2.
  double phase = OnePeriod(sum + 0.5);
  // A sum of -0.75 leaves a phase of -0.25, moved here to 1.75, which gives -0.5. Without the
  // shift it would give -1.5, outside the range.
  if (phase < 0) phase += 2.0;
  return 1 - 2 * std::fabs(phase - 1);
}

double TTransferFunctionProduct::Evaluate(double product) {
  return std::clamp(product, -1.0, 1.0);
}

// Multiplies the inputs instead of adding them, so a single zero input forces the output to 0.
double TTransferFunctionProduct::CalculateValue(TNode& node) {
  return Evaluate(GetMul(node));
}

TTransferFunction* TTransferFunctionList::operator[](int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return FEntries[static_cast<std::size_t>(index)].get();
}

// Ignores case and returns null for an unknown name, which the registration code uses to test
// whether a name is free.
TTransferFunction* TTransferFunctionList::FindByName(const std::string& name) const {
  for (const auto& entry : FEntries)
    if (strcasecmp(entry->Name.c_str(), name.c_str()) == 0) return entry.get();
  return nullptr;
}

// The new function goes to the end of the list, so the order of calls decides its position. Names
// that differ only in case count as duplicates.
void RegisterTransferFunction(const std::string& /*category*/, const std::string& name,
                              std::unique_ptr<TTransferFunction> function) {
  if (!TransferFunctionList) TransferFunctionList = std::make_unique<TTransferFunctionList>();
  NEATAssert(TransferFunctionList->FindByName(name) == nullptr,
             Format("There is allready a transferfunction named %s!", name), UnitName);
  function->Name = name;
  TransferFunctionList->Append(std::move(function));
}

void RegisterGaussianTransferFunction() {
  if (TransferFunctionList && TransferFunctionList->FindByName("Gaussian")) return;
  RegisterTransferFunction("Misc", "Gaussian", std::make_unique<TTransferFunctionGaussian>());
}

namespace {
// The cases must follow the order of TransferFunctionNames, because RegisterAllTransferFunctions
// pairs a name and an object by the same position.
std::unique_ptr<TTransferFunction> NewTransferFunction(int position) {
  switch (position) {
    case 0:
      return std::make_unique<TTransferFunctionSigmoid>();
    case 1:
      return std::make_unique<TTransferFunctionGaussian>();
    case 2:
      return std::make_unique<TTransferFunctionSine>();
    case 3:
      return std::make_unique<TTransferFunctionCosine>();
    case 4:
      return std::make_unique<TTransferFunctionLinear>();
    case 5:
      return std::make_unique<TTransferFunctionAbsolute>();
    case 6:
      return std::make_unique<TTransferFunctionStep>();
    case 7:
      return std::make_unique<TTransferFunctionTriangle>();
    case 8:
      return std::make_unique<TTransferFunctionProduct>();
    default:
      break;
  }
  RaiseListIndexError(position);
}

int NamedPosition(const std::string& name) {
  for (int position = 0; position < TransferFunctionNameCount; ++position)
    if (strcasecmp(TransferFunctionNames[position], name.c_str()) == 0) return position;
  return -1;
}

// One low bit per name: nine names would give 511. The name count must stay below the bit width of
// unsigned for the shift to be defined.
constexpr unsigned AllPositions = (1u << TransferFunctionNameCount) - 1;
}  // namespace

void RegisterAllTransferFunctions() {
  for (int position = 0; position < TransferFunctionNameCount; ++position) {
    const char* name = TransferFunctionNames[position];
    const TTransferFunction* registered =
        TransferFunctionList ? TransferFunctionList->FindByName(name) : nullptr;
    if (!registered) {
      // Only the next place may be free: a function registered out of order
      // would give every later one another position in packed genotypes.
      NEATAssert(TransferFunctionList && TransferFunctionList->Count() == position,
                 Format("The transferfunction %s can't take its place %d!", name, position),
                 UnitName);
      RegisterTransferFunction(position == 0 ? "Main" : "Misc", name,
                               NewTransferFunction(position));
    } else {
      // A function registered earlier is accepted only at its own position, since Draw uses a mask
      // bit directly as a list index.
      NEATAssert((*TransferFunctionList)[position] == registered,
                 Format("The transferfunction %s can't take its place %d!", name, position),
                 UnitName);
    }
  }
}

// Bits 0 and 1, the sigmoid and the Gaussian in the factory's order.
TTransferFunctionChoice TTransferFunctionChoice::Classic() {
  return TTransferFunctionChoice(0b11u);
}

TTransferFunctionChoice TTransferFunctionChoice::All() {
  return TTransferFunctionChoice(AllPositions);
}

// Names at positions 1 and 3 give the mask 0b1010. A repeated name sets the same bit again, so it
// doesn't raise that function's odds; an unknown name rejects the whole choice.
TTransferFunctionChoice TTransferFunctionChoice::Named(const std::vector<std::string>& names) {
  if (names.empty())
    throw EConvertError("A choice of transfer functions needs at least one function");
  unsigned positions = 0;
  for (const std::string& name : names) {
    const int position = NamedPosition(name);
    if (position < 0) throw EConvertError("'" + name + "' is not a transfer function");
    positions |= 1u << position;
  }
  return TTransferFunctionChoice(positions);
}

// The range is tested first because shifting by a negative or too large position is undefined.
bool TTransferFunctionChoice::Contains(int position) const {
  return position >= 0 && position < TransferFunctionNameCount &&
         (FPositions >> position & 1u) != 0;
}

// Names come out in table order, whatever order they were given to Named in.
std::vector<std::string> TTransferFunctionChoice::Names() const {
  std::vector<std::string> names;
  for (int position = 0; position < TransferFunctionNameCount; ++position)
    if (Contains(position)) names.emplace_back(TransferFunctionNames[position]);
  return names;
}

TTransferFunction* TTransferFunctionChoice::Draw() const {
  NEATAssert(TransferFunctionList != nullptr, "The TransferFunctionList hasn't been created!",
             NEATUnitName);
  NEATAssert(TransferFunctionList->Count() > 0, "There are no registered transfer functions!",
             NEATUnitName);
  // Chosen positions that aren't registered yet are left out of the count, so the draw can't land
  // past the end of the list.
  const int registered = std::min(TransferFunctionList->Count(), TransferFunctionNameCount);
  int chosen = 0;
  for (int position = 0; position < registered; ++position) chosen += Contains(position) ? 1 : 0;
  NEATAssert(chosen > 0, "None of the chosen transfer functions is registered!", NEATUnitName);
  // Picks the n-th chosen position with a single random draw. With positions 1, 3 and 4 chosen, a
  // draw of 1 passes over position 1 and returns position 3. The loop needs no bound because the
  // draw is below the number of chosen positions.
  int remaining = Random(chosen);
  for (int position = 0;; ++position)
    if (Contains(position) && remaining-- == 0) return (*TransferFunctionList)[position];
}
