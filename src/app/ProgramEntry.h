#pragma once

// Process entry of the runtime; returns the process exit status.
int QzProgramEntry(int argc, char** argv);
