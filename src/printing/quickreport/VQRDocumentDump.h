#pragma once

// A report document as JSON: kind, table, columns with their sources, widths, formats, fonts,
// borders and break cells, sorts, page header and footer, margins and output settings. Two
// documents that print alike dump alike.

#include <string>

class VQRDocument;

std::string DumpQRDocument(const VQRDocument& inDocument);
