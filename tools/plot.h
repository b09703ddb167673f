// plot.h -- aerovant-replay --plot: an SVG picture of the replayed flight.
#pragma once

// Makes room for passes passes, so that recording allocates nothing in the frame loop.
void startPlot(long passes);
// Takes the state after one pass's flight step: height, speed, position, crash and ground flags.
// Called by the tool after each view update.
void recordPlotPass();
// Writes the picture: height and speed against time on the left, in the panel's "alt" and "speed"
// numbers with the world units beside, the ground track from above with the poles, the markers and the
// pilot on the right; touch-downs green (a bouncing one once), crashes red. title heads it: the
// airplane file as the user named it. False when the file cannot be written (errno says why); a
// regular file is then removed, not left half-written.
bool writePlot(const char* path, const char* title);
