// Bringing a window the user asked for to the front, as a desktop program
// does: shown again when it was closed, restored when it was minimised
// (keeping it maximised when it was), raised and activated.
#pragma once

class QWidget;

void RaiseWindow(QWidget& window);
