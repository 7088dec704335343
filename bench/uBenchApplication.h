// The one QApplication of the window benchmarks.
#pragma once

// Creates it at the first call; without a display the windows are drawn off
// screen, which costs the same.
void EnsureApplication();
