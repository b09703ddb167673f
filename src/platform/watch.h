// watch.h -- watching a recording in the window or on the page: the keyboard no longer flies the
// airplane.
//
// Implemented by the desktop backend (backends/sdl/sdlwatch.cpp) and the browser's
// (backends/web/webwatch.cpp); called only by --play (shell/play.cpp), of the desktop program and of
// the page, which types the recording's keys itself (console.h typeKey). While watching, the keys
// reach no program: q and Esc stop watching, space asks for a pause (and goes on from one; on the page
// the pause key too); F11 and Alt+Enter still switch full screen, and closing the window ends the
// program as always.
#pragma once

// Called before initgraph.
void startWatching();
// q, Esc or the window's close since startWatching.
bool watchingStopped();
// Space since the last pause; asking clears it.
bool watchPauseAsked();
// Keeps the page on the screen for seconds, or until watching stops (the title screen, which waits
// for no real key while watching).
void holdPage(double seconds);
// Keeps the page on the screen, the window's title saying it is paused at this pass, until space or
// until watching stops.
void pauseWatching(long pass);
