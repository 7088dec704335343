// visaro-cli and the genes its pictures carry: render and animate write
// them (--no-genes leaves them out), render --genotype draws a picture
// again from them, and info tells what a file holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "Noise.h"
#include "uCliRunner.h"
#include "uFavoritesStore.h"
#include "uFileBytes.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uPictureGenes.h"
#include "uScratchFolder.h"

namespace {

// A bias, three coordinates, four noise samples and three colour
// selectors; a hidden node; the output.
std::string ColourGenes() {
  std::string genes;
  // One bias, three coordinates, four noise samples and three selectors make 11 inputs with the
  // IDs 0 to 10, which is why the hidden node and the output are 11 and 12.
  for (int id = 0; id < 11; ++id)
    genes += "<Node ID=\"" + std::to_string(id) +
             "\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n";
  genes += "<Node ID=\"11\" TransferFunction=\"Gaussian\" NodeType=\"hidden\"/>\n";
  genes += "<Node ID=\"12\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>\n";
  // Each row is tail, head, weight. The tails 1 and 2 are coordinates, 5 a noise sample and 8 a
  // colour selector, so the picture depends on all three kinds of input. The last row links the
  // output to itself, so the number of activation iterations matters too.
  const char* links[][3] = {{"1", "11", "2.5"}, {"2", "11", "-1.75"}, {"11", "12", "1.5"},
                            {"5", "12", "2"},   {"8", "12", "-2"},    {"12", "12", "0.75"}};
  int innovation = 0;
  // The rows give the tail first but the XML has the head first; mixing them up would turn the
  // links round. The innovation IDs run from 0 to 5.
  for (const auto& [tail, head, weight] : links)
    genes += "<Link InnovationID=\"" + std::to_string(innovation++) + "\"><Weight>" + weight +
             "</Weight><HeadNodeID>" + head + "</HeadNodeID><TailNodeID>" + tail +
             "</TailNodeID></Link>\n";
  return genes;
}

// %GENES% is filled in by SetUp. The entry 'Broken' has a node ID that is no number, so the store
// as a whole reads while one of its entries does not, which the info case for a store relies on.
// 'Colour' sets Coords and PerlinNoise itself; colour and the modified noise come from the command
// line.
constexpr const char* StoreText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Genotypes>\n<Collection Name=\"Abstract\">\n"
    "<Genotype MaxNodeDepth=\"3\"><Name>Colour</Name><Coords>True</Coords>"
    "<PerlinNoise>True</PerlinNoise>\n%GENES%</Genotype>\n"
    "<Genotype MaxNodeDepth=\"2\"><Name>Broken</Name><Node ID=\"x\"/></Genotype>\n"
    "</Collection>\n</Genotypes>\n";

// Draws one network in two ways, by the command and in this process, and compares the bytes.
// RenderColour() makes the command's pictures, Expected() the reference for them, so the size,
// options and iteration count in the two must stay in step. CliInfoTest builds on the same folder
// and store.
class CliGenesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string store = StoreText;
    // 7 is the length of "%GENES%"; the two must change together, or part of the marker stays in
    // the XML.
    store.replace(store.find("%GENES%"), 7, ColourGenes());
    WriteBytes(Folder / "Images.xml", store);
    // Expected() loads the network in this process, and its hidden node needs the Gaussian
    // registered here.
    RegisterGaussianTransferFunction();
  }

  // The command works inside the folder, so its arguments can be bare file names, while code in
  // this process has to put Folder in front.
  TCliRun Run(const std::vector<std::string>& arguments) const {
    return RunCommand({.Arguments = arguments, .Folder = Folder});
  }

  // Renders the entry in the test's folder with the options of the
  // pictures below.
  void RenderColour(const std::string& output, std::vector<std::string> more = {}) const {
    std::vector<std::string> arguments = {
        "render", "--collection", "Abstract",        "--entry",
        "Colour", "--color",      "--modify-perlin", "--iterations",
        "3",      "--size",       "40x30",           "-o",
        output};
    // Extra options follow the fixed ones, so a test can add to them, as with --no-genes.
    arguments.insert(arguments.end(), more.begin(), more.end());
    const TCliRun run = Run(arguments);
    // A failed ASSERT leaves this helper only, not the test that called it, and it compiles only
    // because the helper returns void.
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
  }

  // The entry as this process draws it, as a BMP file.
  std::string Expected(TRenderOptions options, int iterations) const {
    TFavoritesStore store((Folder / "Images.xml").string());
    store.Open();
    TNEATPopulation population(nullptr);
    // The iteration count belongs to the population the genotype is attached to and is not part of
    // the render options, hence the separate parameter.
    population.ActivationIterations = iterations;
    TGenotype genotype(&population);
    store.LoadEntry(store.FindEntry(store.FindCollection("Abstract"), "Colour"), genotype);
    // This must equal the --size of the pictures compared with it, 40x30.
    TPixelBuffer bitmap(40, 30);
    bitmap.Clear(Color32(0, 0, 0));
    RenderGenotype(genotype, bitmap, 1, TNoise(ImageNoiseSeed), options);
    // BMP loses no pixels and has no place for genes, so equal files mean equal pictures and
    // nothing else. Each call overwrites the file, but the bytes are returned, so earlier results
    // stay valid.
    const std::string path = (Folder / "expected.bmp").string();
    SaveImage(bitmap, path);
    return ReadBytes(path);
  }

  TScratchFolder Scratch;
  // This is initialised from Scratch, so it must stay declared after it.
  std::filesystem::path Folder = Scratch.Path();
  // These are the options of RenderColour's pictures: colour and modified noise from its
  // arguments, coordinates and noise from the store entry.
  const TRenderOptions AllOn{true, true, true, true};
};

