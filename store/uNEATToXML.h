// A genotype as one XML element: its nodes with their transfer functions and
// positions, and its enabled links with their weights; or, without loss,
// every gene as it is.
#pragma once

#include "uNeatClasses.h"
#include "uXmlDocument.h"

inline constexpr const char* NEATToXMLUnitName = "uNEATToXML";

// Writes Genotype into Element (renamed "Genotype"). Attributes and children
// are added; a child value whose name Element already has is replaced.
// Throws, before changing Element, EConvertError when a value is not finite
// and EAssertionFailed for a node without a transfer function.
void GenotypeToXML(const TGenotype& genotype, TXmlNode element);

// Every gene without loss, for what must give the same network back (a
// picture's genes): the element above without Fitness, with every link (a
// disabled one marked Enabled="False"), each link's Delay, the bias node
// marked Bias="True", and every float in the shortest text that reads back
// to the same double, with a full stop whatever the locale. Throws as
// GenotypeToXML does.
void GenotypeToLosslessXML(const TGenotype& genotype, TXmlNode element);

// Replaces the genes of Genotype, which must belong to a population, with
// those of Element, raises the population's NextNodeID and NextInnovation
// above the IDs read and prepares the phenotype. Fitness and the other
// non-gene data stay. Reads both forms above: a link is enabled and has no
// delay, and a node is no bias node, unless its Enabled, Delay or Bias
// attribute says otherwise. A bad element (EConvertError for a missing, malformed
// or out-of-range ID, InnovationID, MaxNodeDepth or Delay, a value that is
// not finite, or an Enabled or Bias that is neither true nor false; EListError for an unknown
// transfer function or an ID given twice) leaves Genotype and the population as they were.
void XMLToGenotype(TGenotype& genotype, TXmlNode element);
