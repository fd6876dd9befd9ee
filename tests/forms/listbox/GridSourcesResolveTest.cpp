// Column data sources, header and footer variables bound to the list box's form: dynamic
// variables named by the form's counter, names bound by scope, arrays made of the kind asked,
// and cell formats resolved once through the grid view's controller.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_null.h"
#include "platform/base/VValueBag.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// Loads a one-page form with a two-column list box into a form context, then checks how grid
// variables, data arrays and headers obtain their sources from it. Neither column names a data
// source, so the sources found after loading were bound by the load itself. Loading may already
// have made dynamic variables, which is why the tests take the count first and compare against it.
// The last two tests need no form: they build grid views or cell displayers directly, one of them
// with a controller that counts its calls.
const char* const kForm = R"({"pages": [{"objects": {
	"arrays": {"type": "listbox", "left": 10, "top": 10, "width": 300, "height": 100,
		"columns": [{"name": "c1", "header": {"name": "h1"}, "footer": {"name": "f1"}}, {"name": "c2"}]}}}]})";

// gtest makes a new fixture object for every test, so the context, its dynamic variables and their
// counter start afresh and no test depends on the order of the others.
class GridSourcesResolve : public ::testing::Test {
protected:
	// A failed ASSERT here makes gtest skip the test body but still run TearDown. The tests can
	// therefore use fGrid and its view without checking them again.
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		// The lookup goes by the object's key in the JSON, "arrays". The dynamic_cast gives null
		// for an object of another class, which the next line turns into a failed set-up.
		fGrid = dynamic_cast<VFormGrid*>(fContext.FindReferencedFormObject("arrays"));
		ASSERT_TRUE(fGrid && fGrid->GetGridView());
	}
	void TearDown() override { VI_Manager::Destroy(); }

	// A missing source counts as lkNull, so a comparison with an expected kind fails with a
	// message instead of calling through a null pointer.
	static uint8_t KindOf(VDataSource* inSource) { return inSource ? inSource->GetKind(nullptr) : uint8_t(lkNull); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	// Neither retained nor released here: the pointer is good only as long as fContext keeps the
	// loaded form's objects.
	VFormGrid* fGrid = nullptr;
};

using SourcePtr = VRefPtr<VDataSource>;
using VariablePtr = VRefPtr<VGridVariable>;

} // namespace

