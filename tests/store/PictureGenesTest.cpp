// Pictures that carry their genes: every writer's picture reads back to the
// same genes, options and lineage and draws the same pixels again; the rest
// of the file is what the writer writes without genes; pictures without
// genes and the network XML in its two forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Noise.h"
#include "uAnimationExport.h"
#include "uFileBytes.h"
#include "uGenotypeText.h"
#include "uImageDecoding.h"
#include "uImageExport.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uNEATToXML.h"
#include "uPictureGenes.h"
#include "uScratchFolder.h"
#include "uStoreTestSupport.h"
#include "uVideoDecoding.h"
#include "uXmlDocument.h"

namespace {

// Rendering and both export helpers use this one size, so pixel buffers can be compared position
// by position. At 48 by 32 a picture has 1536 pixels, and 32 rows do not divide evenly into the
// bands of 5 that Export asks for.
constexpr int Width = 48;
constexpr int Height = 32;

// Coords, Perlin Noise and colour: a bias, three coordinates, four noise
// samples and three colour selectors feed output 11. Link 5 is disabled,
// links 6 and 8 are delayed, and link 3's weight is one that fifteen digits
// would round to 0.3: the store's form would lose all three.
constexpr const char* Genes = R"(
  I 0
  I 1
  I 2
  I 3
  I 4
  I 5
  I 6
  I 7
  I 8
  I 9
  I 10
  O 11 Sigmoid
  H 12 Sigmoid 50
  H 13 Gaussian 60
  C 0 : 1 -> 12 2.5
  C 1 : 2 -> 12 -1.3
  C 2 : 12 -> 11 1.7
  C 3 : 4 -> 11 0.30000000000000004
  C 4 : 3 -> 13 2
  C 5 : 13 -> 11 -2.25 off
  C 6 : 11 -> 11 0.8 d=2
  C 7 : 8 -> 13 1.1
  C 8 : 13 -> 12 0.7 d=1
  C 9 : 9 -> 11 -0.9
  C 10 : 5 -> 12 1.25
)";

// Turns on all four render flags, whose defaults the tests on missing options show to be partly
// off. The 4 iterations match Population.ActivationIterations in SetUp; change both together.
TPictureOptions ColourNoise() {
  TPictureOptions options;
  options.Render = {true, true, true, true};
  options.ActivationIterations = 4;
  return options;
}

// The generation and parent numbers lie above 2147483647, so a signed 32-bit field on the way
// would spoil them. The names hold a letter outside ASCII and the characters XML must escape, to
// try both encoding and escaping.
TPictureLineage SomeLineage() {
  TPictureLineage lineage;
  lineage.History = THistoryLineage{3, 4000000000LL, 17, 3999999999LL, 5};
  lineage.Favorite = TFavoriteLineage{"Späte Ideen", "Blue <waves> & \"foam\""};
  return lineage;
}

// Each test gets a fresh genotype, its picture in Expected and an empty choice of files in
// Scratch. Tests write Original with GenesXml, read it into another genotype and compare genes and
// pixels with what SetUp left here.
class PictureGenesTest : public testing::Test {
 protected:
  // The order matters: the Gaussian function is registered before the text that names it for node
  // 13 is parsed, and the picture is drawn last, from the finished genotype.
  void SetUp() override {
    RegisterGaussianTransferFunction();
    Population.ActivationIterations = 4;
    Original = GenotypeFromText(Population, Genes);
    // Neither 1/3 nor -2/7 has a finite decimal form, so a writer that cuts digits short changes
    // these positions and the comparison of exact texts fails.
    Original->FindNode(12)->XPos = 1.0 / 3;
    Original->FindNode(13)->XPos = -2.0 / 7;
    // This call does more than fill Expected: it also leaves the bias mark on Original, so
    // GenesXml includes it in the tests that follow.
    Expected = Render(*Original, Options.Render);
  }

