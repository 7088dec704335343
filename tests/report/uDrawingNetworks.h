// The networks the drawing tests draw, written as text.
#pragma once

// Node 0 is the bias. The disabled link 2 leaves no trace.
inline constexpr const char* SmallNetwork = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 -2.7
  C 1 : 1 -> 2 0
  C 2 : 1 -> 2 1.5 off
)";
