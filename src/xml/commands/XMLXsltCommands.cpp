// The XSLT commands: 882 transforms files or BLOBs with a stylesheet, 883 sets a stylesheet
// parameter on the process's transformer, 884 gives the first problem of the last operation.

#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFile.h"
#include "platform/base/VMemoryBuffer.h"
#include "values/LanguageValue.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/xslt/XSLTCommands.h"

using namespace ulmo;

namespace {

bool IsTextKind(uint8_t inKind)
{
	return inKind == lkPascalText || inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkUnicodeText;
}

// The process's engine bound to the command, its problem reset; the success flag is set from it
// when the command ends.
class StXsltCommand {
public:
	explicit StXsltCommand(CommandCallBlock& ioBlock)
		: fBlock(ioBlock)
	{
		VDBLanguageContext* context = GetCommandContext(ioBlock);
		fEngine = context ? GetProcessXsltEngine(*context) : nullptr;
		if (!fEngine)
			return;
		fEngine->Bind(context);
		fEngine->ResetProblem();
		if (!fEngine->IsReady())
			fEngine->RecordProblem(0, VString("the XSLT module cannot be loaded"), 0, 0, 0);
	}
	~StXsltCommand()
	{
		if (!fEngine) {
			SetSuccessFlag(fBlock, false);
			return;
		}
		SetSuccessFlag(fBlock, fEngine->GetSuccess());
		fEngine->Unbind();
	}
	XSLTCommands* Ready() const { return fEngine && fEngine->IsReady() ? fEngine : nullptr; }
	XSLTCommands* fEngine = nullptr;

private:
	CommandCallBlock& fBlock;
};

void TransformXml(CommandCallBlock& ioBlock)
{
	StXsltCommand command(ioBlock);
	XSLTCommands* engine = command.Ready();
	if (!engine)
		return;
	const uint8_t kinds[3] = { GetParamKind(ioBlock, 1), GetParamKind(ioBlock, 2), GetParamKind(ioBlock, 3) };
	const bool keep = ioBlock.count >= 4 && GetParamKind(ioBlock, 4) == lkBoolean && GetParamBoolean(ioBlock, 4);
	if (kinds[0] == lkBlob && kinds[1] == lkBlob && kinds[2] == lkBlob) {
		VMemoryBuffer<> source;
		VMemoryBuffer<> stylesheet;
		GetParamBlobToBuffer(ioBlock, 1, source);
		GetParamBlobToBuffer(ioBlock, 2, stylesheet);
		std::string result;
		engine->TransformBytes(std::string(static_cast<const char*>(source.GetDataPtr()), source.GetDataSize()),
			std::string(static_cast<const char*>(stylesheet.GetDataPtr()), stylesheet.GetDataSize()), result);
		// The result BLOB is written whatever the outcome: empty after a failure.
		SetParamBlobBytes(ioBlock, 3, result.data(), int32_t(result.size()));
		return;
	}
	if (IsTextKind(kinds[0]) && IsTextKind(kinds[1]) && IsTextKind(kinds[2])) {
		VRefPtr<VFile> source;
		VRefPtr<VFile> stylesheet;
		VRefPtr<VFile> result;
		if (!GetParamFile(ioBlock, 1, true, source) || !source || !GetParamFile(ioBlock, 2, true, stylesheet) || !stylesheet
			|| !GetParamFile(ioBlock, 3, false, result) || !result) {
			// The missing file's error (-43) is the one the method sees.
			engine->RecordProblem(0, VString(), 0, 0, kXsltItemFileMissing, false);
			return;
		}
		const std::string stylesheetPath = stylesheet->GetPath().GetNativePath();
		// Without the flag the stylesheet is read afresh.
		if (keep)
			engine->CompileStylesheet(stylesheetPath);
		else
			engine->ForgetStylesheet(stylesheetPath);
		if (engine->GetSuccess())
			engine->TransformFiles(source->GetPath().GetNativePath(), stylesheetPath, result->GetPath().GetNativePath());
		return;
	}
	engine->RecordProblem(0, VString(), 0, 0, kXsltItemUnsuitableKinds);
}

void SetXsltParameter(CommandCallBlock& ioBlock)
{
	StXsltCommand command(ioBlock);
	XSLTCommands* engine = command.Ready();
	if (!engine)
		return;
	VString name;
	VString value;
	GetParamString(ioBlock, 1, name);
	GetParamString(ioBlock, 2, value);
	// A value the transformer refuses leaves success as it is.
	engine->SetParameter(name, value);
}

void GetXsltError(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VXMLMgr* manager = context ? GetXMLManager(*context) : nullptr;
	if (!manager || !manager->HasXsltEngine())
		return;
	const XSLTCommands* engine = manager->GetXsltEngine();
	if (ioBlock.count >= 1)
		SetParamString(ioBlock, 1, engine->GetMessage());
	if (ioBlock.count >= 2)
		SetParamLong(ioBlock, 2, int32_t(engine->GetLine()));
	if (ioBlock.count >= 3)
		SetParamLong(ioBlock, 3, int32_t(engine->GetColumn()));
}

} // namespace

const CommandRow kXMLXsltRows[] = {
	{ 882, &TransformXml, kCommandPreemptive },
	{ 883, &SetXsltParameter, kCommandPreemptive },
	{ 884, &GetXsltError, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(XMLXsltCommands, kXMLXsltRows);
