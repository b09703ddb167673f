/* binarymode.c -- every file a Windows program of the build opens, standard streams aside, is in
   binary mode unless it asks for text: mingw-w64's start-up code takes the C library's default mode
   from this variable, as it would from its own (text) one. Linked into every program as an object. */
#include <fcntl.h>

int _fmode = _O_BINARY;
