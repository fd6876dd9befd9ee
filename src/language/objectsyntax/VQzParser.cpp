/*
 * Runs one parse at a time and turns a method's tokens into tokens whose object notation has
 * become command calls. Each parse entry replaces the configuration, and with it the nodes of the
 * previous tree, and then goes through the same run step. The conversion parses, rewrites the tree
 * in the configuration's root slot and emits it, and its failures become compiler errors. The
 * compiler's copy falls back on the original code when that chain gives nothing.
 */
#include "language/objectsyntax/VQzParser.h"

#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzObjectSyntaxToCommandsTransform.h"
#include "language/parser/CTokens2Text.h"
#include "values/tokens/VQzTokens.h"
#include "runtime/localization/VQzLocalizationManager.h"

using ulmo::VString;

namespace {

// Messages of the object-syntax conversion, by code.
constexpr int32_t kObjectSyntaxMessageList = 519;
constexpr int32_t kMessageNoParse = 1;
constexpr int32_t kMessageTransformFailed = 15;

} // namespace

void GetObjectSyntaxMessage(int32_t inCode, VString& outText)
{
	GetListStringOrId(kObjectSyntaxMessageList, inCode, outText);
}

VQzParseTreeNode* VQzParser::Run(std::unique_ptr<VQzParserConfig> inConfig)
{
	fConfig = std::move(inConfig);
	// A root set before the parse was abandoned is dropped, so null means failure. A root can
	// still come with recorded errors that recovery absorbed, which is why TransformTokens tests
	// both.
	if (ParseObjectSyntax(*fConfig) != 0)
		fConfig->SetRoot(nullptr);
	VQzParseTreeNode* root = fConfig->GetRoot();
	// The count includes the line ends and the final end record: two lines of three tokens each
	// give 2 * (3 + 1) + 1 = 9.
	if (root)
		root->SetTokenCount(fConfig->CountRecords());
	return root;
}

VQzParseTreeNode* VQzParser::ParseMethodTokens(const VQzTokens* inTokens)
{
	fConfig.reset();
	return Run(std::make_unique<VQzParserConfig>(inTokens, fDatabase, kTermStartMethod));
}

VQzParseTreeNode* VQzParser::ParseLineTokens(MemHandle inBuffer)
{
	fConfig.reset();
	// The buffer is only read: it stays the caller's.
	return Run(std::make_unique<VQzParserConfig>(&inBuffer, 1, fDatabase, kTermStartLine));
}

VQzParseTreeNode* VQzParser::ParseText(const VString& inText)
{
	fConfig.reset();
	return Run(std::make_unique<VQzParserConfig>(inText, fDatabase, kTermStartLine));
}

VQzTokens* VQzParser::TransformTokens(const VString& inMethod, const VQzTokens* inTokens, int32_t inLineCount, ACompilerErrorList* ioErrors)
{
	VQzParseTreeNode* tree = ParseMethodTokens(inTokens);
	if (tree && fConfig->GetParseErrors().empty()) {
		VQzObjectSyntaxToCommandsTransform transform(inLineCount, *this);
		// A reference to the configuration's own root pointer: when the rewrite replaces the root,
		// the emission below reads the new one.
		VQzParseTreeNode*& slot = fConfig->GetRootSlot();
		VQzTokens* result = transform.Transform(slot) ? TreeToTokens(slot, inLineCount) : nullptr;
		if (!result && ioErrors) {
			VString message;
			GetObjectSyntaxMessage(kMessageTransformFailed, message);
			ioErrors->AddError(inMethod, transform.GetStatementCount(), message);
		}
		return result;
	}
	if (!ioErrors)
		return nullptr;
	if (fConfig->GetParseErrors().empty()) {
		VString message;
		GetObjectSyntaxMessage(kMessageNoParse, message);
		ioErrors->AddError(inMethod, fConfig->GetLine(), message);
		return nullptr;
	}
	for (const VQzParseError& error : fConfig->GetParseErrors()) {
		VString message;
		GetObjectSyntaxMessage(error.fCode, message);
		VString tokenText;
		if (error.fNode)
			AppendTokenAsText(0, error.fNode->GetToken(), tokenText, 0, nullptr, nullptr, fDatabase);
		// An error without a node passes an empty text here and takes the configuration's current
		// line below.
		FormatWithNamedValue(message, "0", tokenText);
		ioErrors->AddError(inMethod, error.fNode ? error.fNode->GetLine() : fConfig->GetLine(), message);
	}
	return nullptr;
}

void VQzParser::TransformTokensToText(const VString& inMethod, const VQzTokens* inTokens, int32_t inLineCount, VString& outText)
{
	// Without an error list a failed conversion leaves no message, and the null result adds
	// nothing to the text.
	ulmo::VRefPtr<VQzTokens> result(TransformTokens(inMethod, inTokens, inLineCount, nullptr), false);
	TokensToLogText(result.Get(), outText);
}

VQzTokens* CopyMethodCodeForCompiler(const VString& inMethod, VQzTokens* inCode, ACompilerErrorList& ioErrors)
{
	if (!inCode)
		return nullptr;
	if (!ioErrors.ConvertsObjectNotation() || inCode->GetCount() < 1)
		return ulmo::RetainRefCountable(inCode);
	// The count taken before the conversion shows whether it reported its own failure; the general
	// message is added only when the list did not grow, so a parse error is not reported twice.
	size_t before = ioErrors.GetErrors().size();
	VQzParser parser;
	if (VQzTokens* rewritten = parser.TransformTokens(inMethod, inCode, inCode->GetCount(), &ioErrors))
		return rewritten;
	if (ioErrors.GetErrors().size() == before) {
		VString message;
		GetObjectSyntaxMessage(kMessageTransformFailed, message);
		ioErrors.AddError(inMethod, 0, message);
	}
	return ulmo::RetainRefCountable(inCode);
}