  // What the grid draws: the renderer marks the bias node, as the genes
  // then carry it.
  TPixelBuffer Render(TGenotype& genotype, const TRenderOptions& options) const {
    // The bitmap is cleared to black first, so two drawings start from equal pixels whatever the
    // renderer does with the old contents.
    TPixelBuffer bitmap(Width, Height);
    bitmap.Clear(Color32(0, 0, 0));
    RenderGenotype(genotype, bitmap, 1, Noise, options);
    return bitmap;
  }

  // Built anew on each call from the current genotype, options and lineage. A test that changes
  // one of them must do so before asking for the text.
  std::string GenesXml() const { return NetworkXml(*Original, Options, Lineage); }

  // Reads the file's genes into a fresh genotype and checks everything
  // came back: the genes, the options, the lineage and the pixels.
  void ExpectReadsBack(const std::string& fileName, TPictureFormat format) {
    // The genotype starts empty but shares Population with Original, so both are drawn under the
    // same activation setting.
    TGenotype read(&Population);
    const TGenesInfo info = ReadGenesFromFile(fileName, read);
    EXPECT_EQ(info.Source, TGenesSource::gsPicture);
    EXPECT_EQ(info.PictureFormat, format);
    EXPECT_EQ(info.Program, ProgramName());
    EXPECT_EQ(info.Lineage, Lineage);
    EXPECT_TRUE(info.UnknownOptions.empty());
    EXPECT_EQ(info.Options.Render.UseColor, Options.Render.UseColor);
    EXPECT_EQ(info.Options.Render.Coords, Options.Render.Coords);
    EXPECT_EQ(info.Options.Render.PerlinNoise, Options.Render.PerlinNoise);
    EXPECT_EQ(info.Options.Render.ModifyPerlin, Options.Render.ModifyPerlin);
    EXPECT_EQ(info.Options.ActivationIterations, Options.ActivationIterations);
    // Compared before read is drawn: rendering marks the bias node and so changes the genotype,
    // and the text should show only what came out of the file.
    EXPECT_EQ(ExactGenesText(read), ExactGenesText(*Original));
    const TPixelBuffer again = Render(read, info.Options.Render);
    // This form of std::equal takes the length from the first range alone. It stays within
    // Expected because Render makes every bitmap Width by Height.
    EXPECT_TRUE(std::equal(again.Bits(), again.Bits() + Width * Height, Expected.Bits()))
        << "the picture drawn from the genes read back differs";
  }

  // Declared before Original, so it is destroyed after it: members go in reverse order, and the
  // genotype was built on this population.
  TTestPopulation Population;
  // Export and the animation tests make their own noise from the same seed. With another seed
  // here, their pictures would no longer correspond to Expected.
  TNoise Noise{ImageNoiseSeed};
  TPictureOptions Options = ColourNoise();
  TPictureLineage Lineage = SomeLineage();
  std::unique_ptr<TGenotype> Original;
  TPixelBuffer Expected;
  TScratchFolder Scratch;
};

// Shows that the sample genes are demanding enough. If they came through the store's form
// unharmed, the round trips in the other tests would not tell an exact writer from a rounding one.
TEST_F(PictureGenesTest, TheStoresFormWouldDrawAnotherPicture) {
  TXmlDocument document;
  document.CreateRoot("Genotype");
  GenotypeToXML(*Original, document.Root());
  TGenotype rounded(&Population);
  XMLToGenotype(rounded, document.Root());
  const TPixelBuffer picture = Render(rounded, Options.Render);
  EXPECT_FALSE(std::equal(picture.Bits(), picture.Bits() + Width * Height, Expected.Bits()));
  EXPECT_NE(ExactGenesText(rounded), ExactGenesText(*Original));
}

// What a writer gets: the picture as drawn, and what it was drawn from.
struct TPictureToWrite {
  // The first three members are references, so the struct must not outlive the fixture's objects;
  // the tests build it as a temporary for one call. Genotype is not const because writers that
  // draw for themselves pass it to the renderer.
  TGenotype& Genotype;
  const TPictureOptions& Options;
  const TPixelBuffer& Picture;
  std::string FileName;
  // The text to embed, normally from GenesXml. An empty string asks for a file without genes.
  std::string Genes;
};

