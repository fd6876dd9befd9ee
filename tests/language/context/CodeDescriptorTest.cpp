// Code descriptors over a structure with a table and a subtable: names, display paths,
// comparisons and their stream form.

#include "../objects/PointerFixtures.h"

#include "database/access/StructureAccess.h"
#include "language/context/LanguageServices.h"
#include "database/application/VCodeDescriptor.h"
#include "database/application/VMethodInfo_resource.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VPtrStream.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using DescriptorRef = VRefPtr<VCodeDescriptor>;

// Lets expected texts be looked up in the string lists and not spelled out, so the checks do not
// depend on the wording of the lists.
VString ListText(sLONG inList, sLONG inIndex)
{
	VString text;
	GetListStringOrId(inList, inIndex, text);
	return text;
}

// inFull chooses between the two forms of a name: for a form of a table the short one is "Input",
// while the full one puts the table's reference text in front.
VString Name(VCodeDescriptor* inDescriptor, bool inFull)
{
	VString name;
	inDescriptor->GetName(name, inFull);
	return name;
}

VString DisplayPath(VCodeDescriptor* inDescriptor)
{
	VString path;
	inDescriptor->GetDisplayPath(path);
	return path;
}

// Written and read back against a database; null when the read fails.
DescriptorRef RoundTrip(VCodeDescriptor* inDescriptor, VQzDatabase* inDatabase, VError* outError = nullptr)
{
	// One memory stream serves both directions; writing has to be closed before it can be opened
	// for reading.
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	WriteDescriptor(stream, inDescriptor);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	EXPECT_EQ(stream.OpenReading(), VE_OK);
	// Starts as null, so a read that fails without setting it gives an empty reference.
	VCodeDescriptor* read = nullptr;
	VError error = ReadDescriptor(stream, inDatabase, &read);
	(void)stream.CloseReading();
	if (outError)
		*outError = error;
	// The false takes over the reference that comes with the descriptor, as for the objects made
	// with new in this file, so it is released exactly once.
	return DescriptorRef(read, false);
}

// Adds two project methods to the structure with its tables: 7, Compiler_Init, and 8,
// CompilerInit, which differ only in the underscore. The tests rely on these numbers and on 99
// being free.
class CodeDescriptorTest : public PointerStructureTest {
protected:
	void SetUp() override
	{
		// The base comes first, since the methods below are added to its fDatabase.
		PointerStructureTest::SetUp();
		VRefPtr<VMethodInfo_resource> compiler(new VMethodInfo_resource(fDatabase.get(), 7, VString("Compiler_Init")), false);
		fDatabase->AddMethod(compiler.Get());
		VRefPtr<VMethodInfo_resource> plain(new VMethodInfo_resource(fDatabase.get(), 8, VString("CompilerInit")), false);
		fDatabase->AddMethod(plain.Get());
	}
};

} // namespace

