// Project forms from files and from objects, and the references inside them.

#include "JSONFormTestSupport.h"

#include "database/application/VQzDatabase.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "database/application/VMethodInfo_resource.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONPointerResolver.h"
#include "platform/base/VJSONWriter.h"
#include "support/TempFolder.h"

#include <filesystem>

using namespace ulmo;
using qztest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Loads forms from a temporary project folder and checks what the loader makes of their names,
// methods, file paths and "$ref" references. The fixture makes the folder and points a database at
// a structure file in it, so that project paths have a root to start from. Each test writes its
// JSON files first, loads a form by its path or from an object, then reads the form info or the
// resolved description. The last tests work on the pointer resolver directly, without a project.
class ProjectForms : public ::testing::Test {
protected:
	// Only the path of the structure file is set and the file itself is not written, so the loads
	// here depend on its folder alone.
	ProjectForms()
		: fDatabase(nullptr)
	{
		fs::create_directories(fProject.GetPath() / "Forms");
		fDatabase.SetStructureFilePath(VString(fProject.Path("structure.qzs")));
	}

	std::string Path(const std::string& inName) const { return fProject.Path(inName); }

	// An empty pointer stands for a load that gave no form, so callers assert on it before they
	// read the info.
	VRefPtr<VFormInfo> Load(const std::string& inPath)
	{
		return VRefPtr<VFormInfo>(LoadProjectFormByPath(&fDatabase, nullptr, nullptr, VString(inPath)), false);
	}

	// Values are compared as JSON text, which lets one check cover strings, numbers, objects and
	// references left in place. A string keeps its quotes, so the text From parts is expected as
	// "From parts" with them.
	std::string Text(const VJSONValue& inValue)
	{
		VString text;
		EXPECT_EQ(inValue.Stringify(text), VE_OK);
		return text.ToUTF8();
	}

	// Declared before the database, the folder is made first and removed last, so it is there for
	// as long as the database is.
	TempFolder fProject{ "qz-forms" };
	VQzDatabase fDatabase;
};

TEST_F(ProjectForms, FilesThatAreNoFormGiveNothing)
{
	// This is a good JSON object and fails only by its extension. The next file has the right
	// extension but holds an array, and the third stops in the middle of a member.
	WriteText(Path("Forms/f.txt"), R"({"name": "f"})");
	WriteText(Path("Forms/list.json"), R"([1, 2])");
	WriteText(Path("Forms/broken.json"), R"({"name": )");
	for (const char* path : { "Forms/f.txt", "Forms/list.json", "Forms/broken.json", "Forms/missing.json", "", "Forms" })
		EXPECT_FALSE(Load(path)) << path;
}

