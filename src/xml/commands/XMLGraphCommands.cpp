// The graph commands: 169 draws a business graph into a picture variable, 298 sets the axis
// limits, grids and legend of the graph last drawn and draws it again.

#include "language/commands/CommandBodies.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ResultSetters.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "platform/markup/IXSLTProcessor.h"
#include "xml/graphs/GraphGenerator.h"

using namespace ulmo;

namespace {

// The generator of the command's process, when the XML and XSLT modules can be loaded.
VGraphSVG_xsl* GetReadyGraphGenerator(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || !GetXMLDomWrapper() || !GetXSLTLibrary())
		return nullptr;
	return context->GetSVGStyleSheet();
}

void GraphDraw(CommandCallBlock& ioBlock)
{
	VGraphSVG_xsl* graph = GetReadyGraphGenerator(ioBlock);
	bool done = graph && ReadGraphParameters(*graph, ioBlock);
	if (done)
		done = Generate(*graph, ioBlock, false);
	SetSuccessFlag(ioBlock, done);
}

void GraphOptionsSet(CommandCallBlock& ioBlock)
{
	VGraphSVG_xsl* graph = GetReadyGraphGenerator(ioBlock);
	bool done = graph && ReadSettingsParameters(*graph, ioBlock);
	if (done)
		done = Generate(*graph, ioBlock, true);
	SetSuccessFlag(ioBlock, done);
}

} // namespace

const CommandRow kXMLGraphRows[] = {
	{ 169, &GraphDraw },
	{ 298, &GraphOptionsSet },
};

QZ_REGISTER_COMMAND_ROWS(XMLGraphCommands, kXMLGraphRows);
