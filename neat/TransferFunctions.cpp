/*
 * Turns what a node receives over its links into its output, and keeps the shared list of
 * functions that do so. CalculateValue folds the links into one number with GetSum, then Evaluate
 * maps it into -1 to 1. Reading a link advances its delay line, so each extra calculation shifts
 * the timing. Registration creates the list on first use.
 */
#include <cmath>
#include <strings.h>

#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"

namespace {
constexpr const char* UnitName = "uTransferFunctionClasses";
constexpr long double SigmoidSlope = -4.924273L;
}  // namespace

std::unique_ptr<TTransferFunctionList> TransferFunctionList;

double TTransferFunction::CalculateValue(TNode& /*node*/) {
  NEATAssert(false, Format("%s must override CalculateValue!", ClassName()), UnitName);
  return 0;
}

double TTransferFunction::GetSum(TNode& node) {
  double sum = 0;
  for (TConnect* connect : node.IncomingConnects) {
    // A disabled link raises an error here, whereas GetMul skips it.
    NEATAssert(connect->Enabled, "Connection is not enabled!", UnitName);
    sum += connect->Transmit();
  }
  return sum;
}

double TTransferFunction::GetMul(TNode& node) {
  double product = 1.0;
  for (TConnect* connect : node.IncomingConnects) {
    if (connect->Enabled) {
      product = connect->Transmit() * product;
      // A magnitude beyond 1e9 becomes 0, which ends the loop: 1e5 times 1e5 yields 0.
      if (std::fabs(product) > 1e9) product = 0;
    }
    if (product == 0) break;
  }
  return product;
}

double TTransferFunctionSigmoid::Evaluate(double sum) {
  // A sum of 0 gives 2 / (1 + 1) - 1 = 0.
  return static_cast<double>(2.0L / (1.0L + std::exp(SigmoidSlope * static_cast<long double>(sum))) - 1.0L);
}

double TTransferFunctionSigmoid::CalculateValue(TNode& node) { return Evaluate(GetSum(node)); }

double TTransferFunctionGaussian::Evaluate(double sum) {
  const long double scaled = 2.5L * static_cast<long double>(sum);
  // Peaks at 1 for sum 0; a sum of 0.4 or -0.4 gives 2/e - 1, about -0.26.
  return static_cast<double>(2.0L * std::exp(-(scaled * scaled)) - 1.0L);
}

double TTransferFunctionGaussian::CalculateValue(TNode& node) { return Evaluate(GetSum(node)); }

TTransferFunction* TTransferFunctionList::operator[](int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return FEntries[static_cast<std::size_t>(index)].get();
}

TTransferFunction* TTransferFunctionList::FindByName(const std::string& name) const {
  for (const auto& entry : FEntries)
    if (strcasecmp(entry->Name.c_str(), name.c_str()) == 0) return entry.get();
  return nullptr;
}

void RegisterTransferFunction(const std::string& /*category*/, const std::string& name,
                              std::unique_ptr<TTransferFunction> function) {
  if (!TransferFunctionList) TransferFunctionList = std::make_unique<TTransferFunctionList>();
  // The lookup ignores case, so "gaussian" clashes with "Gaussian".
  NEATAssert(TransferFunctionList->FindByName(name) == nullptr,
             Format("There is allready a transferfunction named %s!", name), UnitName);
  function->Name = name;
  TransferFunctionList->Append(std::move(function));
}

void RegisterGaussianTransferFunction() {
  // A repeated call ends here instead of failing the duplicate check.
  if (TransferFunctionList && TransferFunctionList->FindByName("Gaussian")) return;
  RegisterTransferFunction("Misc", "Gaussian", std::make_unique<TTransferFunctionGaussian>());
}
