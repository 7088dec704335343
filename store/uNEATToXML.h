// A genotype as one XML element: its nodes with their transfer functions and
// positions, and its enabled links with their weights.
#pragma once

#include "uNeatClasses.h"
#include "uXmlDocument.h"

inline constexpr const char* NEATToXMLUnitName = "uNEATToXML";

// Writes Genotype into Element (renamed "Genotype"). Attributes and children
// are added; a child value whose name Element already has is replaced.
// Throws, before changing Element, EConvertError when a value is not finite
// and EAssertionFailed for a node without a transfer function.
void GenotypeToXML(const TGenotype& genotype, TXmlNode element);

// Replaces the genes of Genotype, which must belong to a population, with
// those of Element, raises the population's NextNodeID and NextInnovation
// above the IDs read and prepares the phenotype. Fitness and the other
// non-gene data stay. A bad element (EConvertError for a missing, malformed
// or out-of-range ID, InnovationID or MaxNodeDepth or a value that is not
// finite; EListError for an unknown transfer function or an ID given twice)
// leaves Genotype and the population as they were.
void XMLToGenotype(TGenotype& genotype, TXmlNode element);