// Runs every kind through MakeFormDynamicVariable on one context, so the names can be worked out
// from the count. With a count of 4 beforehand, the six cases take suffixes 5 to 10, suffix 11 is
// still unknown, and 11 is also what GetNextNameSuffix offers.
TEST_F(GridSourcesResolve, DynamicVariablesTakeTheKindAskedAndTheNextNameOfTheirStem)
{
	const int32_t before = fContext.GetDynamicVariableCount();
	struct Case {
		// The kind asked for; fArray asks for the array form of it, and fMade is the kind the new
		// source must report.
		uint8_t fKind;
		bool fArray;
		uint8_t fMade;
	};
	const Case cases[] = {
		{ lkLongInteger, false, lkLongInteger },
		{ lkLongInteger, true, lkLongArray },
		{ lkBooleanArray, false, lkBooleanArray }, // an array kind is an array without asking
		{ lkDate, true, lkDateArray },
		{ lkUndefined, false, lkUndefined },
		{ lkUndefined, true, lkTextArray }, // no array holds it: a text array
	};
	for (size_t i = 0; i < std::size(cases); ++i) {
		const Case& c = cases[i];
		SourcePtr source(MakeFormDynamicVariable(&fContext, c.fKind, c.fArray), false);
		ASSERT_TRUE(source) << i;
		EXPECT_EQ(KindOf(source.Get()), c.fMade) << i;
	}
	// One variable per call: sources made in earlier rounds have been let go by now, yet their
	// variables still count.
	ASSERT_EQ(fContext.GetDynamicVariableCount(), before + int32_t(std::size(cases)));
	// The stem's counter names them one after the other and is kept by the context.
	const std::string stem = VFormContext::kDynamicVariableStem;
	EXPECT_NE(fContext.FindDynamicVariable(VString((stem + std::to_string(before + 1)).c_str())), nullptr);
	EXPECT_NE(fContext.FindDynamicVariable(VString((stem + std::to_string(before + int32_t(std::size(cases)))).c_str())), nullptr);
	// One past the last name must be unknown, and asking the context for the next suffix must give
	// exactly that number.
	EXPECT_EQ(fContext.FindDynamicVariable(VString((stem + std::to_string(before + int32_t(std::size(cases)) + 1)).c_str())), nullptr);
	EXPECT_EQ(fContext.GetNextNameSuffix(VString(stem.c_str())), before + int32_t(std::size(cases)) + 1);
	// A value written through the source stays in the context's variable.
	SourcePtr number(MakeFormDynamicVariable(&fContext, lkLongInteger, false), false);
	// The kind is set before the raw 32-bit number is stored at the value offset, since the kind
	// tells a reader how to take those bytes.
	LanguageValue value{};
	value.fKind = lkLongInteger;
	CellSet<int32_t>(&value, kValueOffset, 42);
	ASSERT_EQ(number->SetValue(value, 0), 0);
	// The variable just made is the newest, so the current count is its suffix. Finding 42 under
	// that name shows that the source writes to the context's own storage and not to a copy.
	const LanguageValue* kept = fContext.FindDynamicVariable(VString((stem + std::to_string(fContext.GetDynamicVariableCount())).c_str()));
	ASSERT_NE(kept, nullptr);
	EXPECT_EQ(GetLanguageValueAsLong(*kept), 42);
	// Without a context there is nowhere to keep the variable, so the result is null.
	EXPECT_EQ(MakeFormDynamicVariable(nullptr, lkLongInteger, false), nullptr);
}

