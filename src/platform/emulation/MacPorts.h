#pragma once

// QuickDraw's current graphics port: the one process-wide port that drawing calls act on. A
// port is owned by whoever made it (a window, an offscreen); here it is only named. The main
// task's scheduler keeps each language process's own current port across its switches, so a
// process finds the port it set when it is resumed.

struct GrafPort;
using GrafPtr = GrafPort*;

// Null until a port is set.
void GetPort(GrafPtr* outPort);
void SetPort(GrafPtr inPort);