// Draws the picture again from the genotype and ignores picture.Picture, so a matching result also
// shows that the export draws as Render does.
void Export(const TPictureToWrite& picture, bool singleStream) {
  TImageExportSettings settings;
  settings.Width = Width;
  settings.Height = Height;
  // The file name decides the format: "export.jpeg" gives JPEG and "single.png" gives PNG. The
  // writer table must therefore pair each name with the matching expected format.
  settings.Format = ImageFileFormatFor(picture.FileName);
  settings.SingleStreamPng = singleStream;
  // Several bands, as a large export has.
  settings.RowsPerBand = 5;
  settings.Genes = picture.Genes;
  ExportImage(picture.Genotype, TNoise(ImageNoiseSeed), picture.Options.Render, settings,
              picture.FileName);
}

// Also draws from the genotype, as a sweep of frames instead of one picture. The first timing
// value, 3, is the frame count the test expects from the decoder.
void AnimateWebP(const TPictureToWrite& picture) {
  const TNoise noise(ImageNoiseSeed);
  auto frames = MakeSweepFrames(picture.Genotype, 2, -1, 1, noise, picture.Options.Render);
  TAnimationExportRequest request;
  request.FileName = picture.FileName;
  request.Width = Width;
  request.Height = Height;
  request.Timing = {3, 12, aeLinear, false};
  request.Genes = picture.Genes;
  ExportAnimation(*frames, request);
}

// One row of the parameter table. Write is a plain function pointer, so a lambda in the table can
// serve only if it captures nothing; all it needs must come through TPictureToWrite.
struct TWriter {
  const char* Name;
  const char* FileName;
  TPictureFormat Format;
  void (*Write)(const TPictureToWrite& picture);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TWriter.
// Without it, failure messages would show the struct as raw bytes.
void PrintTo(const TWriter& writer, std::ostream* stream) {
  *stream << writer.Name;
}

class PictureGenesWriterTest : public PictureGenesTest,
                               public testing::WithParamInterface<TWriter> {};

// The same picture written once with genes and once without.
TEST_P(PictureGenesWriterTest, ReadsBackToTheSamePictureAndChangesNothingElse) {
  const TWriter& writer = GetParam();
  // The prefix keeps the two outputs apart while leaving the extension, from which the format is
  // chosen, as it was.
  const std::string with = Scratch.File(std::string("with-") + writer.FileName);
  const std::string without = Scratch.File(std::string("without-") + writer.FileName);
  writer.Write({*Original, Options, Expected, with, GenesXml()});
  writer.Write({*Original, Options, Expected, without, ""});
  ExpectReadsBack(with, writer.Format);

  const std::string withBytes = ReadBytes(with);
  const std::string withoutBytes = ReadBytes(without);
  EXPECT_GT(withBytes.size(), withoutBytes.size());
  // The strictest check: with the genes taken out, the file must equal the other one byte for
  // byte. The decoding below then shows that ordinary decoders accept the file with the genes
  // still in it.
  EXPECT_EQ(WithoutPictureGenes(withBytes), withoutBytes);
  switch (writer.Format) {
    case TPictureFormat::pfPNG:
      EXPECT_EQ(DecodePngBytes(withBytes), DecodePngBytes(withoutBytes));
      // Equality alone would also hold for two empty results; the known width rules that out. The
      // JPEG case does the same.
      EXPECT_EQ(DecodePngBytes(withBytes).Width, Width);
      break;
    case TPictureFormat::pfJPEG:
      EXPECT_EQ(DecodeJpegBytes(withBytes), DecodeJpegBytes(withoutBytes));
      EXPECT_EQ(DecodeJpegBytes(withBytes).Width, Width);
      break;
    // Of the writers listed below only the animated WebP gets here. It is compared by frame count,
    // width and first pixel, not by every pixel.
    default: {
      const TDecodedVideo decoded = DecodeWebP(with);
      EXPECT_EQ(decoded.FrameCount, 3);
      EXPECT_EQ(decoded.Width, Width);
      EXPECT_EQ(decoded.FirstPixel, DecodeWebP(without).FirstPixel);
    }
  }
}

// The last argument turns each Name into part of the test name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Writers, PictureGenesWriterTest,
    testing::Values(
        TWriter{"SaveImagePng", "picture.png", TPictureFormat::pfPNG,
                [](const TPictureToWrite& p) { SaveImage(p.Picture, p.FileName, p.Genes); }},
        TWriter{"SaveImageJpeg", "picture.jpg", TPictureFormat::pfJPEG,
                [](const TPictureToWrite& p) { SaveImage(p.Picture, p.FileName, p.Genes); }},
        TWriter{"EncodeImagePng", "encoded.png", TPictureFormat::pfPNG,
                [](const TPictureToWrite& p) {
                  WriteBytes(p.FileName, EncodeImage(p.Picture, TImageFileFormat::ifPNG, p.Genes));
                }},
        TWriter{"EncodeImageJpeg", "encoded.jpg", TPictureFormat::pfJPEG,
                [](const TPictureToWrite& p) {
                  WriteBytes(p.FileName, EncodeImage(p.Picture, TImageFileFormat::ifJPEG, p.Genes));
                }},
        TWriter{"ExportPng", "export.png", TPictureFormat::pfPNG,
                [](const TPictureToWrite& p) { Export(p, false); }},
        TWriter{"ExportSingleStreamPng", "single.png", TPictureFormat::pfPNG,
                [](const TPictureToWrite& p) { Export(p, true); }},
        TWriter{"ExportJpeg", "export.jpeg", TPictureFormat::pfJPEG,
                [](const TPictureToWrite& p) { Export(p, false); }},
        TWriter{"AnimatedWebP", "clip.webp", TPictureFormat::pfWebP, AnimateWebP}),
    [](const testing::TestParamInfo<TWriter>& test) { return std::string(test.param.Name); });