TEST_F(CodeDescriptorTest, EachKindNamesItsCode)
{
	VQzDatabase* db = fDatabase.get();
	VString ordersReference;
	// Asked for and not written out, so the expected full names follow whatever form table
	// references take.
	GetTableReferenceText(Orders(), ordersReference);
	struct Case {
		const char* fName;
		DescriptorRef fDescriptor;
		int32_t fKindCode;
		VString fShortName;
		VString fFullName;
		VString fDisplayPath;
	};
	const Case cases[] = {
		{ "project method", DescriptorRef(new VProjectMethodDesc(db, 7), false), 871, VString("Compiler_Init"), VString("Compiler_Init"),
			ListText(36, 5) + VString("Compiler_Init") },
		{ "trigger", DescriptorRef(new VTriggerMethodDesc(Orders()), false), 871, ListText(852, 52) + VString("Orders"), ListText(852, 52) + ordersReference,
			ListText(36, 2) + VString("Orders") },
		{ "table form", DescriptorRef(new VFormMethodDesc(db, Orders(), VString("Input"), 12), false), 870, VString("Input"), ordersReference + VString(".Input"),
			ordersReference + VString(".Input") },
		{ "project form", DescriptorRef(new VFormMethodDesc(db, nullptr, VString("Home")), false), 870, VString("Home"), VString("Home"), VString("Home") },
		{ "form object", DescriptorRef(new VFormObjectMethodDesc(db, Orders(), VString("Input"), VString("OK button"), VString("Click")), false), 869,
			VString("Input.OK button"), VString("Input.OK button"), ListText(36, 9) + VString("Input.OK button") },
		{ "server request", DescriptorRef(new VExecuteOnServerDesc(db), false), 693, ListText(852, 50), ListText(852, 50), ListText(852, 50) },
		{ "tag-processed text", DescriptorRef(new VTagParserDesc(db), false), 693, ListText(852, 50), ListText(852, 50), ListText(852, 50) },
	};
	// Each descriptor is asked for its kind code, both forms of its name and its display path,
	// which may differ: a form object shows the same name twice but a path with a prefix from a
	// list.
	for (const Case& c : cases) {
		EXPECT_EQ(c.fDescriptor->GetKindCode(), c.fKindCode) << c.fName;
		EXPECT_EQ(Name(c.fDescriptor.Get(), false), c.fShortName) << c.fName;
		EXPECT_EQ(Name(c.fDescriptor.Get(), true), c.fFullName) << c.fName;
		EXPECT_EQ(DisplayPath(c.fDescriptor.Get()), c.fDisplayPath) << c.fName;
	}
	// The method name joins the form and the method, so Home and Click give Home.Click. The
	// object's own name, List, is absent here, whereas GetName uses it, as in "Input.OK button".
	VFormObjectMethodDesc object(db, nullptr, VString("Home"), VString("List"), VString("Click"));
	VString method;
	object.GetMethodName(method);
	EXPECT_EQ(method, VString("Home.Click"));
	// The sibling keeps the form and the object and changes only the method, so Click becomes
	// Draw. IsSameAs still holds, which shows that the method name plays no part in that
	// comparison.
	VRefPtr<VFormObjectMethodDesc> sibling(object.MakeSibling(VString("Draw")), false);
	sibling->GetMethodName(method);
	EXPECT_EQ(method, VString("Home.Draw"));
	EXPECT_TRUE(sibling->IsSameAs(&object)) << "same object of the same form";
}

TEST_F(CodeDescriptorTest, ProjectMethodsFollowTheirCodeResource)
{
	VProjectMethodDesc compiler(fDatabase.get(), 7);
	EXPECT_TRUE(compiler.IsCompilerMethod());
	VProjectMethodDesc plain(fDatabase.get(), 8);
	EXPECT_FALSE(plain.IsCompilerMethod()) << "no underscore after the word";
	VectorOfVString path;
	// A project method is not inside a folder here, so its path is the single element with its
	// name.
	EXPECT_TRUE(compiler.FillMethodPath(path));
	EXPECT_EQ(path, VectorOfVString{ VString("Compiler_Init") });

	// No method has the number 99, as after a deletion. Names and paths must then come out empty,
	// and FillMethodPath must report false.
	VProjectMethodDesc deleted(fDatabase.get(), 99);
	EXPECT_FALSE(deleted.IsValid());
	EXPECT_TRUE(DisplayPath(&deleted).IsEmpty());
	EXPECT_TRUE(Name(&deleted, true).IsEmpty());
	EXPECT_FALSE(deleted.FillMethodPath(path));
	// A descriptor may be made by name without a database; its questions have to answer false and
	// not reach through the null pointer.
	VProjectMethodDesc noDatabase(nullptr, VString("Anything"));
	EXPECT_FALSE(noDatabase.IsValid());
	EXPECT_FALSE(noDatabase.IsCodeAvailable());
}

TEST_F(CodeDescriptorTest, SameCodeIsJudgedWithinOneClass)
{
	VQzDatabase* db = fDatabase.get();
	struct Case {
		const char* fName;
		DescriptorRef fA;
		DescriptorRef fB;
		bool fSame;
	};
	// Two kinds of table entry need care: a descriptor by number and one by name count as the same
	// when both lead to one method, here 7 and Compiler_Init, while two server requests differ
	// although nothing sets them apart.
	const Case cases[] = {
		{ "two triggers of one table", DescriptorRef(new VTriggerMethodDesc(Orders()), false), DescriptorRef(new VTriggerMethodDesc(Orders()), false), true },
		{ "triggers of two tables", DescriptorRef(new VTriggerMethodDesc(Orders()), false), DescriptorRef(new VTriggerMethodDesc(Lines()), false), false },
		{ "trigger and database method", DescriptorRef(new VTriggerMethodDesc(Orders()), false), DescriptorRef(new VDatabaseMethodDesc(db, 1), false), false },
		{ "one database method", DescriptorRef(new VDatabaseMethodDesc(db, 3), false), DescriptorRef(new VDatabaseMethodDesc(db, 3), false), true },
		{ "one form name of two tables", DescriptorRef(new VFormMethodDesc(db, Orders(), VString("Input")), false),
			DescriptorRef(new VFormMethodDesc(db, Lines(), VString("Input")), false), false },
		{ "one form of one table", DescriptorRef(new VFormMethodDesc(db, Orders(), VString("Input")), false),
			DescriptorRef(new VFormMethodDesc(db, Orders(), VString("Input")), false), true },
		{ "project method by id and by name", DescriptorRef(new VProjectMethodDesc(db, 7), false),
			DescriptorRef(new VProjectMethodDesc(db, VString("Compiler_Init")), false), true },
		{ "two server requests", DescriptorRef(new VExecuteOnServerDesc(db), false), DescriptorRef(new VExecuteOnServerDesc(db), false), false },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.fA->IsSameAs(c.fB.Get()), c.fSame) << c.fName;
		// Asked the other way round as well, since the answer must not depend on which side does
		// the comparing.
		EXPECT_EQ(c.fB->IsSameAs(c.fA.Get()), c.fSame) << c.fName;
	}
}

