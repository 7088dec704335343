// Where Visaro keeps the files a user does not pick: the history and, when
// it was started from a desktop menu, the favourites. The desktop's rule,
// without a toolkit, so that visaro-cli finds what the program wrote.
#pragma once

#include <string>

// $XDG_DATA_HOME/Visaro, else $HOME/.local/share/Visaro; the empty text when
// neither is set.
std::string ProgramDataFolder();
