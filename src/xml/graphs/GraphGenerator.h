#pragma once

// The business graphs of a process: commands 169 and 298 read their parameters into the data
// bag of the process's generator (VGraphSVG_xsl, kept by the root language context), which
// BuildGraphDocument turns into the graph data document; the stylesheet of the graph type
// (in the application's XSL folder) draws it as SVG, and the SVG becomes the picture of the
// command's first parameter.

#include "platform/base/VString.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CommandCallBlock;
class VDataSource_array;
class VGraphSVG_xsl;

namespace ulmo {
class VValueBag;
class VValueSingle;
}

// What command 298 hands to the bag.
struct GraphSettings {
	std::unique_ptr<ulmo::VValueSingle> fXMin;
	std::unique_ptr<ulmo::VValueSingle> fXMax;
	std::unique_ptr<ulmo::VValueSingle> fYMin;
	std::unique_ptr<ulmo::VValueSingle> fYMax;
	bool fXProportional = false;
	bool fXGrid = false;
	bool fYGrid = false;
	double fXGridSize = 10;
	double fYGridSize = 20;
};

// The data path takes the type, the x array and the series; the settings path the labels and
// the settings.
struct GraphDataRequest {
	int32_t fType = 0;
	VDataSource_array* fX = nullptr;
	std::vector<VDataSource_array*> fSeries;
	std::vector<ulmo::VString> fLabels;
	const GraphSettings* fSettings = nullptr;
};

// The unique child of that name, retained; a new empty one added when there is none.
ulmo::VValueBag* RetainOrAddElement(ulmo::VValueBag& ioBag, const char* inName);
// The bag's content from a number, date-time, duration or text; other kinds leave it.
void SetCDataFromValue(ulmo::VValueBag& ioBag, const ulmo::VValueSingle* inValue);

// Command 169's parameters (picture; type; x array; series ...) into the bag: false for a
// series whose size is not the x array's, or none.
bool ReadGraphParameters(VGraphSVG_xsl& ioGraph, CommandCallBlock& ioBlock);
// Command 298's parameters (picture; x min; x max; y min; y max; x proportional; x grid;
// y grid; labels ...) into the bag's settings and legend.
bool ReadSettingsParameters(VGraphSVG_xsl& ioGraph, CommandCallBlock& ioBlock);
bool StoreGraphData(VGraphSVG_xsl& ioGraph, const GraphDataRequest& inRequest);
// The picture of the bag's graph into parameter 1; false with settingsOnly for a pie graph.
bool Generate(VGraphSVG_xsl& ioGraph, CommandCallBlock& ioBlock, bool inSettingsOnly);

// The XPath string literal of a text: quoted with the quote it does not hold, or built with
// concat() when it holds both.
ulmo::VString MakeXPathLiteral(const ulmo::VString& inText);
