/*
 * Turns a program's arguments into values written straight into the caller's variables. The
 * constructor copies the arguments, registration records a target pointer and a kind for each
 * option, and Parse looks up each option it meets and hands it to Assign, which casts the pointer
 * back according to the kind. The targets must therefore still exist when Parse runs. Errors are
 * printed as they are met and parsing goes on, so one run can report several before the usage
 * line.
 */
#include "platform/link/VCommandLineParser.h"

#include <cstdio>

namespace ulmo {

namespace {

void WriteTo(FILE* inStream, const std::string& inText)
{
	std::fwrite(inText.data(), 1, inText.size(), inStream);
	std::fflush(inStream);
}

bool LooksLikeOption(const std::string& inArg)
{
	// A lone "-" is not an option, so it can be a value or a positional argument.
	return inArg.size() > 1 && inArg[0] == '-';
}

} // namespace

VCommandLineParser::VCommandLineParser(int inArgc, const char* const* inArgv)
{
	fProgram = (inArgc > 0 && inArgv[0]) ? inArgv[0] : "qz";
	// Keeps what follows the last slash: "/usr/bin/tool" becomes "tool".
	size_t slash = fProgram.rfind('/');
	if (slash != std::string::npos)
		fProgram.erase(0, slash + 1);
	for (int i = 1; i < inArgc; ++i)
		fArgs.emplace_back(inArgv[i] ? inArgv[i] : "");
	fOut = [](const std::string& inText) { WriteTo(stdout, inText); };
	fErr = [](const std::string& inText) { WriteTo(stderr, inText); };
}

void VCommandLineParser::AddParagraph(const VString& inText)
{
	fPendingParagraphs.push_back(inText.ToUTF8());
}

void VCommandLineParser::AddOption(VFilePath* outPath, char inShortName, const char* inLongName, const char* inHelp)
{
	// The paragraphs waiting so far move into this option, which prints them before its own help
	// line; the clear below starts an empty list for the next option.
	fOptions.push_back({ Kind::Path, inShortName, inLongName, inHelp, false, outPath, std::move(fPendingParagraphs) });
	fPendingParagraphs.clear();
}

void VCommandLineParser::AddOption(VString* outText, char inShortName, const char* inLongName, const char* inHelp)
{
	fOptions.push_back({ Kind::Text, inShortName, inLongName, inHelp, false, outText, std::move(fPendingParagraphs) });
	fPendingParagraphs.clear();
}

void VCommandLineParser::AddFlag(bool* outGiven, char inShortName, const char* inLongName, const char* inHelp)
{
	fOptions.push_back({ Kind::Flag, inShortName, inLongName, inHelp, false, outGiven, std::move(fPendingParagraphs) });
	fPendingParagraphs.clear();
}

void VCommandLineParser::AddRemainingArguments(std::vector<VFilePath>* outPaths, const char* inHelpName)
{
	fRemaining = outPaths;
	fRemainingName = inHelpName;
}

void VCommandLineParser::SetHidden(const char* inLongName)
{
	// The option must be registered before it is hidden, since an unknown name is ignored. Parse
	// still accepts a hidden option.
	if (Option* option = FindLong(inLongName))
		option->fHidden = true;
}

void VCommandLineParser::SetOutputs(std::function<void(const std::string&)> inOut, std::function<void(const std::string&)> inErr)
{
	fOut = std::move(inOut);
	fErr = std::move(inErr);
}

void VCommandLineParser::Print(const VString& inText) const
{
	fOut(inText.ToUTF8());
}

void VCommandLineParser::PrintError(const VString& inText) const
{
	fErr(inText.ToUTF8());
}

VCommandLineParser::Option* VCommandLineParser::FindLong(const std::string& inName)
{
	for (Option& option : fOptions) {
		if (option.fLong == inName)
			return &option;
	}
	return nullptr;
}

VCommandLineParser::Option* VCommandLineParser::FindShort(char inName)
{
	for (Option& option : fOptions) {
		// A short name of 0 means the option has none, so it never matches here.
		if (option.fShort != 0 && option.fShort == inName)
			return &option;
	}
	return nullptr;
}

bool VCommandLineParser::ConvertPath(const std::string& inText, VFilePath& outPath, const std::string& inWhat)
{
	// The path is built aside and copied only on success, so a failed conversion leaves outPath as
	// it was.
	VFilePath path;
	if (inText.empty() || inText.find('\0') != std::string::npos || !path.FromFullPath(VString(inText), FPS_POSIX)) {
		fErr(fProgram + ": invalid value \"" + inText + "\" for " + inWhat + " (expected: a file path)\n");
		return false;
	}
	outPath = path;
	return true;
}

bool VCommandLineParser::Assign(Option& ioOption, const std::string* inValue)
{
	std::string name = "--" + ioOption.fLong;
	switch (ioOption.fKind) {
		case Kind::Flag:
			if (inValue) {
				fErr(fProgram + ": " + name + " takes no value\n");
				return false;
			}
			*static_cast<bool*>(ioOption.fTarget) = true;
			return true;
		// A null value means none was given and stores "1"; "--name=" passes an empty string,
		// which is stored as empty text.
		case Kind::Text:
			*static_cast<VString*>(ioOption.fTarget) = VString(inValue ? *inValue : std::string("1"));
			return true;
		case Kind::Path:
			if (!inValue) {
				fErr(fProgram + ": " + name + " needs a file path\n");
				return false;
			}
			return ConvertPath(*inValue, *static_cast<VFilePath*>(ioOption.fTarget), name);
	}
	return false;
}

ECommandLineResult VCommandLineParser::Parse()
{
	bool ok = true;
	bool helpAsked = false;
	bool optionsEnded = false;
	std::vector<std::string> positional;
	for (size_t i = 0; i < fArgs.size(); ++i) {
		const std::string& arg = fArgs[i];
		if (optionsEnded || !LooksLikeOption(arg)) {
			positional.push_back(arg);
			continue;
		}
		if (arg == "--") {
			optionsEnded = true;
			continue;
		}
		// Tested before the lookups, so a registered option named "help" or "h" is not reached by
		// these spellings. The help itself waits until all arguments have been checked.
		if (arg == "--help" || arg == "-h") {
			helpAsked = true;
			continue;
		}
		Option* option = nullptr;
		std::string inlineValue;
		bool hasInline = false;
		if (arg.compare(0, 2, "--") == 0) {
			std::string name = arg.substr(2);
			// The first "=" separates name and value: "--set=a=b" gives the name "set" and the
			// value "a=b".
			size_t equal = name.find('=');
			if (equal != std::string::npos) {
				inlineValue = name.substr(equal + 1);
				hasInline = true;
				name.erase(equal);
			}
			option = FindLong(name);
		} else {
			// The rest of a short option is its value as it stands: "-ofile" gives "file", and
			// "-o=file" gives "=file".
			option = FindShort(arg[1]);
			if (option && arg.size() > 2) {
				if (option->fKind == Kind::Flag) {
					option = nullptr; // no grouping of short flags
				} else {
					inlineValue = arg.substr(2);
					hasInline = true;
				}
			}
		}
		if (!option) {
			fErr(fProgram + ": unknown option \"" + arg + "\"\n");
			ok = false;
			continue;
		}
		const std::string* value = hasInline ? &inlineValue : nullptr;
		// The next argument is consumed as the value unless it looks like an option, so a value
		// such as "-5" has to be given inline. A flag leaves the next argument alone.
		if (!hasInline && option->fKind != Kind::Flag && i + 1 < fArgs.size() && !LooksLikeOption(fArgs[i + 1]))
			value = &fArgs[++i];
		if (!Assign(*option, value))
			ok = false;
	}
	if (fRemaining) {
		for (const std::string& arg : positional) {
			// Paths are appended in the order given; entries already in the caller's vector stay.
			fRemaining->emplace_back();
			if (!ConvertPath(arg, fRemaining->back(), fRemainingName))
				ok = false;
		}
	} else if (!positional.empty()) {
		fErr(fProgram + ": unexpected argument \"" + positional.front() + "\"\n");
		ok = false;
	}
	// An error wins over a request for help: the usage line goes to the error output and the help
	// is not printed.
	if (!ok) {
		fErr(GetUsageLine());
		return eCommandLineError;
	}
	if (helpAsked) {
		fOut(GetHelpText());
		return eCommandLinePrinted;
	}
	return eCommandLineOK;
}

std::string VCommandLineParser::GetUsageLine() const
{
	std::string line = "usage: " + fProgram + " [options]";
	if (fRemaining)
		line += " [" + fRemainingName + "]";
	return line + "\n";
}

std::string VCommandLineParser::GetHelpText() const
{
	std::string text;
	auto addLine = [&](const std::string& inLeft, const std::string& inHelp) {
		std::string left = "  " + inLeft;
		// Pads the left column to 28 characters so that the help texts line up; one that is
		// already as long gets two spaces instead.
		if (left.size() < 28)
			left.resize(28, ' ');
		else
			left += "  ";
		text += left + inHelp + "\n";
	};
	for (const Option& option : fOptions) {
		// These are printed before the hidden test, so hiding an option does not hide the
		// paragraphs attached to it.
		for (const std::string& paragraph : option.fParagraphsBefore)
			text += paragraph;
		if (option.fHidden)
			continue;
		std::string left = option.fShort ? std::string("-") + option.fShort + ", " : std::string("    ");
		left += "--" + option.fLong;
		if (option.fKind == Kind::Path)
			left += " PATH";
		else if (option.fKind == Kind::Text)
			left += " TEXT";
		addLine(left, option.fHelp);
	}
	// Paragraphs added after the last option were attached to none and are still pending, so they
	// come out here.
	for (const std::string& paragraph : fPendingParagraphs)
		text += paragraph;
	addLine("-h, --help", "Print this help and exit");
	return GetUsageLine() + "\n" + text;
}

} // namespace ulmo
