#pragma once

// The bytes a picture field takes for a picture of a legacy data file: the Mac picture's
// QuickTime-compressed JPEG or PNG image as it stands, else its bit maps drawn and encoded as
// PNG, else the Mac picture itself for a reader that knows the format.

#include <string>

// inPicture is the attached value as the record decoding left it: the five words of its head
// (size and frame) in the reader's order, the rest big-endian.
std::string ConvertLegacyPicture(const std::string& inPicture);