// Resolve is for variables with a name and ResolveUnnamed for those without; each returns true
// only when it has bound something. A variable that already has a source is refused by both,
// whatever its name.
TEST_F(GridSourcesResolve, VariablesBindOnlyWhatTheyMay)
{
	struct Case {
		const char* fWhat;
		const char* fName;
		uint8_t fScope;
		// Gives both variables a source before they are resolved, to show that it isn't replaced.
		bool fBoundBefore;
		bool fNamedBinds;
		bool fUnnamedBinds;
	};
	const Case cases[] = {
		{ "a named process variable", "x", kGridProcessScope, false, true, false },
		{ "a named local variable", "x", kGridLocalScope, false, true, false },
		{ "an unnamed variable", "", kGridProcessScope, false, false, true },
		{ "a bound variable", "x", kGridProcessScope, true, false, false },
		{ "a bound unnamed variable", "", kGridProcessScope, true, false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		// Two equal variables, because a successful call binds the variable and would make the
		// second call refuse it for that reason alone.
		VariablePtr named(new VGridVariable(VString(c.fName), c.fScope), false);
		VariablePtr unnamed(new VGridVariable(VString(c.fName), c.fScope), false);
		if (c.fBoundBefore) {
			SourcePtr held(new VDataSource_null, false);
			named->SetSource(held.Get());
			unnamed->SetSource(held.Get());
		}
		// Null unless the case bound a source first. A refused Resolve must leave exactly this
		// pointer in place.
		VDataSource* before = named->GetSource();
		EXPECT_EQ(named->Resolve(fGrid), c.fNamedBinds);
		EXPECT_EQ(unnamed->ResolveUnnamed(fGrid, lkLongInteger, false), c.fUnnamedBinds);
		if (c.fNamedBinds) {
			EXPECT_NE(named->GetSource(), nullptr);
		} else {
			EXPECT_EQ(named->GetSource(), before);
		}
		if (c.fUnnamedBinds) {
			EXPECT_EQ(KindOf(unnamed->GetSource()), lkLongInteger);
		}
		// Without a list box nothing binds.
		VariablePtr fresh(new VGridVariable(VString(c.fName), kGridProcessScope), false);
		EXPECT_FALSE(fresh->Resolve(nullptr));
		EXPECT_FALSE(fresh->ResolveUnnamed(nullptr, lkLongInteger, false));
	}
}

// An array level without a source gets a new array: Resolve picks its kind from the declared type,
// ResolveAs from its argument. A level that has a source keeps that object, and ResolveAs converts
// it in place.
TEST_F(GridSourcesResolve, ArrayLevelsBecomeArraysOfTheKindAsked)
{
	struct Case {
		const char* fWhat;
		uint8_t fDeclaredType; // for Resolve
		// Wider than the uint8_t kinds, so that -1 can't be mistaken for one of them.
		int fAskedKind; // ResolveAs when not -1
		uint8_t fMade;
	};
	// The asked rows all declare type 1 and yet give three different kinds, so the argument
	// decides there. A blob array is not kept by a list box and falls back to a text array.
	const Case cases[] = {
		{ "declared boolean", 7, -1, lkBooleanArray },
		{ "declared real", 3, -1, lkRealArray },
		{ "declared date", 4, -1, lkDateArray },
		{ "asked booleans", 1, lkBooleanArray, lkBooleanArray },
		{ "asked long integers", 1, lkLongArray, lkLongArray },
		{ "asked fixed texts", 1, lkFixedTextArray, lkFixedTextArray },
		{ "asked a kind no list box keeps", 1, lkBlobArray, lkTextArray },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VRefPtr<VGridDataArray> array(MakeEmptyArrayData(), false);
		VariablePtr level(new VGridVariable(), false);
		array->AddLevel(level.Get());
		array->SetDeclaredType(c.fDeclaredType);
		if (c.fAskedKind < 0)
			array->Resolve(fGrid);
		else
			array->ResolveAs(fGrid, uint8_t(c.fAskedKind));
		EXPECT_EQ(KindOf(array->GetDataSource(0)), c.fMade);
	}
	// A level bound already keeps its source; ResolveAs makes it an array of the kind.
	VRefPtr<VGridDataArray> bound(MakeEmptyArrayData(), false);
	// Starts as a single long integer, not an array, so the conversion to a boolean array below is
	// visible on the same object.
	SourcePtr held(MakeFormDynamicVariable(&fContext, lkLongInteger, false), false);
	VariablePtr level(new VGridVariable(held.Get()), false);
	bound->AddLevel(level.Get());
	bound->ResolveAs(fGrid, lkBooleanArray);
	EXPECT_EQ(bound->GetDataSource(0), held.Get());
	EXPECT_EQ(KindOf(held.Get()), lkBooleanArray);
	// Resolve leaves an array of another kind as it is.
	bound->SetDeclaredType(3);
	// Declared type 3 gave a real array for the unbound level above. Here the level already holds
	// a boolean array, and that stays.
	bound->Resolve(fGrid);
	EXPECT_EQ(KindOf(held.Get()), lkBooleanArray);
}

// Loading the form has already resolved its sources, so the first half only inspects them. The
// second half loads a separate column to follow a header icon through two resolutions.
TEST_F(GridSourcesResolve, TheBuiltListBoxBindsItsColumnsHeadersAndIcons)
{
	VGridView* view = fGrid->GetGridView();
	ASSERT_EQ(view->GetColumnCount(), 2);
	// Columns are numbered from 1. The second one describes neither header nor footer in the JSON,
	// but must have both, with bound variables.
	for (int32_t i = 1; i <= 2; ++i) {
		SCOPED_TRACE(i);
		VGridColumn* column = view->GetGridColumn(i);
		ASSERT_NE(column->GetData(), nullptr);
		EXPECT_TRUE(IsArrayKind(KindOf(column->GetData()->GetDataSource(0))));
		// An unnamed header variable holds the long integer 0.
		VDataSource* header = column->GetHeader()->GetVariable()->GetSource();
		ASSERT_NE(header, nullptr);
		EXPECT_EQ(KindOf(header), lkLongInteger);
		EXPECT_NE(column->GetFooter()->GetVariable()->GetSource(), nullptr);
	}
	// Resolving again binds nothing more.
	const int32_t count = fContext.GetDynamicVariableCount();
	// A second pass over bound variables must make no dynamic variables, otherwise each pass would
	// add names to the context.
	view->ResolveSources(fGrid);
	EXPECT_EQ(fContext.GetDynamicVariableCount(), count);

	// An icon named without a source is a picture variable's, bound once.
	VValueBag bag;
	VValueBag* header = bag.AddNewElement("header");
	header->AddNewElement("icon")->SetString("name_id", VString("pic"));
	VGridColumn column(view);
	column.LoadFromBag(bag);
	// Refers to the header inside the local column, so it is valid only while that column lives.
	VGridHeader& loaded = *column.GetHeader();
	EXPECT_EQ(loaded.GetIconSource(), 0);
	loaded.ResolveVariables(fGrid);
	// The icon source goes from 0 to 1 once the name has become a variable. The later pass must
	// find that and keep the same variable object, which the pointer comparison checks.
	EXPECT_EQ(loaded.GetIconSource(), 1);
	ASSERT_NE(loaded.GetIconVariable(), nullptr);
	VString name;
	loaded.GetIconVariable()->GetStoredName(name);
	EXPECT_EQ(name, VString("pic"));
	VGridVariable* icon = loaded.GetIconVariable();
	loaded.ResolveVariables(fGrid);
	EXPECT_EQ(loaded.GetIconVariable(), icon);
}

namespace {

// Resolves a format by putting brackets around it, counting the calls.
class BracketingController : public IGridViewController {
public:
	// Changes the format in place and reports it as handled. Position 1 is before the first
	// character, so "0.00" becomes "[0.00]"; resolving a resolved text again would show as doubled
	// brackets.
	int32_t ResolveCellFormat(VString& ioFormat, int32_t inValueKind) override
	{
		++fCalls;
		fLastKind = inValueKind;
		ioFormat.Insert('[', 1);
		ioFormat.AppendUniChar(']');
		return kGridAnswerHandled;
	}
	int fCalls = 0;
	int32_t fLastKind = -1;
};

} // namespace

// Follows the call count: the numeric format makes it 1, asking again leaves it at 1, the alpha
// format makes it 2, and the replaced numeric format 3. The emptied alpha format adds none.
TEST(GridFormatResolution, FormatsAreResolvedOnceThroughTheController)
{
	BracketingController controller;
	VGridView view(nullptr, &controller, 0);
	VGridView alone(nullptr, nullptr, 0);
	VGridFormat format;
	format.SetNumericFormat(VString("|Money"));
	format.SetAlphaFormat(VString("(###)"));
	EXPECT_EQ(format.GetResolvedNumericFormat(&view), VString("[|Money]"));
	EXPECT_EQ(controller.fLastKind, lkReal);
	EXPECT_EQ(format.GetResolvedNumericFormat(&view), VString("[|Money]"));
	EXPECT_EQ(controller.fCalls, 1);
	EXPECT_EQ(format.GetResolvedAlphaFormat(&view), VString("[(###)]"));
	EXPECT_EQ(controller.fLastKind, lkTextHandle);
	EXPECT_EQ(controller.fCalls, 2);
	// A new format is resolved again; an empty one is nothing to resolve.
	format.SetNumericFormat(VString("0.00"));
	EXPECT_EQ(format.GetResolvedNumericFormat(&view), VString("[0.00]"));
	format.SetAlphaFormat(VString());
	EXPECT_EQ(format.GetResolvedAlphaFormat(&view), VString());
	EXPECT_EQ(controller.fCalls, 3);
	// Without a controller the stored format is the resolved one; resolving is no difference.
	VGridFormat plain;
	plain.SetNumericFormat(VString("###"));
	EXPECT_EQ(plain.GetResolvedNumericFormat(&alone), VString("###"));
	VGridFormat same;
	same.SetNumericFormat(VString("###"));
	// Only plain has been resolved, so equality must depend on the stored formats and not on
	// whether a resolved text is at hand.
	EXPECT_TRUE(plain == same);
}

// With a base, the result starts as the base and takes only the masked parts. The name that
// results, not the one passed in, decides the password format.
TEST(GridCellDisplayerStyles, FontStylesStartFromTheBaseAndNameThePasswordFormat)
{
	VGridFont base;
	base.SetName(VString("Base"));
	base.SetSize(10);
	VGridFont password;
	password.SetName(VString("%password"));
	password.SetSize(20);
	struct Case {
		const char* fWhat;
		uint32_t fMask;
		bool fWithBase;
		bool fFormatFirst;
		const char* fName;
		int16_t fSize;
		bool fFormat;
		bool fPassword;
	};
	// Size over the base gives "Base" at 20, so no format is made. Without a base the same mask
	// takes the whole font, so "%password" arrives too and turns the password format on.
	const Case cases[] = {
		{ "a zero mask", 0, true, false, nullptr, 0, false, false },
		{ "the name over the base", VGridFont::kCopyName, true, false, "%password", 10, true, true },
		{ "the size over the base", VGridFont::kCopySize, true, false, "Base", 20, false, false },
		{ "without a base", VGridFont::kCopySize, false, false, "%password", 20, true, true },
		{ "an own format turned off", VGridFont::kCopySize, true, true, "Base", 20, true, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VGridCellDisplayer displayer;
		// Gives the displayer a password format beforehand. When the resulting name is "Base",
		// that format must stay but lose its password flag.
		if (c.fFormatFirst) {
			VValueBag bag;
			bag.AddNewElement(VGridFormat::kElementName)->SetBool("isPassword", true);
			displayer.LoadFromBag(bag);
			ASSERT_NE(displayer.GetFormat(), nullptr);
			ASSERT_TRUE(displayer.GetFormat()->GetPassword());
		}
		displayer.SetFontStyle(password, c.fMask, c.fWithBase ? &base : nullptr);
		// A zero mask must not even create a font from the base, so there is nothing more to
		// compare.
		if (!c.fName) {
			EXPECT_EQ(displayer.GetFont(), nullptr);
			continue;
		}
		ASSERT_NE(displayer.GetFont(), nullptr);
		EXPECT_EQ(displayer.GetFont()->GetName(), VString(c.fName));
		EXPECT_EQ(displayer.GetFont()->GetSize(), c.fSize);
		EXPECT_EQ(displayer.GetFormat() != nullptr, c.fFormat);
		if (displayer.GetFormat()) {
			EXPECT_EQ(displayer.GetFormat()->GetPassword(), c.fPassword);
		}
	}
	// Styles saved in their order and read back; a missing one stays missing.
	VGridCellDisplayer styled;
	// An all-ones mask without a base takes the font as it is. Its name is not the password one,
	// so only a font element is saved and no format appears after reading back.
	styled.SetFontStyle(base, 0xFFFFFFFF, nullptr);
	VValueBag saved;
	styled.SaveToBag(saved);
	EXPECT_EQ(saved.GetElementsCount(VGridFont::kElementName), 1);
	EXPECT_EQ(saved.GetElementsCount(VGridFormat::kElementName), 0);
	VGridCellDisplayer loaded;
	loaded.LoadFromBag(saved);
	ASSERT_NE(loaded.GetFont(), nullptr);
	EXPECT_TRUE(*loaded.GetFont() == *styled.GetFont());
	EXPECT_EQ(loaded.GetFormat(), nullptr);
	EXPECT_EQ(loaded.GetBackColor(), nullptr);
}