TEST_F(CodeDescriptorTest, EveryStoredKindReadsBackAsTheSameCode)
{
	VQzDatabase* db = fDatabase.get();
	// The order matters below, where entries 0 to 3 are picked out by index. The form and the form
	// object carry 12 among their last arguments, which IsOfForm(12) asks about after reading.
	const DescriptorRef kinds[] = {
		DescriptorRef(new VProjectMethodDesc(db, 7), false),
		DescriptorRef(new VDatabaseMethodDesc(db, 4), false),
		DescriptorRef(new VTriggerMethodDesc(Lines()), false),
		DescriptorRef(new VFormMethodDesc(db, Orders(), VString("Input"), 12, 30), false),
		DescriptorRef(new VFormObjectMethodDesc(db, Orders(), VString("Input"), VString("OK"), VString("Click"), 12, 31), false)
	};
	for (const DescriptorRef& written : kinds) {
		VError error = VE_OK;
		DescriptorRef read = RoundTrip(written.Get(), db, &error);
		// Both assertions end the test at once, as the checks that follow go through the
		// descriptor that was read.
		ASSERT_EQ(error, VE_OK) << written->GetKind();
		ASSERT_TRUE(read) << written->GetKind();
		EXPECT_EQ(read->GetKind(), written->GetKind());
		EXPECT_EQ(read->GetKindCode(), written->GetKindCode());
		EXPECT_EQ(read->GetCodeResourceID(), written->GetCodeResourceID());
		EXPECT_EQ(read->GetDatabase(), db);
		EXPECT_EQ(read->GetTable(), written->GetTable());
		// Compares the two answers and does not require true, because the loop also covers kinds
		// that belong to no form.
		EXPECT_TRUE(read->IsOfForm(12) == written->IsOfForm(12));
	}
	// The project method finds its name again; the forms, which do not load yet, stay unresolved.
	DescriptorRef method = RoundTrip(kinds[0].Get(), db);
	// Only the number 7 was given when this descriptor was made, so the name has to be found
	// through the database.
	EXPECT_EQ(Name(method.Get(), true), VString("Compiler_Init"));
	EXPECT_TRUE(method->IsSameAs(kinds[0].Get()));
	EXPECT_TRUE(RoundTrip(kinds[1].Get(), db)->IsSameAs(kinds[1].Get()));
	EXPECT_TRUE(RoundTrip(kinds[2].Get(), db)->IsSameAs(kinds[2].Get()));
	EXPECT_FALSE(RoundTrip(kinds[3].Get(), db)->IsValid());
}

// The formula text alone is not the key: "a" for Orders and "a" for Lines are two entries with
// separate handles. Of the three requests, the third repeats the first and is answered from the
// cache, so two parses and two entries remain.
TEST_F(CodeDescriptorTest, FormulaCacheKeepsOneEntryATable)
{
	int parses = 0;
	// Stands in for the parser: each call is counted and returns a new handle, so equal handles
	// can only come from the cache.
	VQzFormulaCache cache(nullptr, 10, 0, [&](VQzDatabase*, VDBQzTableProxy*, const VString&, bool, uint8_t, const ACommandEnabler*) -> MemHandle {
		++parses;
		return NewMemHandle(4);
	});
	MemHandle first = cache.GetFormula(Orders(), VString("a"));
	MemHandle second = cache.GetFormula(Lines(), VString("a"));
	EXPECT_NE(first, second);
	EXPECT_EQ(cache.GetFormula(Orders(), VString("a")), first);
	EXPECT_EQ(parses, 2);
	EXPECT_EQ(cache.Count(), 2u);
}

