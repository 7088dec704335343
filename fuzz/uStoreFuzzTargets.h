// What the store fuzzers do with one input. The libFuzzer entry points and
// the regression test that replays every input kept in fuzz/regressions/
// run the same code.
//
// An input passes when everything the store reader refuses is refused with
// the store's own errors (EXmlError, EConvertError, EListError) and
// everything it accepts also survives the rest of the program's road: the
// document saves, the saved text reads back to the same collections and
// entries and saves to the same text, every genotype read can be stored again
// unchanged, and (for generated stores) both render paths draw it alike.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A property above that does not hold; the text says which and where.
class EFuzzFinding : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A genotype the readers must leave alone when they refuse an input.
inline constexpr const char* PreviousGenotype =
    "<Genotype MaxNodeDepth=\"2\"><Node ID=\"0\" TransferFunction=\"Sigmoid\" "
    "NodeType=\"input\"/><Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>"
    "<Link InnovationID=\"0\"><Weight>0.5</Weight><HeadNodeID>1</HeadNodeID>"
    "<TailNodeID>0</TailNodeID></Link></Genotype>";

// Registers what the reader looks up and pins the decimal separator; may be
// called any number of times.
void PrepareStoreFuzzing();

// The input is the bytes of a store file.
void ReadStoreBytes(std::string_view bytes);

// The input chooses a well-formed store (see GeneratedStoreText), which is
// read as above and whose genotypes are then drawn at 16 x 12 through both
// render paths.
void ReadGeneratedStore(std::string_view bytes);

// A store file chosen by an input, and how ReadGeneratedStore draws it.
struct TGeneratedStore {
  // Its encoding and declaration, collections and entries with arbitrary
  // names, IDs and numbers (NaN, infinities and numbers beyond a double
  // included), unknown elements and deep nesting.
  std::string Text;
  // The separator the reader's own writes use.
  char DecimalSeparator = '.';
  bool UseColor = false;
  bool ModifyPerlin = false;
  int Step = 1;
};

TGeneratedStore GenerateStore(std::string_view bytes);
