// title.cpp -- placeholder until this part is built.
#include "shell/title.h"
#include "platform/console.h"

void showTitleScreen() { getch(); }
