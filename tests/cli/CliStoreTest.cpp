// visaro-cli list and render, run as the user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Noise.h"
#include "uCliRunner.h"
#include "uFavoritesStore.h"
#include "uFileBytes.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uNEATToXML.h"
#include "uPatternRenderer.h"
#include "uPictureGenesChunks.h"

namespace {

// Node and link lines of an image genotype with the bias, the three
// coordinate inputs and ExtraInputs more, one hidden node and one output.
std::string ImageGenes(int extraInputs) {
  std::string genes;
  // The IDs run on without gaps: inputs first, then the hidden node, then the output.
  // ImageGenes(4) has inputs 0 to 7, hidden node 8 and output 9.
  const int inputs = 4 + extraInputs;
  for (int id = 0; id < inputs; ++id)
    genes +=
        "<Node ID=\"" + std::to_string(id) +
        "\" TransferFunction=\"Sigmoid\" NodeType=\"input\"><XPos>0</XPos><YPos>0</YPos></Node>\n";
  const std::string hidden = std::to_string(inputs);
  const std::string output = std::to_string(inputs + 1);
  genes += "<Node ID=\"" + hidden + "\" TransferFunction=\"Gaussian\" NodeType=\"hidden\"/>\n";
  genes += "<Node ID=\"" + output + "\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>\n";
  // The tail is a number and the head a string because the tails are mostly input IDs, while the
  // heads are the two strings made above.
  auto link = [&](int innovation, int tail, const std::string& head, const char* weight) {
    genes += "<Link InnovationID=\"" + std::to_string(innovation) + "\"><Weight>" + weight +
             "</Weight><HeadNodeID>" + head + "</HeadNodeID><TailNodeID>" + std::to_string(tail) +
             "</TailNodeID></Link>\n";
  };
  // This weight has a decimal comma and the next ones a point, so each picture drawn from these
  // genes depends on both forms being read.
  link(0, 1, hidden, "2,5");
  link(1, 2, hidden, "-1.75");
  // Input 3 goes straight to the output, past the hidden node.
  link(2, 3, output, "3");
  link(3, std::stoi(hidden), output, "1.5");
  // Innovations 0 to 3 are taken by the links above and the extra inputs start at ID 4, so one
  // number serves for both: with three extra inputs, links 4 to 6 lead from nodes 4 to 6 to output
  // 8.
  for (int i = 0; i < extraInputs; ++i) link(4 + i, 4 + i, output, "2");
  return genes;
}

// Without useColor the UseColor element is left out altogether, which is not the same as storing
// False. The name goes into the XML unescaped, so it must hold no markup characters.
std::string Entry(const std::string& name, const char* coords, const char* perlin,
                  const std::string& genes, const char* useColor = nullptr) {
  return "<Genotype MaxNodeDepth=\"3\"><Name>" + name + "</Name><Coords>" + coords +
         "</Coords><PerlinNoise>" + perlin + "</PerlinNoise>" +
         (useColor ? std::string("<UseColor>") + useColor + "</UseColor>" : std::string()) +
         "<Fitness>0</Fitness>\n" + genes + "</Genotype>\n";
}

// The store that the tests of this fixture share. The number of inputs decides which options fit
// an entry: 4 for the bias and Coords, 4 more for Perlin Noise, 3 more for colour. Grey rings thus
// has 4, Noisy 8, Noisy colour 11 and Stored colour 7. The name Abstract occurs twice, and the
// last two entries of the first one can be listed but not drawn.
std::string StoreText() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Genotypes>\n<Collection "
         "Name=\"Abstract\">\n" +
         Entry("Grey rings", "True", "False", ImageGenes(0)) +
         Entry("Noisy", "True", "True", ImageGenes(4)) +
         Entry("Noisy colour", "True", "True", ImageGenes(7)) +
         Entry("Stored colour", "True", "False", ImageGenes(3), "True") +
         Entry("No output", "True", "False",
               "<Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>"
               "<Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>"
               "<Node ID=\"2\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>"
               "<Node ID=\"3\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>") +
         Entry("Bad ID", "True", "False", "<Node ID=\"-5\" TransferFunction=\"Sigmoid\"/>") +
         "</Collection>\n<Collection Name=\"Späte Ideen\"/>\n"
         "<Collection Name=\"Abstract\"><Genotype "
         "MaxNodeDepth=\"0\"><Name>second</Name></Genotype></Collection>\n"
         "</Genotypes>\n";
}