// A picture of each format draws again as the original, its options and
// iteration count taken from its genes.
TEST_F(CliGenesTest, RenderFromAPictureDrawsItAgainWithItsOptions) {
  RenderColour("first.png");
  RenderColour("first.jpg");
  const TCliRun animated = Run({"animate", "--sweep", "0", "--collection", "Abstract", "--entry",
                                "Colour", "--color", "--modify-perlin", "--iterations", "3",
                                "--size", "40x30", "--frames", "2", "-o", "clip.webp"});
  ASSERT_EQ(animated.ExitCode, 0) << animated.Error;
  const std::string expected = Expected(AllOn, 3);
  // The JPEG is lossy, yet it must give exactly the expected pixels too, because the picture is
  // drawn anew from the genes and not copied from the file.
  for (const char* picture : {"first.png", "first.jpg", "clip.webp"}) {
    // Neither --color nor --iterations is given here: both have to come from the genes, or the
    // result would differ from the reference.
    const TCliRun run =
        Run({"render", "--genotype", picture, "--size", "40x30", "-o", "again.bmp"});
    ASSERT_EQ(run.ExitCode, 0) << picture << ": " << run.Error;
    EXPECT_EQ(ReadBytes(Folder / "again.bmp"), expected) << picture;
  }
  // The genes drawn again are the genes written again, lineage and all.
  ASSERT_EQ(
      Run({"render", "--genotype", "first.png", "--size", "40x30", "-o", "again.png"}).ExitCode, 0);
  EXPECT_EQ(ReadBytes(Folder / "again.png"), ReadBytes(Folder / "first.png"));
}