// The whole-picture writer and the export write the same genes chunk, so
// their files stay alike as they were without genes.
TEST_F(PictureGenesTest, TheExportWritesTheBytesSaveImageWrites) {
  const std::string saved = Scratch.File("saved.png");
  SaveImage(Expected, saved, GenesXml());
  const std::string exported = Scratch.File("exported.png");
  // The single-stream form is asked for because the files must match byte for byte, not just pixel
  // for pixel. SaveImage takes the finished Expected, while the export draws its own pixels.
  Export({*Original, Options, Expected, exported, GenesXml()}, true);
  EXPECT_EQ(ReadBytes(exported), ReadBytes(saved));
}

// A video keeps them as its comment, which players and other tools show
// and keep; a comment of another kind is no genes.
TEST_F(PictureGenesTest, AnMp4KeepsItsGenesAsItsComment) {
  const TNoise noise(ImageNoiseSeed);
  auto frames = MakeSweepFrames(*Original, 2, -1, 1, noise, Options.Render);
  TAnimationExportRequest request;
  request.Width = Width;
  request.Height = Height;
  request.Timing = {3, 12, aeLinear, false};
  // The genes come first and every pass writes the same file, so the empty comment after them also
  // shows that nothing of the earlier file survives.
  for (const std::string& comment : {GenesXml(), std::string(), std::string("my holiday")}) {
    request.FileName = Scratch.File("clip.mp4");
    request.Genes = comment;
    ASSERT_TRUE(ExportAnimation(*frames, request));
    EXPECT_EQ(DecodeMp4(request.FileName).FrameCount, 3);
    if (!comment.empty() && comment != "my holiday") {
      ExpectReadsBack(request.FileName, TPictureFormat::pfMP4);
      continue;
    }
    // Reached only for the empty and the foreign comment. Both must raise ENoPictureGenes, which
    // still reports the file as MP4; an exception of another type would leave the loop and fail
    // the test.
    TGenotype read(&Population);
    try {
      ReadGenesFromFile(request.FileName, read);
      ADD_FAILURE() << "genes read from the comment '" << comment << "'";
    } catch (const ENoPictureGenes& error) {
      EXPECT_EQ(error.Format(), TPictureFormat::pfMP4);
    }
  }
}

