/*
 * Builds test input in two forms: a favourites store as XML text and a history file recorded by
 * driving a model. The text is put together from the inside out, node and link lines wrapped into
 * an entry and entries into collections. The recording seeds the global random generator, so a
 * caller's later draws continue from that seed.
 */
#include "uGalleryFixtures.h"

#include <memory>

#include "uHistoryDatabase.h"
#include "uNEATRandom.h"
#include "uTransferFunctionClasses.h"

namespace {

// Node and link lines of an image genotype with the bias and the three
// coordinate inputs (and, in colour, the three channel inputs), a hidden
// node and an output.
std::string ImageGenes(bool color, const char* hiddenWeight) {
  std::string genes;
  // Ids run on from the inputs: grey has inputs 0 to 3, hidden 4 and output 5; colour has inputs 0
  // to 6, hidden 7 and output 8.
  const int inputs = color ? 7 : 4;
  for (int id = 0; id < inputs; ++id)
    genes += "<Node ID=\"" + std::to_string(id) +
             "\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n";
  const int hidden = inputs;
  const int output = inputs + 1;
  genes += "<Node ID=\"" + std::to_string(hidden) +
           "\" TransferFunction=\"Gaussian\" NodeType=\"hidden\"/>\n";
  genes += "<Node ID=\"" + std::to_string(output) +
           "\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>\n";
  // Takes the tail before the head, the reverse of the order written: link(3, hidden, output,
  // "1.5") feeds the hidden node into the output.
  auto link = [&](int innovation, int tail, int head, const char* weight) {
    genes += "<Link InnovationID=\"" + std::to_string(innovation) + "\"><Weight>" + weight +
             "</Weight><HeadNodeID>" + std::to_string(head) + "</HeadNodeID><TailNodeID>" +
             std::to_string(tail) + "</TailNodeID></Link>\n";
  };
  link(0, 1, hidden, hiddenWeight);
  link(1, 2, hidden, "-1.75");
  link(2, 3, output, "3");
  link(3, hidden, output, "1.5");
  if (color) link(4, 5, output, "-2");
  return genes;
}

// The name goes in unescaped, so a caller must pass it already escaped for XML.
std::string Entry(const std::string& name, bool color, const std::string& genes) {
  return "<Genotype MaxNodeDepth=\"3\"><Name>" + name +
         "</Name><Coords>True</Coords><PerlinNoise>False</PerlinNoise><UseColor>" +
         (color ? "True" : "False") + "</UseColor><Fitness>0</Fitness>\n" + genes + "</Genotype>\n";
}

}  // namespace

std::string GalleryStoreText() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Genotypes>\n<Collection Name=\"Rings\">\n" +
         Entry("Grey rings", false, ImageGenes(false, "2.5")) +
         Entry("Grey rings", true, ImageGenes(true, "-4")) +
         Entry("&lt;b&gt;Bold&lt;/b&gt; &amp; Späte", true, ImageGenes(true, "0.75")) +
         "</Collection>\n<Collection Name=\"Mixed\">\n" +
         Entry("Bad ID", false, "<Node ID=\"-5\" TransferFunction=\"Sigmoid\"/>") +
         Entry("Too few inputs", false,
               "<Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>"
               "<Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>") +
         Entry("Waves", true, ImageGenes(true, "9")) + "</Collection>\n</Genotypes>\n";
}

TRecordedBranches RecordBranches(TImageEvolutionModel& model, const std::string& file) {
  RegisterGaussianTransferFunction();
  RandomGenerator.SetSeed(2027);
  // Attached before the restart, so that the first grid is recorded too.
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(file));
  TRenderOptions color;
  color.UseColor = true;
  model.SetRenderOptions(color);
  model.Restart(FixtureGridImages);
  model.AddClick(2);
  model.SetLocked(2, true);
  model.NewGeneration();
  model.AddClick(4);
  // Clicked twice, index 7 counts two clicks against one for index 4.
  model.AddClick(7);
  model.AddClick(7);
  model.NewGeneration();
  // Read before the branch is bred, since LastGeneration then gives the branch's grid.
  TRecordedBranches recorded;
  recorded.FirstGeneration3 = recorder.Database().LastGeneration()->Id;
  model.GoBack();
  // Leaves index 9 as the branch's only click.
  model.ClearClicks();
  model.AddClick(9);
  model.NewGeneration();
  recorded.BranchTip = recorder.Database().LastGeneration()->Id;
  return recorded;
}
