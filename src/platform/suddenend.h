// suddenend.h -- a backend that must end the program at once (the display is lost), where exit's
// handlers cannot run, first calls this: the shell closes the files it writes. Null: nothing to do.
#pragma once

extern void (*beforeSuddenEnd)();