TEST_F(CliGenesTest, TheCommandLineHasTheLastWordOverTheGenes) {
  RenderColour("first.png");
  TRenderOptions steady = AllOn;
  steady.ModifyPerlin = false;
  // Each case overrides one setting, and its reference keeps the others as the genes have them:
  // one iteration with all options on, or three without the modified noise.
  const struct {
    std::vector<std::string> Options;
    std::string Expected;
  } cases[] = {{{"--iterations", "1"}, Expected(AllOn, 1)},
               {{"--no-modify-perlin"}, Expected(steady, 3)}};
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"render", "--genotype", "first.png", "--size",
                                          "40x30",  "-o",         "over.bmp"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const TCliRun run = Run(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(ReadBytes(Folder / "over.bmp"), c.Expected) << c.Options[0];
  }
  // The network has 11 inputs, three of them colour selectors. Without colour the options call for
  // 1 + 3 + 4 = 8, so the command refuses instead of feeding the network the wrong inputs.
  const TCliRun grey = Run({"render", "--genotype", "first.png", "--no-color", "-o", "grey.png"});
  EXPECT_EQ(grey.ExitCode, 1);
  EXPECT_NE(grey.Error.find("these options need 8 (bias, Coords, Perlin Noise)"), std::string::npos)
      << grey.Error;
}

TEST_F(CliGenesTest, NoGenesWritesThePixelsAlone) {
  RenderColour("with.png");
  RenderColour("without.png", {"--no-genes"});
  // Taking the genes out of the one file must give the other byte for byte, so the genes are all
  // that --no-genes changes.
  EXPECT_EQ(ReadBytes(Folder / "without.png"), WithoutPictureGenes(ReadBytes(Folder / "with.png")));
  const TCliRun animated =
      Run({"animate", "--flow", "--collection", "Abstract", "--entry", "Colour", "--color",
           "--size", "16x12", "--frames", "2", "--no-genes", "-o", "clip.webp"});
  ASSERT_EQ(animated.ExitCode, 0) << animated.Error;
  EXPECT_FALSE(FindPictureGenes(TPictureMemory(ReadBytes(Folder / "clip.webp"))).Genes);
  for (const char* file : {"without.png", "clip.webp"}) {
    const TCliRun info = Run({"info", file});
    EXPECT_EQ(info.ExitCode, 1) << file;
    EXPECT_EQ(info.Error,
              "visaro-cli info: " + std::string(file) + ": This picture holds no Visaro network\n");
  }
}

// Declared ahead because the two types need each other: a case's Make takes the test, and the test
// is parameterised by the case.
class CliInfoTest;

// What info prints for a file, or the one line of its refusal.
struct TInfoCase {
  const char* Name;
  // Makes the file in the folder and returns its name.
  std::string (*Make)(CliInfoTest& test, const std::filesystem::path& folder);
  // This also decides where Lines are looked for: standard output for 0, the error stream
  // otherwise.
  int ExitCode;
  // Each is matched up to its line end, so text added after it fails the test, while text before
  // it on the same line goes unnoticed.
  std::vector<std::string> Lines;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const TInfoCase& c, std::ostream* stream) {
  *stream << c.Name;
}

class CliInfoTest : public CliGenesTest, public testing::WithParamInterface<TInfoCase> {
 public:
  // RenderColour is protected in the base, and the Make functions are not members, so they reach
  // it through this public method.
  void Render(const std::string& output) { RenderColour(output); }
};

TEST_P(CliInfoTest, TellsWhatTheFileHolds) {
  const TInfoCase& c = GetParam();
  // The file must exist before the command runs, and Make may itself run the command to produce
  // it.
  const std::string file = c.Make(*this, Folder);
  const TCliRun run = Run({"info", file});
  EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Error;
  const std::string& text = c.ExitCode == 0 ? run.Out : run.Error;
  for (const std::string& line : c.Lines)
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << "no line '" << line << "' in\n" << text;
  if (c.ExitCode != 0) {
    EXPECT_EQ(run.Out, "");
    // One newline in all means the refusal is a single line with nothing printed around it.
    EXPECT_EQ(std::count(run.Error.begin(), run.Error.end(), '\n'), 1) << run.Error;
  }
}

