// visaro-cli animate, run as the user runs it: every kind to both formats,
// decoded back; the bad command lines and inputs each say what is wrong and
// leave no file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uVideoDecoding.h"

namespace {

namespace fs = std::filesystem;

// An image genotype with the bias, Coords and (when Noise) the four noise
// inputs, one hidden node and one output; links in Innovation:Tail>Head=Weight
// form. (The store keeps no disabled links.)
std::string Genes(bool noise, const char* hiddenFunction, const char* outputFunction,
                  const std::vector<std::string>& links) {
  // Node IDs run without a gap: inputs from 0, then the output, then the hidden node. With noise
  // the inputs are 0 to 7, the output 8 and the hidden node 9; without it they are 0 to 3, 4 and
  // 5.
  const int inputs = noise ? 8 : 4;
  std::string genes;
  for (int id = 0; id < inputs; ++id)
    genes += "<Node ID=\"" + std::to_string(id) +
             "\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>\n";
  genes += "<Node ID=\"" + std::to_string(inputs) + "\" TransferFunction=\"" + outputFunction +
           "\" NodeType=\"output\"/>\n";
  genes += "<Node ID=\"" + std::to_string(inputs + 1) + "\" TransferFunction=\"" +
           hiddenFunction + "\" NodeType=\"hidden\"/>\n";
  // Tail and head are numbered differently: the tail is a node ID written as it stands, while the
  // head is offset by the number of inputs. A link that starts at the hidden node must therefore
  // name 9 with noise and 5 without.
  for (const std::string& link : links) {
    std::istringstream fields(link);
    int innovation = 0, tail = 0, head = 0;
    char colon = 0, arrow = 0, equals = 0;
    double weight = 0;
    // The three char fields only swallow the separators. With eight inputs "0:1>1=2.5" gives
    // innovation 0, tail 1, head 8 + 1 = 9 and the weight text 2.500000.
    fields >> innovation >> colon >> tail >> arrow >> head >> equals >> weight;
    // Head numbers in the table count from the output: 0 is the output, 1
    // the hidden node.
    genes += "<Link InnovationID=\"" + std::to_string(innovation) + "\"><Weight>" +
             std::to_string(weight) +
             "</Weight><HeadNodeID>" + std::to_string(inputs + head) + "</HeadNodeID><TailNodeID>" +
             std::to_string(tail) + "</TailNodeID></Link>\n";
  }
  return genes;
}

// Node 9 is the hidden node of a genotype with noise inputs.
const std::vector<std::string> ParentLinks = {"0:1>1=2.5", "1:2>1=-1.75", "2:5>0=3",
                                              "3:6>0=1.5", "4:3>0=2", "6:9>0=2"};
// Shares innovations 0, 1, 2, 4 and 6 with ParentLinks under other weights, but lacks 3 and alone
// has 5. A morph between the two so meets both common and one-sided links, and the bad case that
// sweeps link 3 of child.xml relies on the gap.
const std::vector<std::string> ChildLinks = {"0:1>1=-1", "1:2>1=2", "2:5>0=1.5",
                                             "4:3>0=-2.5", "5:7>1=3", "6:9>0=-1.5"};

// The noise flag must be the one given to Genes, since it states the option that the number of
// input nodes has to fit. Name and genes go into the XML unescaped, so they must hold no stray
// markup.
std::string Entry(const std::string& name, bool noise, const std::string& genes) {
  return std::string("<Genotype MaxNodeDepth=\"3\"><Name>") + name +
         "</Name><Coords>True</Coords><PerlinNoise>" + (noise ? "True" : "False") +
         "</PerlinNoise>\n" + genes + "</Genotype>\n";
}

// Makes one shell word of the text, whatever it contains. Inside single quotes only the quote
// itself is special, so each one closes the word, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The file's bytes unchanged, line ends included; a file that cannot be opened gives the empty
// text.
std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// ExitCode stays -1 unless the command ended by exiting, so it cannot be mistaken for a real code,
// which lies between 0 and 255.
struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Error;
};

