// The network XML: writing it, and reading it or a store's Genotype element
// back.
#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"
#include "uNEATToXML.h"
#include "uPictureGenes.h"
#include "uXmlDocument.h"

namespace {

// Written exactly like this, but recognised in any ASCII letter case when read.
constexpr const char* NetworkElement = "VisaroNetwork";
// Both the form NetworkXml writes and the highest one ReadNetworkElement accepts.
constexpr int NetworkFormat = 1;
// Beyond what any picture is drawn with; a hostile count must not make a
// render run for days.
constexpr int MaxActivationIterations = 1000;

// Folds only A to Z, independent of the locale; all other bytes must match exactly. Because both
// ends are passed to std::equal, texts of different length are unequal: "genotype" matches
// "Genotype", but "Genotypes" does not.
bool SameName(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  });
}

// ---- The options, one entry each.

struct TOptionField {
  // Serves as the element name in the XML, as the key when reading and as the name shown in error
  // messages.
  std::string Name;
  std::function<std::string(const TPictureOptions&)> Text;
  // Sets the option from Text; returns what is wrong with it, or nothing.
  std::function<std::optional<std::string>(std::string_view text, TPictureOptions&)> Read;
};

// The captured member pointer lets one entry both write and read its flag. Text that does not
// parse returns a problem before the assignment, so the flag keeps its earlier value.
TOptionField RenderFlag(const char* name, bool TRenderOptions::*member) {
  return {name,
          [member](const TPictureOptions& options) { return XmlBoolText(options.Render.*member); },
          [member](std::string_view text, TPictureOptions& options) -> std::optional<std::string> {
            const std::optional<bool> value = ParseXmlBool(text);
            if (!value) return Format("'%s' is neither True nor False", std::string(text));
            options.Render.*member = *value;
            return std::nullopt;
          }};
}

// Both bounds are inclusive and are checked only on reading; Text writes whatever the option
// holds. With -1 to 1000, "-1" and "1000" are accepted, while "1001" and "abc" return the problem
// text and leave the option alone.
TOptionField WholeNumber(const char* name, int TPictureOptions::*member, int low, int high) {
  return {name,
          [member](const TPictureOptions& options) { return std::to_string(options.*member); },
          [member, low, high](std::string_view text,
                              TPictureOptions& options) -> std::optional<std::string> {
            const std::optional<std::int32_t> value = ParseXmlInteger(text);
            if (!value || *value < low || *value > high)
              return Format("'%s' is no whole number from %d to %d", std::string(text), low, high);
            options.*member = *value;
            return std::nullopt;
          }};
}

// The one table behind writing, listing and reading, built on first use. Its order is the order of
// the elements in the file and of PictureOptionTexts. An option added here takes part in all
// three; renaming one makes files with the old name report it as unknown.
const std::vector<TOptionField>& OptionFields() {
  static const std::vector<TOptionField> fields = {
      RenderFlag("UseColor", &TRenderOptions::UseColor),
      RenderFlag("Coords", &TRenderOptions::Coords),
      RenderFlag("PerlinNoise", &TRenderOptions::PerlinNoise),
      RenderFlag("ModifyPerlin", &TRenderOptions::ModifyPerlin),
      WholeNumber("ActivationIterations", &TPictureOptions::ActivationIterations, -1,
                  MaxActivationIterations),
  };
  return fields;
}

// ---- Writing.

void WriteLineage(TXmlNode parent, const TPictureLineage& lineage) {
  // Without either part no Lineage element is written, and ReadLineage turns the absent element
  // back into an empty lineage.
  if (!lineage.History && !lineage.Favorite) return;
  TXmlNode element = parent.AddChild("Lineage");
  if (const auto& history = lineage.History) {
    TXmlNode place = element.AddChild("History");
    place.SetAttribute("Session", std::to_string(history->Session));
    place.SetAttribute("Generation", std::to_string(history->Generation));
    place.SetAttribute("Number", history->Number);
    place.SetAttribute("Parent", std::to_string(history->Parent));
    place.SetAttribute("Image", history->Image);
  }
  if (const auto& favorite = lineage.Favorite) {
    TXmlNode place = element.AddChild("Favorite");
    place.SetAttribute("Collection", favorite->Collection);
    place.SetAttribute("Name", favorite->Name);
  }
}