std::string NetworkFile(CliInfoTest&, const std::filesystem::path& folder) {
  TNEATPopulation population(nullptr);
  TGenotype genotype(&population);
  ReadGenesFromBytes(
      "<Genotype MaxNodeDepth=\"1\"><Node ID=\"0\" TransferFunction=\"Sigmoid\" "
      "NodeType=\"input\"/><Node ID=\"1\" TransferFunction=\"Gaussian\" "
      "NodeType=\"output\"/><Link InnovationID=\"0\"><Weight>1</Weight>"
      "<HeadNodeID>1</HeadNodeID><TailNodeID>0</TailNodeID></Link></Genotype>",
      "genes", genotype);
  // Switched off after reading, so that the file holds a disabled link and info has to count it:
  // "1 (1 disabled, 0 delayed)".
  genotype.ConnectList[0]->Enabled = false;
  TPictureLineage lineage;
  // In order: session 2, ID 41, generation 5, bred from ID 40, image 3. The values all differ, so
  // a mix-up of two fields would show in the printed line.
  lineage.History = THistoryLineage{2, 41, 5, 40, 3};
  WriteBytes(folder / "network.xml", NetworkXml(genotype, TPictureOptions(), lineage));
  return "network.xml";
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer Make;
// whatever they need must come through its two parameters.
const TInfoCase InfoCases[] = {
    {"PictureWithGenes",
     [](CliInfoTest& test, const std::filesystem::path&) {
       // In the line on nodes, the building blocks are counted without the inputs: the 11 Sigmoid
       // inputs are left out, and the hidden Gaussian and the output Sigmoid remain, one each.
       test.Render("first.png");
       return std::string("first.png");
     },
     0,
     {"first.png: a PNG picture with its genes", "Written by    " + ProgramName(),
      "Options       UseColor True, Coords True, PerlinNoise True, ModifyPerlin True, "
      "ActivationIterations 3",
      "Favourite     'Colour' of collection 'Abstract'",
      "Nodes         13 (11 inputs, 1 output, 1 hidden; Gaussian 1, Sigmoid 1)",
      "Links         6 (0 disabled, 0 delayed)", "MaxNodeDepth  3"}},
    {"NetworkXmlFile",
     NetworkFile,
     0,
     {"network.xml: a network's XML file",
      "Options       UseColor False, Coords True, PerlinNoise False, ModifyPerlin False, "
      "ActivationIterations 4",
      "History       session 2, generation 5 (ID 41), bred from ID 40, image 3",
      "Links         1 (1 disabled, 0 delayed)"}},
    {"StoreElementFile",
     [](CliInfoTest&, const std::filesystem::path& folder) {
       // The element says nothing of noise, colour or iterations, so the expected line shows what
       // is assumed for them: all off, and 4 iterations.
       WriteBytes(folder / "cut.xml", "<Genotype MaxNodeDepth=\"2\"><Coords>False</Coords>" +
                                          ColourGenes() + "</Genotype>");
       return std::string("cut.xml");
     },
     0,
     {"cut.xml: a Genotype element as the favourites store keeps one (floats to 15 digits, "
      "enabled links only)",
      "Options       UseColor False, Coords False, PerlinNoise False, ModifyPerlin False, "
      "ActivationIterations 4"}},
    {"BuildingBlocksBeyondTheClassicTwo",
     [](CliInfoTest&, const std::filesystem::path& folder) {
       // The chain runs from input 0 through the hidden node 2 to output 1. As the input's Sigmoid
       // is not counted, only Product and Sine are listed.
       WriteBytes(folder / "blocks.xml",
                  "<Genotype MaxNodeDepth=\"2\"><Node ID=\"0\" TransferFunction=\"Sigmoid\" "
                  "NodeType=\"input\"/><Node ID=\"1\" TransferFunction=\"Sine\" "
                  "NodeType=\"output\"/><Node ID=\"2\" TransferFunction=\"Product\" "
                  "NodeType=\"hidden\"/><Link InnovationID=\"0\"><Weight>1</Weight>"
                  "<HeadNodeID>2</HeadNodeID><TailNodeID>0</TailNodeID></Link><Link "
                  "InnovationID=\"1\"><Weight>2</Weight><HeadNodeID>1</HeadNodeID>"
                  "<TailNodeID>2</TailNodeID></Link></Genotype>");
       return std::string("blocks.xml");
     },
     0,
     {"Nodes         3 (1 input, 1 output, 1 hidden; Product 1, Sine 1)"}},
    {"Store",
     [](CliInfoTest&, const std::filesystem::path&) { return std::string("Images.xml"); },
     0,
     {"Images.xml: a favourites store of 1 collection and 2 entries", "Abstract",
      "  Colour (Coords on, Perlin Noise on): 13 nodes, 6 links",
      "  Broken (Coords off, Perlin Noise off): cannot be read: Node element 1, attribute ID: 'x' "
      "is not a valid integer value"}},
    {"Bmp",
     [](CliInfoTest&, const std::filesystem::path& folder) {
       SaveImage(TPixelBuffer(4, 4), (folder / "plain.bmp").string());
       return std::string("plain.bmp");
     },
     1,
     {"visaro-cli info: plain.bmp: This picture holds no Visaro network (a BMP file has no place "
      "for one)"}},
    {"DamagedGenes",
     [](CliInfoTest& test, const std::filesystem::path& folder) {
       test.Render("damaged.png");
       std::string bytes = ReadBytes(folder / "damaged.png");
       // Flips one bit 40 bytes past the start of the genes' place in the file. The length stays
       // the same, so it is the chunk's checksum that gives the damage away.
       bytes[FindPictureGenes(TPictureMemory(bytes)).Places[0].first + 40] ^= 1;
       WriteBytes(folder / "damaged.png", bytes);
       return std::string("damaged.png");
     },
     1,
     {"visaro-cli info: damaged.png: The picture's genes are damaged: the checksum of their PNG "
      "chunk does not match"}},
    {"Missing",
     [](CliInfoTest&, const std::filesystem::path&) { return std::string("gone.png"); },
     1,
     {"visaro-cli info: Cannot open \"gone.png\": No such file or directory"}},
    {"Folder",
     [](CliInfoTest&, const std::filesystem::path& folder) {
       std::filesystem::create_directory(folder / "pictures");
       return std::string("pictures");
     },
     1,
     {"visaro-cli info: \"pictures\" is a folder, not a file"}},
    {"NeitherPictureNorXml",
     [](CliInfoTest&, const std::filesystem::path& folder) {
       WriteBytes(folder / "notes.txt", "genes, somewhere");
       return std::string("notes.txt");
     },
     1,
     {"visaro-cli info: notes.txt is neither a PNG, JPEG or WebP picture nor a network's XML "
      "file"}},
};

INSTANTIATE_TEST_SUITE_P(Files, CliInfoTest, testing::ValuesIn(InfoCases),
                         [](const testing::TestParamInfo<TInfoCase>& test) {
                           // The name becomes part of the test's name, so it must be unique among
                           // the cases and made of letters, digits or underscores.
                           return std::string(test.param.Name);
                         });

TEST_F(CliGenesTest, InfoTakesOneFile) {
  // The first list spells out its type, from which the type of the other braced lists follows. The
  // named pictures do not exist: the count of arguments must be refused before a file is opened.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"info"}, {"info", "a.png", "b.png"}, {"info", "--all"}}) {
    const TCliRun run = Run(arguments);
    EXPECT_EQ(run.ExitCode, 2) << run.Error;
    EXPECT_NE(run.Error.find("give one FILE"), std::string::npos) << run.Error;
  }
  EXPECT_NE(Run({"info", "--help"}).Out.find("Usage: visaro-cli info FILE"), std::string::npos);
}

}  // namespace
