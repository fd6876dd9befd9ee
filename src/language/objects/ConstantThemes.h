#pragma once

// Constant themes from a localization's XLIFF files, and the themes the program ships.

class VQzConstantList;
class VQzLocalizationManager;

// The groups of restype "x-QzK#" (those of inSecond when given, else of inManager), one theme
// each, with theme names and value names resolved through inManager. A new list (one
// reference), or null when no theme was found.
VQzConstantList* LoadConstantList(VQzLocalizationManager* inManager, VQzLocalizationManager* inSecond);

// Registers the themes of the application's localization (share/) with the constants manager,
// once for the program. False when there are none.
bool RegisterProgramConstants();