// ---- Reading.

// Errors of the genes' own reader, named after their source.
template <class TRead>
void NamedErrors(const std::string& source, TRead read) {
  // Each error is thrown again as the type it had, so callers that tell the types apart still can.
  // Exceptions of other types pass through without the source's name added.
  try {
    read();
  } catch (const EConvertError& error) {
    throw EConvertError(source + ": " + error.what());
  } catch (const EListError& error) {
    throw EListError(source + ": " + error.what());
  }
}

std::int64_t LineageNumber(TXmlNode element, const char* name, const std::string& source) {
  const std::string text = element.Attribute(name);
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit 64 bits. "12a" stops the parser before the end, " 12"
  // and "+12" do not start a number for from_chars, and a too large value sets the error code.
  // "-1" does parse, which is why the sign is tested separately.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      value < 0)
    throw EConvertError(source + ": the lineage's " + name + " '" + text +
                        "' is no whole number of 0 or more");
  return value;
}

int LineageCount(TXmlNode element, const char* name, const std::string& source) {
  const std::int64_t value = LineageNumber(element, name, source);
  // Read as 64 bits first, so that a value too large for an int is reported rather than cut off:
  // 2147483647 passes, 2147483648 is refused.
  if (value > std::numeric_limits<std::int32_t>::max())
    throw EConvertError(source + ": the lineage's " + name + " is out of range");
  return static_cast<int>(value);
}

TPictureLineage ReadLineage(TXmlNode element, const std::string& source) {
  TPictureLineage lineage;
  if (!element) return lineage;
  // The two parts are independent of each other. A History element must have all five numbers
  // valid or the whole read fails; the texts of a Favorite are taken as they are.
  if (const TXmlNode history = element.FindChild("History")) {
    THistoryLineage place;
    place.Session = LineageNumber(history, "Session", source);
    place.Generation = LineageNumber(history, "Generation", source);
    place.Number = LineageCount(history, "Number", source);
    place.Parent = LineageNumber(history, "Parent", source);
    place.Image = LineageCount(history, "Image", source);
    lineage.History = place;
  }
  if (const TXmlNode favorite = element.FindChild("Favorite"))
    lineage.Favorite =
        TFavoriteLineage{favorite.Attribute("Collection"), favorite.Attribute("Name")};
  return lineage;
}

void ReadOptions(TXmlNode element, const std::string& source, TGenesInfo& info) {
  // Without an Options element every option keeps its default, as does each option the element
  // does not mention. If one appears twice, the later value wins.
  if (!element) return;
  for (const TXmlNode child : element.Children()) {
    const std::string name = child.Name();
    const auto& fields = OptionFields();
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const TOptionField& f) { return SameName(f.Name, name); });
    if (field == fields.end()) {
      // An unknown name is collected for the caller instead of refused, so extra options do not
      // stop a network from loading. A known option with a bad value does.
      info.UnknownOptions.push_back(name);
      continue;
    }
    if (const std::optional<std::string> problem = field->Read(child.Value(), info.Options))
      throw EConvertError(source + ": the option " + field->Name + ": " + *problem);
  }
}