// Tests run the command in a scratch folder and compare its files with pictures that the Expected
// functions draw in the test itself, so a change to the store or the default options has to suit
// both sides.
class CliStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // Images.xml is the name the commands look for in their folder when --store is not given.
    WriteBytes(Folder / "Images.xml", StoreText());
    // The test loads and draws genotypes itself, and their nodes name Sigmoid and Gaussian, so the
    // functions are registered before any Expected function runs.
    RegisterAllTransferFunctions();
  }

  // Runs visaro-cli in the test's folder.
  TCliRun Run(const std::vector<std::string>& arguments) const {
    return RunCommand({.Arguments = arguments, .Folder = Folder});
  }

  // What the renderer gives in this process for the entry, as a BMP file.
  std::string ExpectedImage(const std::string& entryName, int width, int height,
                            const TRenderOptions& options) {
    TFavoritesStore store((Folder / "Images.xml").string());
    store.Open();
    TNEATPopulation population(nullptr);
    // Must be the number of iterations the command uses without --iterations, or the pictures
    // would differ for a reason no test is about.
    population.ActivationIterations = ImageActivationIterations;
    // The genotype is given the population's address, so the population is declared first and
    // destroyed last.
    TGenotype genotype(&population);
    // The entry is looked up within its collection. Nothing here checks that it was found, so
    // callers pass names that StoreText holds.
    store.LoadEntry(store.FindEntry(store.FindCollection("Abstract"), entryName), genotype);
    return RenderedBmp(genotype, width, height, options, RenderGenotype);
  }

  using TRender = void (*)(TGenotype&, TPixelBuffer&, int, const TNoise&, const TRenderOptions&);

  // What the given render path gives in this process for a genotype file
  // under these activation iterations, as a BMP file.
  std::string ExpectedFileImage(const std::string& fileName, int iterations, int width, int height,
                                TRender render) {
    TNEATPopulation population(nullptr);
    population.ActivationIterations = iterations;
    TGenotype genotype(&population);
    TXmlDocument document;
    document.LoadFromFile((Folder / fileName).string());
    // The root element itself is read as the genotype, so the file must hold a single Genotype and
    // not a store.
    XMLToGenotype(genotype, document.Root());
    return RenderedBmp(genotype, width, height, TRenderOptions(), render);
  }

  // Draws with the given render function, saves the picture as a BMP file and returns the bytes of
  // that file, so that the tests compare whole files, headers included.
  std::string RenderedBmp(TGenotype& genotype, int width, int height, const TRenderOptions& options,
                          TRender render) {
    // The noise is made anew from a fixed seed on each call, so the same genotype and options give
    // the same picture again.
    const TNoise noise(ImageNoiseSeed);
    TPixelBuffer bitmap(width, height);
    bitmap.Clear(Color32(0, 0, 0));
    // The 1 is the block size in pixels, as with --step 1.
    render(genotype, bitmap, 1, noise, options);
    // SaveImage goes by the file extension. The commands in these tests write no expected.bmp, so
    // nothing of theirs is overwritten or removed here.
    const std::string path = (Folder / "expected.bmp").string();
    SaveImage(bitmap, path);
    std::string bytes = ReadBytes(path);
    std::filesystem::remove(path);
    return bytes;
  }

  // Folder is initialised from Scratch, so the order of these two matters.
  TScratchFolder Scratch;
  std::filesystem::path Folder = Scratch.Path();
};

TEST_F(CliStoreTest, ListShowsEveryCollectionAndEntryInFileOrder) {
  const TCliRun run = Run({"list"});
  EXPECT_EQ(run.ExitCode, 0) << run.Error;
  // The two collections named Abstract stay apart and in their places. The entry second has no
  // option elements and shows them all as off; Bad ID is listed although render refuses its node.
  EXPECT_EQ(run.Out,
            "Abstract\n"
            "  Grey rings (Coords on, Perlin Noise off, Color off)\n"
            "  Noisy (Coords on, Perlin Noise on, Color off)\n"
            "  Noisy colour (Coords on, Perlin Noise on, Color off)\n"
            "  Stored colour (Coords on, Perlin Noise off, Color on)\n"
            "  No output (Coords on, Perlin Noise off, Color off)\n"
            "  Bad ID (Coords on, Perlin Noise off, Color off)\n"
            "Späte Ideen\n"
            "  (no entries)\n"
            "Abstract\n"
            "  second (Coords off, Perlin Noise off, Color off)\n");
  EXPECT_EQ(run.Error, "");
  // Naming the default store outright must change nothing.
  EXPECT_EQ(Run({"list", "--store", "Images.xml"}).Out, run.Out);
}