TEST_F(ProjectForms, TheFormsName)
{
	// Without a "name" the form is called after its file, less the extension: Orders.json gives
	// "Orders".
	WriteText(Path("Forms/Orders.json"), R"({"objects": {}})");
	WriteText(Path("Forms/Named.QzForm"), R"({"name": "Invoices", "objects": {}})");
	WriteText(Path("Forms/Empty.json"), R"({"name": "", "objects": {}})");
	struct Case {
		const char* fPath;
		const char* fName;
	};
	// A path with a leading slash starts at the project folder too, so "/Forms/Orders.json" finds
	// the same file as "Forms/Orders.json".
	for (const Case& c : { Case{ "Forms/Orders.json", "Orders" }, Case{ "Forms/Named.QzForm", "Invoices" }, Case{ "Forms/Empty.json", "Empty" }, Case{ "/Forms/Orders.json", "Orders" } }) {
		VRefPtr<VFormInfo> info = Load(c.fPath);
		ASSERT_TRUE(info) << c.fPath;
		EXPECT_EQ(info->fName.ToUTF8(), c.fName) << c.fPath;
	}
	VRefPtr<VFile> file(new VFile(VString(Path("Forms/Named.QzForm"))), false);
	// The name passed in wins over the one in the file, which would have given "Invoices".
	VRefPtr<VJSONForm> form(LoadJSONFormFromFile(&fDatabase, nullptr, file.Get(), "Given"), false);
	ASSERT_TRUE(form);
	EXPECT_EQ(form->GetName().ToUTF8(), "Given");

	// An object brings no file name to fall back on, so a form without a name becomes "untitled".
	VRefPtr<VJSONObject> object = ParseObject(R"({"objects": {}})");
	VRefPtr<VFormInfo> untitled(LoadFormFromJSONObject(&fDatabase, nullptr, nullptr, object.Get()), false);
	ASSERT_TRUE(untitled);
	EXPECT_EQ(untitled->fName.ToUTF8(), "untitled");
	EXPECT_EQ(LoadFormFromJSONObject(&fDatabase, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(ProjectForms, TheFormMethodIsFoundInTheDatabaseThenItsComponents)
{
	// The ids differ so that the result tells where the method was found: 42 in the database
	// itself, 77 in its component.
	fDatabase.AddMethod(VRefPtr<VMethodInfo_resource>::Make(&fDatabase, 42, VString("Go")).Get());
	VQzDatabase component(nullptr);
	component.AddMethod(VRefPtr<VMethodInfo_resource>::Make(&component, 77, VString("FromComponent")).Get());
	fDatabase.AddComponent(&component);
	struct Case {
		const char* fJSON;
		sLONG fMethodID;
	};
	// A method has to be given by name. The number 42 is the id of a known method, and yet it
	// gives 0, as an unknown name does.
	for (const Case& c : { Case{ R"({"method": "Go"})", 42 }, Case{ R"({"method": "FromComponent"})", 77 }, Case{ R"({"method": "Nothing"})", 0 }, Case{ R"({"method": ""})", 0 }, Case{ R"({"method": 42})", 0 }, Case{ "{}", 0 } }) {
		VRefPtr<VJSONObject> object = ParseObject(c.fJSON);
		VRefPtr<VFormInfo> info(LoadFormFromJSONObject(&fDatabase, nullptr, nullptr, object.Get()), false);
		ASSERT_TRUE(info) << c.fJSON;
		EXPECT_EQ(info->fRecord.fMethodID, c.fMethodID) << c.fJSON;
		// A form made from an object belongs to the project form list as well, even when its
		// method was not found.
		EXPECT_EQ(info->fFormList, fDatabase.GetProjectFormList());
	}
}

TEST_F(ProjectForms, FilesAreMadeFromTheFormsFolder)
{
	WriteText(Path("Forms/Orders.json"), R"({"objects": {}})");
	VRefPtr<VFormInfo> info = Load("Forms/Orders.json");
	ASSERT_TRUE(info);
	struct Case {
		const char* fPath;
		std::string fFile;
	};
	// A relative path starts at the folder of the form's own file, here Forms. A leading slash
	// starts at the project folder, and so does "/PROJECT/", which is dropped from the path.
	for (const Case& c : { Case{ "Images/logo.png", Path("Forms/Images/logo.png") }, Case{ "/Images/a.png", Path("Images/a.png") }, Case{ "/PROJECT/b.png", Path("b.png") } }) {
		VRefPtr<VFile> file(info->GetJSONForm()->MakeFile(c.fPath), false);
		ASSERT_TRUE(file) << c.fPath;
		VString path;
		file->GetPath(path);
		// Both sides are normalized as text only, so the files named need not exist.
		EXPECT_EQ(fs::path(path.ToUTF8()).lexically_normal(), fs::path(c.fFile).lexically_normal()) << c.fPath;
	}
}

TEST_F(ProjectForms, EachLoadIsIndependent)
{
	WriteText(Path("Forms/Orders.json"), R"({"windowTitle": "one", "objects": {}})");
	VRefPtr<VFormInfo> first = Load("Forms/Orders.json");
	// Writing over the file between the two loads shows whether the first form still depends on
	// it.
	WriteText(Path("Forms/Orders.json"), R"({"windowTitle": "two", "objects": {}})");
	VRefPtr<VFormInfo> second = Load("Forms/Orders.json");
	ASSERT_TRUE(first && second);
	EXPECT_NE(first->GetJSONForm(), second->GetJSONForm());
	// The header is built only after the second load, so "one" proves that the first form kept its
	// own description.
	MemHandle header = first->BuildFormHeader();
	ASSERT_NE(header, nullptr);
	EXPECT_EQ(GetFormHeader(header)->fHeader.fName->ToUTF8(), "one");
	// A built header belongs to the caller, who has to dispose of it.
	DisposeFormHeaderRecord(header);
}

TEST_F(ProjectForms, ReferencesResolveInsideTheProject)
{
	// "title" is itself a reference, and its "#" means parts.json. Resolved against Main.json it
	// would find no "defs".
	WriteText(Path("Forms/parts.json"), R"({"title": {"$ref": "#/defs/t"}, "defs": {"t": "From parts"}, "size": 300})");
	// In a pointer "~0" stands for "~" and "~1" for "/", so x~0~1y designates the member "x~/y".
	WriteText(Path("Forms/Main.json"), R"({"windowTitle": {"$ref": "parts.json#/title"}, "width": {"$ref": "parts.json#/size"},
		"objects": {"a": {"$ref": "#/shared/a"}}, "shared": {"a": {"type": "text", "x~/y": 1}}, "escaped": {"$ref": "#/shared/a/x~0~1y"}})");
	VRefPtr<VFormInfo> info = Load("Forms/Main.json");
	ASSERT_TRUE(info);
	const VJSONObject* description = info->GetJSONForm()->GetDescription();
	EXPECT_EQ(Text(description->GetProperty("windowTitle")), "\"From parts\"");
	EXPECT_EQ(Text(description->GetProperty("width")), "300");
	EXPECT_EQ(Text(description->GetProperty("objects")), R"({"a":{"type":"text","x~/y":1}})");
	EXPECT_EQ(Text(description->GetProperty("escaped")), "1");
}

TEST_F(ProjectForms, ReferencesOutsideTheProjectStayAsTheyAre)
{
	TempFolder outside{ "qz-outside" };
	WriteText(outside.Path("secret.json"), R"({"s": "secret"})");
	// The link lies in the Forms folder but its target does not, so looking at the path's text
	// alone would not tell them apart.
	fs::create_symlink(outside.Path("secret.json"), Path("Forms/link.json"));
	// This file and the next refer to each other, so following a.json#/x leads to b.json#/y and
	// back again without reaching a value.
	WriteText(Path("Forms/a.json"), R"({"x": {"$ref": "b.json#/y"}})");
	WriteText(Path("Forms/b.json"), R"({"y": {"$ref": "a.json#/x"}})");
	std::string escape = "../../" + fs::relative(outside.GetPath(), fProject.GetPath() / "Forms").string() + "/secret.json#/s";
	const std::string refs[] = { "/etc/passwd", "../../outside.json", "file:///etc/hosts", "a.json#/x", "link.json#/s", escape, outside.Path("secret.json") + "#/s", "missing.json#/x", "b.json#/none", "http://example.com/x.json" };
	std::string objects;
	for (size_t i = 0; i < std::size(refs); ++i)
		objects += (i ? ", " : "") + std::string("\"r") + std::to_string(i) + "\": {\"$ref\": \"" + refs[i] + "\"}";
	WriteText(Path("Forms/Refs.json"), "{\"objects\": {}, " + objects + "}");
	VRefPtr<VFormInfo> info = Load("Forms/Refs.json");
	// References that cannot be resolved do not make the load fail. The form is there, and each
	// reference keeps the text it was written with.
	ASSERT_TRUE(info);
	const VJSONObject* description = info->GetJSONForm()->GetDescription();
	for (size_t i = 0; i < std::size(refs); ++i) {
		VJSONValue value = description->GetProperty(VString(("r" + std::to_string(i)).c_str()));
		EXPECT_EQ(Text(value), "{\"$ref\":\"" + refs[i] + "\"}") << refs[i];
	}
}

TEST_F(ProjectForms, DeepReferenceChainsStop)
{
	// f0 refers to f1 ... f39 holds the value: past 32 nested references nothing resolves.
	for (int i = 0; i < 40; ++i)
		WriteText(Path("Forms/f" + std::to_string(i) + ".json"), i < 39 ? "{\"v\": {\"$ref\": \"f" + std::to_string(i + 1) + ".json#/v\"}}" : "{\"v\": 7}");
	// Starting at f30 takes ten references to reach the value, one here and nine from f30 to f39.
	// Starting at f0 takes forty, which is past the limit.
	WriteText(Path("Forms/Short.json"), R"({"objects": {}, "v": {"$ref": "f30.json#/v"}})");
	WriteText(Path("Forms/Long.json"), R"({"objects": {}, "v": {"$ref": "f0.json#/v"}})");
	VRefPtr<VFormInfo> shortChain = Load("Forms/Short.json");
	VRefPtr<VFormInfo> longChain = Load("Forms/Long.json");
	ASSERT_TRUE(shortChain && longChain);
	EXPECT_EQ(Text(shortChain->GetJSONForm()->GetDescription()->GetProperty("v")), "7");
	// A chain that is too long is not resolved part of the way: the outermost reference remains,
	// not one from the middle.
	EXPECT_EQ(Text(longChain->GetJSONForm()->GetDescription()->GetProperty("v")), R"({"$ref":"f0.json#/v"})");
}

TEST_F(ProjectForms, OneResolutionReadsAtMostSixteenMebibytes)
{
	// The string alone is 9 MiB, so one read fits in 16 MiB and two, at 18 MiB, do not.
	WriteText(Path("Forms/big.json"), "{\"v\": \"" + std::string(9 << 20, 'a') + "\"}");
	WriteText(Path("Forms/small.json"), R"({"v": 1})");
	// Both "a" and "b" name the same file, and each reference counts the whole of it again. "c" is
	// tiny but comes after the overrun.
	WriteText(Path("Forms/Big.json"), R"({"objects": {}, "a": {"$ref": "big.json#/v"}, "b": {"$ref": "big.json#/v"}, "c": {"$ref": "small.json#/v"}})");
	VRefPtr<VFormInfo> info = Load("Forms/Big.json");
	ASSERT_TRUE(info);
	const VJSONObject* description = info->GetJSONForm()->GetDescription();
	EXPECT_TRUE(description->GetProperty("a").IsString());
	// The second read would pass the budget: it and every later reference stay.
	EXPECT_EQ(Text(description->GetProperty("b")), R"({"$ref":"big.json#/v"})");
	EXPECT_EQ(Text(description->GetProperty("c")), R"({"$ref":"small.json#/v"})");
}

TEST(JSONPointer, DoublingReferencesAndSelfContainingObjectsStayBounded)
{
	// Each level refers twice to the next: 2^40 copies of the last, were nothing to stop it.
	std::string text = "{\"l40\": [0";
	// The last level is an array of 5000 numbers, so even a few doublings copy a great many
	// values.
	for (int i = 1; i < 5000; ++i)
		text += ", " + std::to_string(i);
	text += "]";
	for (int level = 39; level >= 0; --level)
		text += ", \"l" + std::to_string(level) + "\": [{\"$ref\": \"#/l" + std::to_string(level + 1) + "\"}, {\"$ref\": \"#/l" + std::to_string(level + 1) + "\"}]";
	text += "}";
	VRefPtr<VJSONObject> description = ParseObject(text);
	VJSONValue root(description.Get());
	// With null for both other arguments the resolver has only the root to work on, which is
	// enough for references that begin with "#".
	VJSONPointerResolver resolver(root, nullptr, nullptr);
	resolver.ResolveRecursively(root, true);
	// The walk ends by itself within the limit and leaves an error behind, so a caller can tell a
	// stopped resolution from a complete one.
	EXPECT_LE(resolver.GetValuesCopied(), VJSONPointerResolver::kMaxValuesCopied);
	EXPECT_FALSE(resolver.GetErrors().empty());

	// A description given by the language may hold itself.
	VRefPtr<VJSONObject> looped = ParseObject(R"({"a": {"$ref": "#/b"}, "b": 5})");
	// The object now contains itself, so a walk that did not notice where it had been would never
	// end.
	looped->SetProperty("self", VJSONValue(looped.Get()));
	VJSONValue loopedRoot(looped.Get());
	VJSONPointerResolver again(loopedRoot, nullptr, nullptr);
	again.ResolveRecursively(loopedRoot, true);
	EXPECT_EQ(looped->GetProperty("a").GetNumber(), 5);
	looped->RemoveProperty("self"); // breaks the loop, so that the object is freed
}

TEST(JSONPointer, EvaluatesRFC6901Pointers)
{
	VJSONValue document(ParseObject(R"({"foo": ["bar", "baz"], "": 0, "a/b": 1, "m~n": 8, "n": {"k": null}})").Get());
	struct Case {
		const char* fPointer;
		const char* fText; // null: nothing designated
	};
	// An index with a leading zero, the index "-", a pointer without its first slash and a step
	// into null all designate nothing. A member that holds null is found, and so differs from one
	// that is missing.
	const Case cases[] = { { "/foo/0", "bar" }, { "/foo/1", "baz" }, { "/", "0" }, { "/a~1b", "1" }, { "/m~0n", "8" }, { "/n/k", "null" }, { "/foo/2", nullptr }, { "/foo/01", nullptr }, { "/foo/-", nullptr }, { "/x", nullptr }, { "foo", nullptr }, { "/n/k/z", nullptr } };
	for (const Case& c : cases) {
		VJSONValue value = VJSONPointerResolver::EvaluatePointer(document, c.fPointer);
		if (!c.fText) {
			EXPECT_TRUE(value.IsUndefined()) << c.fPointer;
			continue;
		}
		EXPECT_EQ(value.GetString().ToUTF8(), c.fText) << c.fPointer;
	}
}

} // namespace