TEST_F(PictureGenesTest, APictureWithoutGenesSaysSoAndChangesNothing) {
  for (const char* name : {"plain.png", "plain.jpg", "plain.bmp"}) {
    const std::string file = Scratch.File(name);
    // Each file is first written with genes. PNG and JPEG are then overwritten without them, which
    // must leave none behind; BMP is not rewritten, so there the genes handed to SaveImage must
    // not be readable at all.
    SaveImage(Expected, file, GenesXml());
    const std::string before = ExactGenesText(*Original);
    const std::int32_t nextNode = Population.NextNodeID;
    if (ImageFileFormatFor(name) != TImageFileFormat::ifBMP)
      SaveImage(Expected, file);  // now without
    try {
      // Reads into Original instead of a fresh genotype, so that a reader which cleared or partly
      // filled its target before giving up would be caught by the text and node counter compared
      // below.
      ReadGenesFromFile(file, *Original);
      ADD_FAILURE() << name << " read genes";
    } catch (const ENoPictureGenes& error) {
      EXPECT_STREQ(error.what(), "This picture holds no Visaro network") << name;
      EXPECT_EQ(error.Format(), PictureFormatOf(ReadBytes(file).substr(0, 12))) << name;
    }
    EXPECT_EQ(ExactGenesText(*Original), before) << name;
    EXPECT_EQ(Population.NextNodeID, nextNode) << name;
  }
}

TEST_F(PictureGenesTest, TheNetworkXmlIsOneSmallDocumentInUtf8) {
  const std::string text = GenesXml();
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with this header. The letter ä is spelled as its UTF-8 bytes C3 and A4,
  // independent of this source's encoding.
  EXPECT_EQ(
      text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VisaroNetwork Format=\"1\">\r\n"
                 "  <Program>" +
                     ProgramName() +
                     "</Program>\r\n"
                     "  <Options>\r\n"
                     "    <UseColor>True</UseColor>\r\n"
                     "    <Coords>True</Coords>\r\n"
                     "    <PerlinNoise>True</PerlinNoise>\r\n"
                     "    <ModifyPerlin>True</ModifyPerlin>\r\n"
                     "    <ActivationIterations>4</ActivationIterations>\r\n"
                     "  </Options>\r\n"
                     "  <Lineage>\r\n"
                     "    <History Session=\"3\" Generation=\"4000000000\" Number=\"17\" "
                     "Parent=\"3999999999\" Image=\"5\"/>\r\n"
                     "    <Favorite Collection=\"Sp\xC3\xA4te Ideen\" "
                     "Name=\"Blue &lt;waves&gt; &amp; &quot;foam&quot;\"/>\r\n"
                     "  </Lineage>\r\n"
                     "  <Genotype MaxNodeDepth=\"4\">\r\n",
                 0),
      0u)
      << text;
  // Every link with its flag and delay, floats to the last bit, and the
  // bias node the renderer marked.
  EXPECT_NE(text.find("<Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\" "
                      "Bias=\"True\">"),
            std::string::npos)
      << text;
  // All seventeen digits are needed: 0.30000000000000004 is the next double above 0.3, so a
  // shorter form would read back as a different weight.
  EXPECT_NE(text.find("<Link InnovationID=\"3\" Enabled=\"True\" Delay=\"0\">\r\n"
                      "      <Weight>0.30000000000000004</Weight>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<Link InnovationID=\"5\" Enabled=\"False\" Delay=\"0\">"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<Link InnovationID=\"6\" Enabled=\"True\" Delay=\"2\">"), std::string::npos)
      << text;
  // Sixteen digits suffice here, since this decimal reads back to exactly the double 1.0 / 3.
  EXPECT_NE(text.find("<XPos>0.3333333333333333</XPos>"), std::string::npos) << text;
  EXPECT_EQ(text.find("Fitness"), std::string::npos) << text;
}

// A comma locale changes the store's floats, never the genes'.
TEST_F(PictureGenesTest, TheGenesKeepAFullStopWhateverTheSeparator) {
  // Taken before the separator changes, so the second text, made while the comma is pinned, has
  // something independent to be compared with.
  const std::string point = GenesXml();
  TDecimalSeparatorPin comma(',');
  EXPECT_EQ(GenesXml(), point);
}