// Gives each test a new folder with the same three input files, so what one run writes cannot be
// seen by another test.
class CliAnimateTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "visaro-animate-XXXXXX").string();
    // mkdtemp replaces the six X in place, which is why the pattern is a modifiable string and
    // Folder is taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // test can start the program.
    std::ofstream(Folder / "Images.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Genotypes><Collection Name=\"Pairs\">\n"
        << Entry("Parent", true, Genes(true, "Gaussian", "Sigmoid", ParentLinks))
        << Entry("Child", true, Genes(true, "Sigmoid", "Gaussian", ChildLinks))
        << "</Collection></Genotypes>\n";
    // The same genes as the store's Child entry, but with the Genotype element as the root, for
    // the arguments that take a file instead of an entry.
    std::ofstream(Folder / "child.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << Entry("Child", true, Genes(true, "Sigmoid", "Gaussian", ChildLinks));
    // The one genotype without noise inputs: links 0 and 1 only, the second from hidden node 5 to
    // output 4. The cases about differing inputs and a flow without noise depend on it.
    std::ofstream(Folder / "grey.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << Entry("Grey", false, Genes(false, "Gaussian", "Sigmoid", {"0:1>1=2", "1:5>0=1"}));
  }
  void TearDown() override { fs::remove_all(Folder); }

  TRun Run(const std::vector<std::string>& arguments) const {
    // The program runs inside Folder, so the cases can use bare names such as child.xml and their
    // output lands there too. With && a failed cd keeps it from running elsewhere.
    std::string command = "cd " + Quoted(Folder.string()) + " && " + Quoted(VISARO_CLI);
    for (const std::string& argument : arguments) command += ' ' + Quoted(argument);
    command += " >" + Quoted((Folder / "stdout.txt").string()) + " 2>" +
               Quoted((Folder / "stderr.txt").string());
    const int status = std::system(command.c_str());
    TRun run;
    // system returns a wait status, not the exit code itself, so it has to be unpacked before it
    // is compared with 1 or 2.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = FileText(Folder / "stdout.txt");
    run.Error = FileText(Folder / "stderr.txt");
    // The captured output lies in the same folder as the inputs; it is removed once read so that a
    // later listing shows only the inputs and what the program left.
    fs::remove(Folder / "stdout.txt");
    fs::remove(Folder / "stderr.txt");
    return run;
  }

  fs::path Folder;
};

// Arguments leaves out the command and -o, which the test adds from Output. Output's ending also
// chooses the decoder, so it must be .mp4 or .webp.
struct TKindCase {
  const char* Name;
  std::vector<std::string> Arguments;
  const char* Output;
  int Frames;
  int Width;
  int Height;
};

class AnimateKindsTest : public CliAnimateTest, public testing::WithParamInterface<TKindCase> {};

TEST_P(AnimateKindsTest, WritesTheFramesAtTheSize) {
  const TKindCase& c = GetParam();
  std::vector<std::string> arguments = {"animate", "-o", c.Output};
  arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
  const TRun run = Run(arguments);
  // Stops here on failure, because there would be no finished animation to decode below.
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(run.Error, "") << "no progress line when standard error is no terminal";
  const std::string path = (Folder / c.Output).string();
  const TDecodedVideo video =
      std::string(c.Output).ends_with(".mp4") ? DecodeMp4(path) : DecodeWebP(path);
  EXPECT_EQ(video.FrameCount, c.Frames);
  EXPECT_EQ(video.Width, c.Width);
  EXPECT_EQ(video.Height, c.Height);
}

// Frames is the number given to --frames even with --loop or ping-pong, so neither may add or drop
// any. The MP4 sizes are even both ways, as that format requires here.
const TKindCase KindCases[] = {
    {"SweepToWebP",
     {"--sweep", "0:-2:2.5", "--collection", "Pairs", "--entry", "Parent", "--frames", "6",
      "--size", "48x32"},
     "sweep.webp", 6, 48, 32},
    {"SweepWithSliderLimitsToMp4",
     {"--sweep", "1", "--genotype", "grey.xml", "--frames", "5", "--size", "40x30", "--ease",
      "ping-pong"},
     "sweep.mp4", 5, 40, 30},
    {"MorphOfTwoEntriesToMp4",
     {"--morph", "Pairs/Parent", "Pairs/Child", "--frames", "8", "--fps", "24", "--size", "64x48",
      "--color", "--no-coords"},
     "morph.mp4", 8, 64, 48},
    {"MorphOfAnEntryAndAFileToWebP",
     {"--morph", "Pairs/Parent", "child.xml", "--frames", "4", "--size", "36x20", "--loop",
      "--step", "2"},
     "morph.webp", 4, 36, 20},
    {"FlowLoopToMp4",
     {"--flow", "--genotype", "child.xml", "--drift", "1.5:0.5:0", "--loop", "--frames", "7",
      "--size", "32x32", "--ease", "smooth"},
     "flow.mp4", 7, 32, 32},
    {"FlowToWebP", {"--flow", "--store", "Images.xml", "--collection", "Pairs", "--entry", "Child",
      "--frames", "3", "--size", "30x20", "--color", "--no-coords"},
     "flow.webp", 3, 30, 20},
};

// The case's Name becomes the end of the test's name, so it must be unique within the table and
// consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, AnimateKindsTest, testing::ValuesIn(KindCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// ExitCode is 2 where the command line itself is refused, and 1 where it is accepted but the
// genotypes, the options together or the output file do not work out. Message need only be a part
// of standard error.
struct TBadCase {
  const char* Name;
  std::vector<std::string> Arguments;
  int ExitCode;
  const char* Message;
};

class AnimateBadInputTest : public CliAnimateTest, public testing::WithParamInterface<TBadCase> {};

TEST_P(AnimateBadInputTest, SaysWhatIsWrongAndWritesNothing) {
  const TBadCase& c = GetParam();
  // The case's arguments follow these small defaults and may repeat an option: ZeroFrames passes
  // --frames 3 and then --frames 0, and expects the complaint about 0.
  std::vector<std::string> arguments = {"animate", "--size", "32x24", "--frames", "3"};
  arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
  const TRun run = Run(arguments);
  EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Error;
  EXPECT_NE(run.Error.find(c.Message), std::string::npos) << run.Error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Comparing the whole listing also catches a leftover temporary file or a newly made folder, not
  // just the requested output.
  EXPECT_EQ(names, (std::vector<std::string>{"Images.xml", "child.xml", "grey.xml"}));
}

// Several values lie just past a limit: 61 frames per second against 60, a width of 3841 against
// 3840. That width is odd as well, yet the size limit is the message expected, with exit code 2
// rather than the 1 of OddMp4.
const TBadCase BadCases[] = {
    {"MissingLink",
     {"--sweep", "9", "--genotype", "grey.xml", "-o", "a.webp"},
     1,
     "'grey.xml': The network has no link 9"},
    {"LinkOnlyTheOtherHas",
     {"--sweep", "3", "--genotype", "child.xml", "-o", "a.webp"},
     1,
     "The network has no link 3"},
    {"DifferentInputs",
     {"--morph", "grey.xml", "child.xml", "--no-perlin", "-o", "a.mp4"},
     1,
     "'grey.xml' and 'child.xml' need different inputs ('grey.xml': bias, Coords; 'child.xml': "
     "bias, Coords, Perlin Noise); a morph needs two networks drawn with the same options"},
    {"DifferentStoredOptions",
     {"--morph", "Pairs/Child", "grey.xml", "-o", "a.mp4"},
     1,
     "'Pairs/Child' and 'grey.xml' need different inputs ('Pairs/Child': bias, Coords, Perlin "
     "Noise; 'grey.xml': bias, Coords)"},
    {"OptionsThatFitNeither",
     {"--morph", "Pairs/Parent", "Pairs/Child", "--no-perlin", "-o", "a.mp4"},
     1,
     "'Pairs/Parent': the genotype has 8 input nodes, but these options need 4"},
    {"NoSuchEntry",
     {"--morph", "Pairs/Parent", "Pairs/Cousin", "-o", "a.mp4"},
     1,
     "has no entry named 'Cousin'"},
    {"NeitherFileNorEntry", {"--morph", "Pairs/Parent", "nothing.xml", "-o", "a.mp4"}, 2,
     "'nothing.xml' is no file, and not COLLECTION/ENTRY of the store either"},
    {"ZeroFrames", {"--flow", "--genotype", "child.xml", "--frames", "0", "-o", "a.webp"}, 2,
     "--frames needs a whole number from 1 to 36000, not '0'"},
    {"FpsTooHigh", {"--flow", "--genotype", "child.xml", "--fps", "61", "-o", "a.webp"}, 2,
     "--fps needs a whole number from 1 to 60, not '61'"},
    {"FpsZero", {"--flow", "--genotype", "child.xml", "--fps", "0", "-o", "a.webp"}, 2,
     "--fps needs a whole number from 1 to 60, not '0'"},
    {"UnknownExtension", {"--flow", "--genotype", "child.xml", "-o", "a.gif"}, 2,
     "An animation is saved as .webp (animated WebP) or .mp4 (H.264 video); 'a.gif' has neither "
     "ending"},
    {"UnwritableFile",
     {"--flow", "--genotype", "child.xml", "-o", "missing/a.mp4"},
     1,
     "cannot write 'missing/a.mp4': no temporary file can be created in 'missing/': No such file "
     "or directory"},
    {"FlowWithoutNoise",
     {"--flow", "--genotype", "grey.xml", "-o", "a.webp"},
     1,
     "'grey.xml': A flow moves the Perlin noise, so it needs the Perlin Noise option on"},
    {"OddMp4",
     {"--flow", "--genotype", "child.xml", "--size", "33x24", "-o", "a.mp4"},
     1,
     "cannot write 'a.mp4': An MP4 video needs an even width and height, not 33 x 24"},
    {"TwoKinds",
     {"--flow", "--sweep", "1", "--genotype", "child.xml", "-o", "a.mp4"},
     2,
     "give one of --sweep, --morph and --flow"},
    {"NoKind", {"--genotype", "child.xml", "-o", "a.mp4"}, 2,
     "give one of --sweep, --morph and --flow"},
    {"TooLarge", {"--flow", "--genotype", "child.xml", "--size", "3841x2160", "-o", "a.mp4"}, 2,
     "--size is at most 3840x2160"},
    {"BadSweep", {"--sweep", "1:2", "--genotype", "child.xml", "-o", "a.mp4"}, 2,
     "--sweep needs LINK or LINK:A:B, not '1:2'"},
    {"BadEase", {"--flow", "--genotype", "child.xml", "--ease", "bounce", "-o", "a.mp4"}, 2,
     "The ease is linear, smooth or ping-pong, not 'bounce'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnimateBadInputTest, testing::ValuesIn(BadCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(CliAnimateTest, HelpNamesEveryOption) {
  const TRun run = Run({"animate", "--help"});
  EXPECT_EQ(run.ExitCode, 0);
  // Searches standard output only, so help printed to standard error would fail; the streamed
  // option tells which entry is missing.
  for (const char* option :
       {"--sweep", "--morph", "--flow", "--drift", "--frames", "--fps", "--ease", "--loop",
        "--size", "--step", "--color", "--coords", "--perlin", "--modify-perlin", "--iterations",
        "--store", "--collection", "--entry", "--genotype", "-o OUT", "COLLECTION/ENTRY"})
    EXPECT_NE(run.Out.find(option), std::string::npos) << option;
  // The general help has to mention the command as well, or a user would not find it.
  EXPECT_NE(Run({"--help"}).Out.find("animate"), std::string::npos);
}

}  // namespace
