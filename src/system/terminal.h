// terminal.h -- the text-mode keyboard of a real terminal, for a desktop backend's textKeyWaiting and
// readTextKey (device.h).
//
// On a terminal each key is read as it is typed, without echo and without waiting for Enter; Enter
// gives 13 and Ctrl-C its byte 3 (no signal), as a DOS console read does; other keys give the bytes
// the terminal sends (a cursor key its escape sequence). The terminal's own settings are back in force
// between reads. When standard input is a file or a pipe its bytes are read as they are. End of
// input or a read error gives Esc (27), every time.
#pragma once

#include <cstdint>

// True when a byte can be read without waiting (end of input counts: the read then gives 27).
// Never waits.
bool terminalKeyWaiting();
// Flushes standard output, so that a prompt printed just before is visible, then waits for the next
// byte and returns it.
std::uint8_t terminalReadKey();