TEST_F(CodeDescriptorTest, ReadingRefusesWhatNoDescriptorWrites)
{
	VQzDatabase* db = fDatabase.get();
	// Code of another database: the descriptor comes back without one.
	VQzDatabase other(nullptr);
	// The name is what distinguishes this database from the one the descriptor is read against.
	other.SetComponentName(VString("Other"));
	VProjectMethodDesc foreign(&other, VString("Elsewhere"), 3);
	VError error = VE_OK;
	DescriptorRef read = RoundTrip(&foreign, db, &error);
	// The descriptor itself does come back; only its database is null, and that makes it invalid.
	ASSERT_TRUE(read);
	EXPECT_EQ(read->GetDatabase(), nullptr);
	EXPECT_FALSE(read->IsValid());

	// Kinds 6 and 9 are written but never read back.
	for (VCodeDescriptor* unreadable : { static_cast<VCodeDescriptor*>(new VExecuteOnServerDesc(db)), static_cast<VCodeDescriptor*>(new VTagParserDesc(db)) }) {
		// Takes ownership before anything can fail, so the object is released at the end of each
		// pass.
		DescriptorRef held(unreadable, false);
		EXPECT_FALSE(RoundTrip(unreadable, db, &error)) << unreadable->GetKind();
		EXPECT_NE(error, VE_OK);
	}

	// Damaged streams: a table reference of too many steps, a database name that runs past
	// the stream, a kind code that disagrees with the one before it.
	auto stream = [](const std::function<void(VStream&)>& inWrite) {
		// Builds the bytes of a stream by hand. They are copied out because the stream, and its
		// memory with it, ends with the lambda.
		VPtrStream s;
		EXPECT_EQ(s.OpenWriting(), VE_OK);
		inWrite(s);
		EXPECT_EQ(s.CloseWriting(), VE_OK);
		return std::vector<uBYTE>(static_cast<const uBYTE*>(s.GetDataPtr()), static_cast<const uBYTE*>(s.GetDataPtr()) + s.GetDataSize());
	};
	struct Case {
		const char* fName;
		std::vector<uBYTE> fBytes;
	};
	// The layout the cases imitate is a kind code, a long, the kind code again, a database name
	// and, for a trigger, a table reference. Each case departs from it at one point, and most are
	// correct up to there.
	const Case cases[] = {
		{ "six subtable steps", stream([](VStream& s) {
			 s.PutWord(VCodeDescriptor::kTrigger);
			 s.PutLong(0);
			 s.PutWord(VCodeDescriptor::kTrigger);
			 (void)VString().WriteToStream(&s);
			 s.PutWord(1);
			 s.PutWord(0);
			 // The six steps announced here all follow, so the refusal must come from their number
			 // and not from the stream ending early.
			 s.PutWord(6);
			 for (int i = 0; i < 6; ++i)
				 s.PutWord(2);
		 }) },
		{ "name longer than the stream", stream([](VStream& s) {
			 s.PutWord(VCodeDescriptor::kProjectMethod);
			 s.PutLong(7);
			 s.PutWord(VCodeDescriptor::kProjectMethod);
			 // This long stands where the name's length is read, and no characters follow it.
			 s.PutLong(1000000);
		 }) },
		{ "kind codes that disagree", stream([](VStream& s) {
			 s.PutWord(VCodeDescriptor::kProjectMethod);
			 s.PutLong(7);
			 // The first code said project method, so the repeated one contradicts it.
			 s.PutWord(VCodeDescriptor::kTrigger);
			 (void)VString().WriteToStream(&s);
		 }) },
		{ "unknown kind", stream([](VStream& s) { s.PutWord(4); }) },
		{ "cut short", stream([](VStream& s) {
			 s.PutWord(VCodeDescriptor::kDatabaseMethod);
			 // Ends before the kind code is repeated.
			 s.PutLong(0);
		 }) },
	};
	for (const Case& c : cases) {
		VConstPtrStream input(c.fBytes.data(), c.fBytes.size());
		ASSERT_EQ(input.OpenReading(), VE_OK);
		VCodeDescriptor* descriptor = nullptr;
		EXPECT_NE(ReadDescriptor(input, db, &descriptor), VE_OK) << c.fName;
		// A refused read must leave nothing for the caller to release.
		EXPECT_EQ(descriptor, nullptr) << c.fName;
		(void)input.CloseReading();
	}
}
