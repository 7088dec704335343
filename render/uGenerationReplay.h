// Breeding a recorded grid again: the press that bred a grid, applied to its
// parent grid, gives the very same genotypes, since the press holds every
// draw the breeding made. The history uses it to keep a grid as the press
// that made it rather than as its genes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uGenerationHistory.h"

// The grid Press bred from Parent, as "New Generation" bred it: the same
// genotypes in the same places, locked images kept. It is bred apart from
// every window's population; the random generator and the object cache's
// spare nodes are left as they were, so no later draw changes. A press that
// does not fit the parent (another number of images or inputs, a chance
// outside 0..1) is an EConvertError.
TPackedGenotypes BreedAgain(const TRecordedGeneration& parent, const TGenerationPress& press);
// Whether Press can breed from Grid: its clicks, locks and population for
// the grid's images, its inputs for the grid's options, its chances between 0
// and 1. A press read from a file may be damaged.
bool PressFitsGrid(const TRecordedGeneration& grid, const TGenerationPress& press);
// Whether Press breeds Grid from Parent: BreedAgain without packing the
// grid it breeds.
bool BreedsAgainTo(const TRecordedGeneration& parent, const TGenerationPress& press,
                   const TPackedGenotypes& grid);
// Breeds again, one after another, the grids of a line of descent. Line[0]
// holds its genes; every later grid is bred by its BredBy from the one
// before it, exactly as BreedAgain breeds it, but in one go: no grid is
// compressed or inflated on the way. Each bred grid's packing before
// compression (TPackedGenotypes::Raw) and its count are handed to Take with
// its place in Line, before the next is bred; Take may throw to stop. Nothing of Line
// but the genes of Line[0], the render options and the presses is read. A
// press that does not fit is an EConvertError, as for BreedAgain.
void BreedAgainAlong(
    const std::vector<TRecordedGeneration>& line,
    const std::function<void(std::size_t index, std::string raw, int count)>& take);