TEST_F(CliStoreTest, RenderDrawsTheEntryAsTheWindowsDo) {
  TRenderOptions grey;
  const TCliRun run = Run({"render", "-o", "grey.bmp", "--collection", "Abstract", "--entry",
                           "Grey rings", "--size", "64x48"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(run.Error, "");
  EXPECT_EQ(ReadBytes(Folder / "grey.bmp"), ExpectedImage("Grey rings", 64, 48, grey));

  // The entry's Perlin Noise option applies without being asked for.
  TRenderOptions noisyColour;
  // Set by hand because the entry stores it; the command line below has no --perlin.
  noisyColour.PerlinNoise = true;
  // This entry has no UseColor element, so colour has to be asked for with --color. Its 11 inputs
  // are the 4 basic ones, 4 for noise and 3 for colour.
  noisyColour.UseColor = true;
  noisyColour.ModifyPerlin = true;
  // This run also covers the --name=value form, with --store=Images.xml.
  ASSERT_EQ(
      Run({"render", "--store=Images.xml", "--collection", "Abstract", "--entry", "Noisy colour",
           "--size", "40x30", "--color", "--modify-perlin", "-o", "noisy.bmp"})
          .ExitCode,
      0);
  EXPECT_EQ(ReadBytes(Folder / "noisy.bmp"), ExpectedImage("Noisy colour", 40, 30, noisyColour));
}

// An entry stored in colour is drawn in colour, as the windows draw it,
// without being asked for; --no-color asks for grey, which its inputs do
// not fit.
TEST_F(CliStoreTest, RenderTakesTheEntrysUseColor) {
  TRenderOptions colour;
  colour.UseColor = true;
  // No --color is given: if the stored UseColor were ignored, the 7 inputs would not fit the 4
  // that grey needs and the run would fail.
  const TCliRun run = Run({"render", "-o", "colour.bmp", "--collection", "Abstract", "--entry",
                           "Stored colour", "--size", "40x30"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(ReadBytes(Folder / "colour.bmp"), ExpectedImage("Stored colour", 40, 30, colour));

  // The option on the command line wins over the stored value, so the same entry that was just
  // drawn now fails on its number of inputs.
  const TCliRun grey = Run({"render", "-o", "grey.bmp", "--collection", "Abstract", "--entry",
                            "Stored colour", "--size", "40x30", "--no-color"});
  EXPECT_EQ(grey.ExitCode, 1);
  EXPECT_NE(grey.Error.find("'Abstract/Stored colour': the genotype has 7 input nodes, but these "
                            "options need 4 (bias, Coords)"),
            std::string::npos)
      << grey.Error;
}

// An entry cut from a store keeps its UseColor element.
TEST_F(CliStoreTest, AGenotypeFileWithUseColorIsDrawnInColour) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the command reads it.
  std::ofstream(Folder / "colour.xml")
      << "<?xml version=\"1.0\"?>\n"
      << Entry("Stored colour", "True", "False", ImageGenes(3), "True");
  TRenderOptions colour;
  colour.UseColor = true;
  const TCliRun run =
      Run({"render", "--genotype", "colour.xml", "--size", "24x16", "-o", "colour.bmp"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  // The file holds the same genes as the store's entry, which can therefore supply the expected
  // picture.
  EXPECT_EQ(ReadBytes(Folder / "colour.bmp"), ExpectedImage("Stored colour", 24, 16, colour));
}

TEST_F(CliStoreTest, RenderReadsAGenotypeFile) {
  // This genotype has no name and no option elements, yet it must be drawn like the entry Grey
  // rings, whose genes and depth it has.
  std::ofstream(Folder / "rings.xml")
      << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Genotype MaxNodeDepth=\"3\">\n"
      << ImageGenes(0) << "</Genotype>\n";
  const TCliRun run =
      Run({"render", "--genotype", "rings.xml", "--size", "32x24", "-o", "rings.png"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  // The eight bytes are the PNG signature. They show only that the extension chose the format; the
  // pixels are compared through the BMP file below.
  EXPECT_EQ(ReadBytes(Folder / "rings.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
  ASSERT_EQ(
      Run({"render", "--genotype", "rings.xml", "--size", "32x24", "-o", "rings.bmp"}).ExitCode, 0);
  EXPECT_EQ(ReadBytes(Folder / "rings.bmp"), ExpectedImage("Grey rings", 32, 24, TRenderOptions()));
}

// A genotype whose output feeds itself, so that every pass changes the
// picture: MaxNodeDepth 3 makes --iterations 0 run two passes.
constexpr const char* EchoGenotype =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Genotype MaxNodeDepth=\"3\">\n"
    "<Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"2\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"3\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n"
    "<Node ID=\"4\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>\n"
    "<Link InnovationID=\"0\"><Weight>2.5</Weight><HeadNodeID>4</HeadNodeID>"
    "<TailNodeID>1</TailNodeID></Link>\n"
    "<Link InnovationID=\"1\"><Weight>-1.75</Weight><HeadNodeID>4</HeadNodeID>"
    "<TailNodeID>3</TailNodeID></Link>\n"
    "<Link InnovationID=\"2\"><Weight>3</Weight><HeadNodeID>4</HeadNodeID>"
    "<TailNodeID>4</TailNodeID></Link>\n"
    "</Genotype>\n";

// 0 runs MaxNodeDepth - 1 passes and -1 runs until nothing changes: the
// command line gives what both render paths give under that setting.
TEST_F(CliStoreTest, RenderTakesTheTwoIterationChoices) {
  std::ofstream(Folder / "echo.xml") << EchoGenotype;
  // Four passes are what the command runs without --iterations, so this picture is what a setting
  // that got lost on the way would give.
  const std::string fourPasses = ExpectedFileImage("echo.xml", 4, 24, 16, RenderGenotype);
  for (const int iterations : {0, -1}) {
    const std::string fast = ExpectedFileImage("echo.xml", iterations, 24, 16, RenderGenotype);
    // The reference renderer is a second path to the same picture; its agreement shows that the
    // setting means the same in both.
    EXPECT_EQ(ExpectedFileImage("echo.xml", iterations, 24, 16, RenderGenotypeReference), fast)
        << iterations;
    // A choice that drew the same as 4 passes would show nothing.
    EXPECT_NE(fast, fourPasses) << iterations;
    // The -1 arrives as an argument of its own and must be taken as the value of --iterations, not
    // as an unknown option.
    const TCliRun run = Run({"render", "--genotype", "echo.xml", "--size", "24x16", "--iterations",
                             std::to_string(iterations), "-o", "echo.bmp"});
    ASSERT_EQ(run.ExitCode, 0) << iterations << ": " << run.Error;
    EXPECT_EQ(ReadBytes(Folder / "echo.bmp"), fast) << iterations;
  }
  // The texts searched for include the help's line breaks and indentation, so wrapping the help
  // anew means changing them here.
  const std::string help = Run({"render", "--help"}).Out;
  EXPECT_NE(
      help.find("0 runs one\n                     pass fewer than the genotype's MaxNodeDepth"),
      std::string::npos)
      << help;
  EXPECT_NE(help.find("-1 runs until no\n                     value changes, at most 20 passes"),
            std::string::npos)
      << help;
}

// A genotype read with an absurd depth runs, with --iterations 0, no more
// passes than --iterations allows, in both render paths: neither render nor
// animate runs for ever.
TEST_F(CliStoreTest, AnAbsurdDepthRunsAtMostTheMostPasses) {
  std::string deep = EchoGenotype;
  // The 16 characters replaced are MaxNodeDepth="3" with its quotes. The new depth is the largest
  // 32-bit signed number, so one pass fewer would still be 2147483646 passes.
  deep.replace(deep.find("MaxNodeDepth=\"3\""), 16, "MaxNodeDepth=\"2147483647\"");
  std::ofstream(Folder / "deep.xml") << deep;
  // The limit given outright: a depth of 2147483647 under setting 0 must come out as the very same
  // picture.
  const std::string most =
      ExpectedFileImage("deep.xml", MaxActivationPasses, 12, 8, RenderGenotype);
  EXPECT_EQ(ExpectedFileImage("deep.xml", 0, 12, 8, RenderGenotype), most);
  EXPECT_EQ(ExpectedFileImage("deep.xml", 0, 12, 8, RenderGenotypeReference), most);
  const TCliRun render = Run({"render", "--genotype", "deep.xml", "--size", "12x8", "--iterations",
                              "0", "-o", "deep.bmp"});
  ASSERT_EQ(render.ExitCode, 0) << render.Error;
  EXPECT_EQ(ReadBytes(Folder / "deep.bmp"), most);
  // Only the exit code is checked for animate; that it ends at all is the point. Sweep 0 names the
  // link with innovation 0, which the genotype has.
  const TCliRun animate = Run({"animate", "--sweep", "0", "--genotype", "deep.xml", "--size", "8x8",
                               "--frames", "2", "--iterations", "0", "-o", "deep.webp"});
  EXPECT_EQ(animate.ExitCode, 0) << animate.Error;
}

// Without --store, the commands read the store the program uses where they
// are started: as the program does, a start in the home folder without a
// store there goes to the data folder.
TEST_F(CliStoreTest, TheStoreIsTheOneTheProgramUsesWhereTheCommandStarts) {
  // The steps below build on each other: stores are added and none is removed, so each run shows
  // which of those present takes precedence.
  TScratchFolder home;
  TScratchFolder elsewhere;
  const std::string store = ReadBytes(Folder / "Images.xml");
  // Both variables are set for each run, so the environment of whoever runs the tests has no say.
  // An empty XDG_DATA_HOME must count as unset and lead to .local/share under the home folder.
  auto runIn = [&](const std::filesystem::path& folder, const std::string& dataHome,
                   std::vector<std::string> arguments) {
    return RunCommand(
        {.Arguments = std::move(arguments),
         .Folder = folder,
         .Environment = {{"HOME", home.Path().string()}, {"XDG_DATA_HOME", dataHome}}});
  };
  const std::string listed = Run({"list"}).Out;
  ASSERT_FALSE(listed.empty());

  std::filesystem::create_directories(home.Path() / ".local/share/Visaro");
  WriteBytes(home.Path() / ".local/share/Visaro/Images.xml", store);
  TCliRun run = runIn(home.Path(), "", {"list"});
  EXPECT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(run.Out, listed);
  // render must find the store in the same way as list. The picture goes to the other folder by
  // its full path, as the start folder is the home folder.
  run = runIn(home.Path(), "",
              {"render", "--collection", "Abstract", "--entry", "Grey rings", "--size", "8x8", "-o",
               (elsewhere.Path() / "rings.bmp").string()});
  EXPECT_EQ(run.ExitCode, 0) << run.Error;

  // $XDG_DATA_HOME names the data folder.
  std::filesystem::create_directories(elsewhere.Path() / "data/Visaro");
  // The store under .local/share is still there, so this collection's name in the output proves
  // that XDG_DATA_HOME decided.
  WriteBytes(elsewhere.Path() / "data/Visaro/Images.xml",
             "<Genotypes><Collection Name=\"Data home\"/></Genotypes>");
  run = runIn(home.Path(), (elsewhere.Path() / "data").string(), {"list"});
  EXPECT_EQ(run.Out, "Data home\n  (no entries)\n") << run.Error;

  // A store in the home folder itself is the one.
  WriteBytes(home.Path() / "Images.xml", "<Genotypes><Collection Name=\"Home\"/></Genotypes>");
  // The home folder now has a store of its own as well as the one under .local/share, and the
  // nearer one must win.
  run = runIn(home.Path(), "", {"list"});
  EXPECT_EQ(run.Out, "Home\n  (no entries)\n") << run.Error;

  // Any other folder that can be written has its own, here none yet.
  run = runIn(elsewhere.Path(), "", {"list"});
  // Two stores are within reach through HOME, but a start in another folder must not fall back to
  // them; the message names the path where the store would be.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Error.find((elsewhere.Path() / "Images.xml").string() +
                           ": the store file does not exist"),
            std::string::npos)
      << run.Error;
}

// The banded export writes what the whole-picture render and SaveImage
// wrote before it: the same bytes for BMP and JPEG, the same pixels for PNG,
// and beside them the genes.
TEST_F(CliStoreTest, RenderWritesWhatTheWholePictureWrites) {
  // Options is what the command is told, and the fields after it tell the renderer here the same
  // thing. The two must agree, or the comparison fails for no fault of the command.
  struct TCase {
    const char* File;
    std::vector<std::string> Options;
    int Width;
    int Height;
    int Step;
    TRenderOptions Render;
  };
  TRenderOptions colour;
  colour.UseColor = true;
  colour.PerlinNoise = true;
  colour.ModifyPerlin = true;
  // Neither 50 nor 37 is a multiple of 3, so the blocks at the right and bottom edges of grey3.bmp
  // are cut: 50 is 16 blocks and 2 pixels, 37 is 12 blocks and 1 pixel.
  const TCase cases[] = {
      {"grey.jpg", {"--size", "64x48"}, 64, 48, 1, TRenderOptions()},
      {"grey.png", {"--size", "64x48"}, 64, 48, 1, TRenderOptions()},
      {"noisy.png", {"--size", "40x30", "--color", "--modify-perlin", "--step", "2"}, 40, 30, 2,
       colour},
      {"grey3.bmp", {"--size", "50x37", "--step", "3"}, 50, 37, 3, TRenderOptions()},
      {"noisy.jpeg", {"--size", "40x30", "--color", "--modify-perlin", "--step", "2"}, 40, 30, 2,
       colour},
  };
  for (const TCase& c : cases) {
    // UseColor also picks the entry, as only Noisy colour has the inputs for these options; the
    // same choice is made again for the expected picture.
    std::vector<std::string> arguments = {"render", "-o", c.File, "--collection", "Abstract",
                                          "--entry", c.Render.UseColor ? "Noisy colour" : "Grey rings"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const TCliRun run = Run(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    // ExpectedImage cannot serve here, as it draws with blocks of one pixel and saves BMP only.
    TFavoritesStore store((Folder / "Images.xml").string());
    store.Open();
    TNEATPopulation population(nullptr);
    population.ActivationIterations = 4;
    TGenotype genotype(&population);
    store.LoadEntry(store.FindEntry(store.FindCollection("Abstract"),
                                    c.Render.UseColor ? "Noisy colour" : "Grey rings"),
                    genotype);
    TPixelBuffer bitmap(c.Width, c.Height);
    bitmap.Clear(Color32(0, 0, 0));
    // The seed must be the one the command draws with, or the noisy cases would differ; the grey
    // ones do not use the noise.
    RenderGenotype(genotype, bitmap, c.Step, TNoise(1024), c.Render);
    // The prefix keeps the command's own file from being overwritten, and the unchanged extension
    // makes SaveImage write the same format.
    const std::string expected = (Folder / (std::string("expected-") + c.File)).string();
    SaveImage(bitmap, expected);
    // The genes are a chunk of their own, and every other byte is the same.
    const std::string written = ReadBytes(Folder / c.File);
    // A BMP file carries no genes; the PNG and JPEG files must, or removing them below would prove
    // nothing.
    if (ImageFileFormatFor(c.File) != TImageFileFormat::ifBMP) {
      EXPECT_TRUE(FindPictureGenes(TPictureMemory(written)).Genes) << c.File;
    }
    // All the formats are compared byte for byte once the genes are out.
    EXPECT_EQ(WithoutPictureGenes(written), ReadBytes(expected)) << c.File;
  }
}

TEST_F(CliStoreTest, RenderShowsItsProgressWhenAsked) {
  // Without --progress a successful run prints nothing to standard error, with smoothing too.
  const TCliRun quiet = Run({"render", "-o", "a.png", "--collection", "Abstract", "--entry",
                          "Grey rings", "--size", "64x48", "--supersample", "2"});
  ASSERT_EQ(quiet.ExitCode, 0) << quiet.Error;
  EXPECT_EQ(quiet.Error, "");
  const TCliRun shown = Run({"render", "-o", "a.jpg", "--collection", "Abstract", "--entry",
                          "Grey rings", "--size", "64x48", "--quality", "50", "--progress"});
  ASSERT_EQ(shown.ExitCode, 0) << shown.Error;
  // Progress goes to standard error and must reach 100%. The line is then ended, so that what
  // follows in a terminal starts on a new one.
  EXPECT_NE(shown.Error.find("Rendering 64x48 ... 100%"), std::string::npos) << shown.Error;
  EXPECT_EQ(shown.Error.back(), '\n');
}

struct TBadCommand {
  const char* Name;
  std::vector<std::string> Arguments;
  // 1 is for a command that was understood but could not be carried out, such as a missing store;
  // 2 is for a command line that is wrong in itself, such as an unknown option or a value out of
  // range.
  int ExitCode;
  // A part of the error text, enough to tell this failure from the others.
  const char* Message;
};

void PrintTo(const TBadCommand& command, std::ostream* stream) {
  *stream << command.Name;
}

// Takes over the store and Run from CliStoreTest, so the rows can name the entries of StoreText.
class CliStoreErrorTest : public CliStoreTest, public testing::WithParamInterface<TBadCommand> {};

TEST_P(CliStoreErrorTest, GivesOneLineAndAnExitCode) {
  // The files are written for each row, whether it uses them or not. In this one the closing tag
  // starts at column 33 and its name at column 35, the column that the ListBrokenStore row
  // expects.
  std::ofstream(Folder / "broken.xml") << "<Genotypes><Collection Name=\"x\"></Genotypes>";
  // A valid but empty store, given where a genotype is wanted; genotype.xml below is the reverse
  // case.
  std::ofstream(Folder / "store-as-genotype.xml") << "<Genotypes/>";
  std::ofstream(Folder / "genotype.xml") << "<Genotype MaxNodeDepth=\"2\"/>";
  const TBadCommand& command = GetParam();
  std::vector<std::string> arguments = command.Arguments;
  const TCliRun run = Run(arguments);
  EXPECT_EQ(run.ExitCode, command.ExitCode) << run.Error;
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Error.find(command.Message), std::string::npos) << run.Error;
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // begins with the program's name.
  EXPECT_EQ(run.Error.rfind("visaro-cli ", 0), 0u) << run.Error;
  // One newline means one line: no usage text and no second message may follow.
  EXPECT_EQ(std::count(run.Error.begin(), run.Error.end(), '\n'), 1) << run.Error;
  // A failed command must not leave a picture behind, not even an empty one. Rows that name
  // another output file are not covered by this check.
  EXPECT_FALSE(std::filesystem::exists(Folder / "out.bmp"));
}

// The further options come last, and a repeated option replaces the earlier one: the BmpOver4GB
// row adds a second --size after 16x16, and the larger size must be the one that is judged.
std::vector<std::string> RenderOf(const std::string& entry, std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"render",       "-o",       "out.bmp", "--size", "16x16",
                                        "--collection", "Abstract", "--entry", entry};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// NoSuchEntry asks for second, which only the later of the two Abstract collections has: the
// lookup stops at the first collection of that name. The size rows try 0 and 65536, the values
// just outside the range from 1 to 65535.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliStoreErrorTest,
    testing::Values(
        TBadCommand{"ListMissingStore",
                    {"list", "--store", "missing.xml"},
                    1,
                    "missing.xml: the store file does not exist"},
        TBadCommand{"ListBrokenStore",
                    {"list", "--store", "broken.xml"},
                    1,
                    "broken.xml: line 1, column 35: Start-end tags mismatch"},
        TBadCommand{"ListUnknownOption", {"list", "--all"}, 2, "unknown option '--all'"},
        TBadCommand{"ListGenotypeFile",
                    {"list", "--store", "genotype.xml"},
                    1,
                    "genotype.xml: it is not a favourites store: its root element is 'Genotype', "
                    "not 'Genotypes'"},
        TBadCommand{"NoSuchCollection",
                    {"render", "-o", "out.bmp", "--collection", "Nope", "--entry", "x"},
                    1,
                    "there is no collection named 'Nope'"},
        TBadCommand{"NoSuchEntry", RenderOf("second"), 1,
                    "the collection 'Abstract' has no entry named 'second'"},
        TBadCommand{"MissingStore", RenderOf("Noisy", {"--store", "missing.xml"}), 1,
                    "the store file does not exist"},
        TBadCommand{"InputsDoNotFit", RenderOf("Noisy", {"--no-perlin"}), 1,
                    "the genotype has 8 input nodes, but these options need 4 (bias, Coords)"},
        TBadCommand{"NoiseNeedsMoreInputs", RenderOf("Grey rings", {"--perlin"}), 1,
                    "the genotype has 4 input nodes, but these options need 8 (bias, Coords, "
                    "Perlin Noise)"},
        TBadCommand{"ColourNeedsMoreInputs", RenderOf("Grey rings", {"--color"}), 1,
                    "these options need 7 (bias, Coords, colour)"},
        TBadCommand{"NoOutputNode", RenderOf("No output"), 1, "the genotype has no output node"},
        TBadCommand{"BadEntry", RenderOf("Bad ID"), 1,
                    "entry 'Bad ID' of collection 'Abstract': Node element 1, attribute ID: -5 is "
                    "out of range"},
        TBadCommand{"GenotypeFileOfAnotherKind",
                    {"render", "-o", "out.bmp", "--genotype", "store-as-genotype.xml"},
                    1,
                    "the root element is 'Genotypes', not 'Genotype'"},
        TBadCommand{"UnwritableOutput",
                    {"render", "-o", "no/such/folder/out.bmp", "--size", "8x8", "--collection",
                     "Abstract", "--entry", "Grey rings"},
                    1,
                    "no/such/folder/out.bmp"},
        TBadCommand{"SizeWithoutHeight", RenderOf("Grey rings", {"--size", "10"}), 2,
                    "--size needs WIDTHxHEIGHT"},
        TBadCommand{"SizeZero", RenderOf("Grey rings", {"--size", "0x10"}), 2,
                    "--size needs a whole number from 1 to 65535, not '0'"},
        TBadCommand{"SizeAboveTheLimit", RenderOf("Grey rings", {"--size", "65536x10"}), 2,
                    "--size needs a whole number from 1 to 65535, not '65536'"},
        TBadCommand{"SupersampleFive", RenderOf("Grey rings", {"--supersample", "5"}), 2,
                    "--supersample needs a whole number from 1 to 4, not '5'"},
        TBadCommand{"SupersampleWithBlocks",
                    RenderOf("Grey rings", {"--supersample", "2", "--step", "2"}), 2,
                    "Smoothing needs blocks of one pixel"},
        TBadCommand{"QualityZero",
                    {"render", "-o", "out.jpg", "--collection", "Abstract", "--entry",
                     "Grey rings", "--quality", "0"},
                    2,
                    "--quality needs a whole number from 1 to 100, not '0'"},
        TBadCommand{"QualityForBmp", RenderOf("Grey rings", {"--quality", "80"}), 2,
                    "--quality is for JPEG files"},
        TBadCommand{"BmpOver4GB", RenderOf("Grey rings", {"--size", "40000x30000"}), 2,
                    "A BMP file holds at most 4 GB"},
        TBadCommand{"StepNotANumber", RenderOf("Grey rings", {"--step", "two"}), 2,
                    "--step needs a whole number"},
        TBadCommand{"IterationsTooMany", RenderOf("Grey rings", {"--iterations", "5000"}), 2,
                    "--iterations needs a whole number from 1 to 1000"},
        TBadCommand{"IterationsBelowMinusOne", RenderOf("Grey rings", {"--iterations", "-2"}), 2,
                    "--iterations needs a whole number from 1 to 1000, 0 (from the depth) or -1 "
                    "(until settled), not '-2'"},
        TBadCommand{"ValueMissing", RenderOf("Grey rings", {"--step"}), 2, "--step needs a value"},
        TBadCommand{"UnknownOption", RenderOf("Grey rings", {"--colour"}), 2,
                    "unknown option '--colour'"},
        TBadCommand{
            "NoOutput", {"render", "--collection", "Abstract", "--entry", "Noisy"}, 2, "-o OUT"},
        TBadCommand{"TwoSources", RenderOf("Noisy", {"--genotype", "x.xml"}), 2, "give either"},
        TBadCommand{"EntryWithoutCollection",
                    {"render", "-o", "out.bmp", "--entry", "Noisy"},
                    2,
                    "--collection and --entry together"}),
    [](const testing::TestParamInfo<TBadCommand>& test) { return std::string(test.param.Name); });

}  // namespace
