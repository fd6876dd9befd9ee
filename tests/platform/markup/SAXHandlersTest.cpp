/*
 * Drives a stack of element handlers with hand-made parser events and checks which handler
 * receives what, and when each is deleted. The handler on top makes the one for a child element,
 * or returns null to have that element skipped. All handlers of a test write to one shared log, so
 * a single comparison covers creation, text, ends and deletion in order. The log has to outlive
 * the stack, because destructors write to it too.
 */
#include "platform/markup/SAX_Handlers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Handlers that write what reaches them into one shared log: "+name" for a handler made,
// "text" for characters, "/name" for an element's end, "~name" for a handler deleted.
class LoggingHandler : public XML_Handlers {
public:
	LoggingHandler(std::string inName, std::vector<std::string>& ioLog, std::string inSkipped = "skip")
		: fName(std::move(inName))
		, fSkipped(std::move(inSkipped))
		, fLog(ioLog)
	{}
	// Logging from the destructor makes the moment of deletion visible, so the tests can tell an
	// element's end from its handler's removal.
	~LoggingHandler() override { fLog.push_back("~" + fName); }

	XML_Handlers* StartChild(const VString& inName) override
	{
		const std::string name = inName.ToUTF8();
		// Null tells the stack to skip this element with everything inside it. Nothing is logged,
		// so a skipped element leaves no trace.
		if (name == fSkipped)
			return nullptr;
		fLog.push_back("+" + name);
		// The stack takes over the new handler and deletes it, which the "~name" entries confirm.
		// Children inherit the log and the skipped name.
		return new LoggingHandler(name, fLog, fSkipped);
	}
	void AddCharacters(const UniChar* inChars, size_t inLength) override { fLog.push_back(VString(inChars, VIndex(inLength)).ToUTF8()); }
	void EndOfElement() override { fLog.push_back("/" + fName); }

private:
	std::string fName;
	std::string fSkipped;
	std::vector<std::string>& fLog;
};

// The events a parser gives for a document, as "<a", "a>", "<a/>" and text.
void Feed(SAX_Handlers& ioHandlers, const std::vector<std::string>& inEvents)
{
	// Events must not be empty, since back() is undefined on an empty string. For "<a/>", four
	// characters long, the name is one character from position 1, "a". The final true marks the
	// element as empty, and no end event follows it.
	const std::vector<VString> none;
	for (const std::string& event : inEvents) {
		if (event.size() > 3 && event.compare(event.size() - 2, 2, "/>") == 0)
			ioHandlers.StartElement(VString(event.substr(1, event.size() - 3).c_str()), VString(), none, none, true);
		else if (event[0] == '<')
			ioHandlers.StartElement(VString(event.substr(1).c_str()), VString(), none, none, false);
		else if (event.back() == '>')
			ioHandlers.EndElement(VString(event.substr(0, event.size() - 1).c_str()), VString());
		else {
			VString text(event.c_str());
			ioHandlers.Characters(text.GetCPointer(), size_t(text.GetLength()), false);
		}
	}
}

} // namespace

TEST(SAXHandlers, EachElementGetsTheHandlerItsParentGives)
{
	struct Case {
		const char* fName;
		std::vector<std::string> fEvents;
		std::vector<std::string> fLog;
		size_t fDepth; // after the events
	};
	// The depth counts the root, so two open elements give 3. In the skipped case the inner "a>"
	// must not end the skipping: only "skip>" does, after which "c" is handled again.
	const Case cases[] = {
		{ "nested elements end and go in order", { "<a", "one", "<b", "two", "b>", "a>" }, { "+a", "one", "+b", "two", "/b", "~b", "/a", "~a" }, 1 },
		{ "an empty element ends at once", { "<a/>", "<c", "c>" }, { "+a", "/a", "~a", "+c", "/c", "~c" }, 1 },
		{ "a skipped element hides all it holds", { "<skip", "hidden", "<a", "deep", "a>", "skip>", "<c", "c>" }, { "+c", "/c", "~c" }, 1 },
		{ "an element cut short stays open", { "<a", "<b" }, { "+a", "+b" }, 3 },
		{ "more ends than starts leave the root", { "<a", "a>", "a>", "a>" }, { "+a", "/a", "~a" }, 1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		std::vector<std::string> log;
		{
			// The inner block destroys the stack before the check for "~root" below, while the log
			// lives on outside it.
			SAX_Handlers handlers(new LoggingHandler("root", log));
			Feed(handlers, c.fEvents);
			EXPECT_EQ(log, c.fLog);
			EXPECT_EQ(handlers.GetDepth(), c.fDepth);
		}
		ASSERT_FALSE(log.empty());
		EXPECT_EQ(log.back(), "~root") << "the root goes with the stack";
	}
}

TEST(SAXHandlers, AResetKeepsOnlyTheRootAndEndsNothing)
{
	std::vector<std::string> log;
	SAX_Handlers handlers(new LoggingHandler("root", log));
	// Kept to show that the reset leaves the same root object in place and does not make a new
	// one.
	XML_Handlers* root = handlers.GetBottom();
	Feed(handlers, { "<a", "<b", "<c" });
	ASSERT_EQ(handlers.GetDepth(), 4u);
	// Drops the three creation entries, so the log shows just what the reset does.
	log.clear();
	handlers.ResetDocument();
	EXPECT_EQ(handlers.GetDepth(), 1u);
	EXPECT_EQ(handlers.GetBottom(), root);
	EXPECT_EQ(log, (std::vector<std::string>{ "~c", "~b", "~a" })) << "deleted top first, none told its element ended";
	log.clear();
	Feed(handlers, { "<d", "d>" });
	EXPECT_EQ(log, (std::vector<std::string>{ "+d", "/d", "~d" })) << "the root reads the next document";
}
