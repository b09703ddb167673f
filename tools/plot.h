// plot.h -- aerovant-replay --plot: an SVG picture of the replayed flight.
#pragma once

// Makes room for passes passes, so that recording allocates nothing in the frame loop.
void startPlot(long passes);
// Takes the state after one pass's flight step: height, speed, position, crash and ground flags.
// Called by the tool after each view update.
void recordPlotPass();
// Writes the picture: height and speed against time on the left, the ground track from above with
// the poles, the markers and the pilot on the right; touch-downs green, crashes red. title names the
// flight. False when the file cannot be written.
bool writePlot(const char* path, const char* title);