TGenesInfo ReadNetworkElement(TXmlNode root, const std::string& source, TGenotype& genotype) {
  const std::string formatText = root.Attribute("Format");
  const std::optional<std::int32_t> parsed = ParseXmlInteger(formatText);
  if (!parsed)
    throw EXmlError(source + ": the network's Format '" + formatText + "' is no whole number");
  const std::int32_t format = *parsed;
  // The form is settled before anything else is read, since the rest of the elements only have a
  // known meaning for a known form. With form 1 current, "2" is reported as coming from a later
  // program, and "0" or "-3" as unknown.
  if (format > NetworkFormat)
    throw EXmlError(source + Format(": the network is written in form %d, which a later Visaro "
                                    "reads; this one reads form %d",
                                    format, NetworkFormat));
  if (format < 1) throw EXmlError(source + Format(": the network's form %d is unknown", format));
  TGenesInfo info;
  info.Source = TGenesSource::gsNetworkXml;
  info.Program = root.ReadString("Program");
  ReadOptions(root.FindChild("Options"), source, info);
  info.Lineage = ReadLineage(root.FindChild("Lineage"), source);
  const TXmlNode genes = root.FindChild("Genotype");
  if (!genes) throw EXmlError(source + ": the network has no Genotype element");
  // The genotype is filled last: a bad form, option or lineage, or a missing Genotype element,
  // throws before it is touched.
  NamedErrors(source, [&] { XMLToGenotype(genotype, genes); });
  return info;
}

// As a file cut from a store has always been drawn.
TGenesInfo ReadStoreElement(TXmlNode root, const std::string& source, TGenotype& genotype) {
  TGenesInfo info;
  info.Source = TGenesSource::gsStoreElement;
  NamedErrors(source, [&] { XMLToGenotype(genotype, root); });
  // Here the flags are children of the genotype element itself, and these defaults apply when one
  // is absent. ModifyPerlin and ActivationIterations are not read and keep the defaults of
  // TPictureOptions.
  info.Options.Render.UseColor = root.ReadBool("UseColor", false);
  info.Options.Render.Coords = root.ReadBool("Coords", true);
  info.Options.Render.PerlinNoise = root.ReadBool("PerlinNoise", false);
  return info;
}

}  // namespace

// Gives the same names and texts, in the same order, as NetworkXml puts into the Options element.
std::vector<std::pair<std::string, std::string>> PictureOptionTexts(
    const TPictureOptions& options) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const TOptionField& field : OptionFields())
    texts.emplace_back(field.Name, field.Text(options));
  return texts;
}

std::string ProgramName() {
  return std::string("Visaro ") + VISARO_VERSION;
}

// The counterpart of ReadNetworkElement: the element and attribute names written here and in
// WriteLineage must stay the ones looked up there. A change that older readers would misread needs
// a higher NetworkFormat, which makes them refuse the file.
std::string NetworkXml(const TGenotype& genotype, const TPictureOptions& options,
                       const TPictureLineage& lineage) {
  TXmlDocument document;
  document.CreateRoot(NetworkElement);
  TXmlNode root = document.Root();
  root.SetAttribute("Format", NetworkFormat);
  root.WriteString("Program", ProgramName());
  TXmlNode optionsElement = root.AddChild("Options");
  for (const TOptionField& field : OptionFields())
    optionsElement.WriteString(field.Name, field.Text(options));
  WriteLineage(root, lineage);
  GenotypeToLosslessXML(genotype, root.AddChild("Genotype"));
  return document.SaveToUtf8Text();
}

TPictureOptions PictureOptionsOf(const TGenotype& genotype, const TRenderOptions& render) {
  TPictureOptions options;
  options.Render = render;
  // The iteration count is a setting of the genotype's population, not of the render options, so
  // it is copied from there to travel with the picture.
  options.ActivationIterations = genotype.Population().ActivationIterations;
  return options;
}

TGenesInfo ReadNetworkXml(std::string_view text, const std::string& sourceName,
                          TGenotype& genotype) {
  TXmlDocument document;
  document.LoadFromText(text, sourceName);
  const TXmlNode root = document.Root();
  const std::string name = root.Name();
  // The root's name alone decides how the text is read. A store's own root, "Genotypes", is
  // refused like any other name, but with a hint at what the file is.
  if (SameName(name, NetworkElement)) return ReadNetworkElement(root, sourceName, genotype);
  if (SameName(name, "Genotype")) return ReadStoreElement(root, sourceName, genotype);
  throw EXmlError(
      sourceName + ": the root element is '" + name + "', not 'Genotype' or '" + NetworkElement +
      "'" + (SameName(name, "Genotypes") ? ": it is a favourites store, of many networks" : ""));
}
