// Round numbers for the fitness monitor's chart axes: where their ticks go and
// how far they reach. Plain arithmetic, so that any range a chart may be given
// (empty, reversed, infinite, not a number) is answered with a usable value.
#pragma once

// The smallest round step (1, 2 or 5 times a power of ten) that divides Range
// into at most MaxSteps steps. Always finite and above 0: a range that is not
// a positive finite number gets the step 1.
double TickInterval(double range, int maxSteps);

// The top of an axis that starts at 0 and shows values up to Largest: the
// next round number above Largest, at least 1.
double RoundAxisTop(double largest);

// The top of the size axis: a round number with room above the largest size.
double SizeAxisTop(double largestSize);
