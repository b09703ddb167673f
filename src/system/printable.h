// printable.h -- text from outside the program (a file name, an argument, a line read) made safe to
// show on a terminal. Every message of both programs that quotes such text shows it through this.
#pragma once

#include <string>

// The text with every byte a terminal would obey as a control written as \xHH: the C0 controls and
// DEL, the C1 controls written in UTF-8 (C2 80 to C2 9F, both bytes shown), and the byte 0x9b
// standing alone (the one-byte CSI of 8-bit terminals). A name then cannot move the cursor, change
// colours or send the terminal a command. Every other byte is kept as it is.
std::string printableText(const std::string& text);
