#pragma once

// Business graphs drawn by templates of the tag language: the graph's options and data are two
// JSON objects, checked against fixed rules, then handed as $2 and $1 to the templates of the
// application's "GraphTemplates" folder ("Graph_0_Template.svg", shared by every type, then
// "Graph_N_Template.svg" of the graph type), whose SVG becomes the picture of parameter 1. It
// reads the parameters of graph_draw and graph_options_set; no command calls it.

#include "platform/base/VJSONObject.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/markup/IXMLDomWrapper.h"

#include <cstdint>

struct CommandCallBlock;

class VGraphSVG_qztags : public ulmo::IRefCountable {
public:
	VGraphSVG_qztags() = default;
	~VGraphSVG_qztags() override;
	VGraphSVG_qztags(const VGraphSVG_qztags&) = delete;
	VGraphSVG_qztags& operator=(const VGraphSVG_qztags&) = delete;

	// (picture; type or options object; labels; series ...): new data and options replace
	// the stored ones; true when both are set.
	bool ReadGraphParameters(CommandCallBlock& ioBlock);
	// (picture; x min; x max; y min; y max; x proportional; x grid; y grid; legend ...) into
	// the stored options; false, nothing changed, without them.
	bool ReadSettingsParameters(CommandCallBlock& ioBlock);
	// 0 when the options and data draw a graph, else the number of the first rule they break.
	int32_t Validate() const;
	// Validate, a broken rule raised as -10528 with its "graphError" text; true when valid.
	bool CheckAndReport(CommandCallBlock& ioBlock);
	// The picture of the graph into parameter 1.
	bool Generate(CommandCallBlock& ioBlock);

private:
	ulmo::VRefPtr<ulmo::VJSONObject> fOptions;
	ulmo::VRefPtr<ulmo::VJSONObject> fData;
};

// The SVG text indented, its text nodes trimmed; unchanged when it does not parse.
void PrettyPrintSVG(ulmo::VString& ioText);
// Below the node: text nodes trimmed of white space at both ends, the empty ones removed.
void TrimTextNodes(ulmo::IXMLDomDocument& ioDocument, ulmo::XMLDomNode inNode);