TEST_F(PictureGenesTest, TheNetworkXmlReadsBackFromTextAndFromAFile) {
  TGenotype fromText(&Population);
  // The bytes come from memory; the second argument is just a name for where they came from, and
  // no file of that name is opened.
  const TGenesInfo info = ReadGenesFromBytes(GenesXml(), "the clipboard", fromText);
  EXPECT_EQ(info.Source, TGenesSource::gsNetworkXml);
  EXPECT_EQ(info.Lineage, Lineage);
  EXPECT_EQ(ExactGenesText(fromText), ExactGenesText(*Original));

  WriteBytes(Scratch.File("network.xml"), GenesXml());
  TGenotype fromFile(&Population);
  EXPECT_EQ(ReadGenesFromFile(Scratch.File("network.xml"), fromFile).Source,
            TGenesSource::gsNetworkXml);
  EXPECT_EQ(ExactGenesText(fromFile), ExactGenesText(*Original));
}

// What a newer program adds is skipped; what an older one left out keeps
// its default.
TEST_F(PictureGenesTest, UnknownOptionsAreIgnoredAndMissingOnesKeepTheirDefaults) {
  std::string text = GenesXml();
  const std::string options = "    <UseColor>True</UseColor>\r\n";
  // One edit sets up both cases: two unknown options go in and UseColor goes out. Framing has a
  // child element, yet only Framing itself is to be reported, not Zoom.
  text.replace(text.find(options), options.size(),
               "    <Symmetry>Mirror</Symmetry>\r\n    <Framing><Zoom>2</Zoom></Framing>\r\n");
  // Replacing zero characters inserts the element before Lineage. Palette stands outside Options,
  // so it is skipped without appearing in UnknownOptions.
  text.replace(text.find("<Lineage>"), 0, "<Palette Name=\"warm\"/>");
  TGenotype read(&Population);
  const TGenesInfo info = ReadGenesFromBytes(text, "newer.xml", read);
  EXPECT_EQ(info.UnknownOptions, (std::vector<std::string>{"Symmetry", "Framing"}));
  // The genes were written with UseColor on, so false here can only be the default and not a value
  // carried over.
  EXPECT_FALSE(info.Options.Render.UseColor);
  EXPECT_TRUE(info.Options.Render.PerlinNoise);
  EXPECT_EQ(ExactGenesText(read), ExactGenesText(*Original));
}

// A file cut from a store: its rounded genes and its input options, Coords
// on when it does not say.
TEST_F(PictureGenesTest, AStoresGenotypeElementReadsAsItAlwaysHas) {
  // The sample leaves out Coords, node positions and the link's delay, and writes its weight with
  // a comma. The expected text shows the result: positions and delay become 0, "0,5" becomes 0.5,
  // and tail 0 with head 1 reads as 0 -> 1.
  TGenotype read(&Population);
  const TGenesInfo info = ReadGenesFromBytes(
      "<Genotype MaxNodeDepth=\"2\"><PerlinNoise>True</PerlinNoise>"
      "<Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\"/>"
      "<Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"output\"/>"
      "<Link InnovationID=\"0\"><Weight>0,5</Weight><HeadNodeID>1</HeadNodeID>"
      "<TailNodeID>0</TailNodeID></Link></Genotype>",
      "cut.xml", read);
  EXPECT_EQ(info.Source, TGenesSource::gsStoreElement);
  EXPECT_TRUE(info.Options.Render.Coords);
  EXPECT_TRUE(info.Options.Render.PerlinNoise);
  EXPECT_FALSE(info.Options.Render.UseColor);
  // A bare Genotype element names no program, so the field stays empty.
  EXPECT_EQ(info.Program, "");
  EXPECT_EQ(
      ExactGenesText(read),
      "depth 2\nN 0 Sigmoid input x=0 y=0\nN 1 Sigmoid output x=0 y=0\nC 0 : 0 -> 1 0.5 d=0\n");
}

}  // namespace
