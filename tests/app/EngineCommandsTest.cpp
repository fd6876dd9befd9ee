// Datastores, entity selections, descriptions and the engine's cache settings from methods of
// the shop. Command words come from a closed list: other text is refused, never run.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::MethodRun;
using Lines = std::vector<std::string>;

// The model of the second datastore is the shop's own structure file opened beside it.
std::map<std::string, std::string> EngineMethods(const fs::path& inModel, const fs::path& inData)
{
	std::string connection = "$c:=object_create(\"type\";\"Qz\";\"modelPath\";\"" + inModel.string() + "\";\"dataPath\";\"" + inData.string() + "\")\n";
	return {
		{ "Datastores", connection +
				"$ds:=datastore_connect($c;\"second\")\nSay(object_property_get($ds;\"name\")+\" \"+object_property_get($ds;\"dataPath\"))\n"
				"$again:=datastore_connect(object_create(\"type\";\"Qz\");\"second\")\nSay(object_property_get($again;\"dataPath\"))\n"
				"$got:=datastore_get(\"second\")\nSay(object_property_get($got;\"modelPath\"))\n"
				"array_declare_text($names;0)\ndatastore_names_get($names)\nSay(value_to_text(array_size($names))+\" \"+$names{1})\n"
				"$none:=datastore_connect(object_create(\"type\";\"Qz\";\"modelPath\";\"\";\"dataPath\";\"" + inData.string() + "\");\"third\")\nSay(json_text_from_value($none))\n"
				"$remote:=datastore_connect(object_create(\"type\";\"Qz Server\";\"hostname\";\"localhost\");\"remote\")\nSay(json_text_from_value($remote))\n"
				"$all:=cache_statistics_get(object_create(\"dbFilter\";\"all\"))\nSay(json_text_from_value($all))\n"
				"$own:=datastore_get\nSay(object_property_get($own;\"dataPath\"))\n" },
		{ "Entity_selections",
			"selection_all_records([Customers])\nselection_delete([Customers])\n"
			"Add_customer(\"Ada\";boolean_true)\nAdd_customer(\"Brian\";boolean_true)\nAdd_customer(\"Chloe\";boolean_true)\n"
			"selection_all_records([Customers])\n$es:=entity_selection_create([Customers])\nSay(value_to_text(object_property_get($es;\"length\")))\n"
			"selection_current_record_only([Customers])\nSay(value_to_text(selection_count([Customers])))\n"
			"entity_selection_use($es)\nSay(value_to_text(selection_count([Customers]))+\" \"+[Customers]Name)\n"
			"Say(json_text_from_value(selection_designator_get([Customers])))\n" },
		{ "Cache",
			"cache_size_set(-5)\n$least:=cache_size_get\ncache_size_set(1E+300;-1)\ncache_size_set(64000000)\n"
			"Say(value_to_text(cache_size_get>=64000000)+\" \"+value_to_text($least>0))\ncache_flush\ncache_flush(*)\n"
			"Say(value_to_text(object_property_get(database_engine_info;\"tables\")))\n" },
		{ "Words_known", "engine_manager_command(\"flush\")\nengine_manager_command(\"optimize\")\ndatabase_context_command(\"deferred_work\")\ndatabase_context_command(\"release_records\")\nSay(\"done\")\n" },
		{ "Word_unknown", "engine_manager_command(\"DROP TABLE t1\")\n" },
		{ "Context_word_unknown", "database_context_command(\"VACUUM\")\n" },
	};
}

TEST(EngineCommands, ADatastoreOpensFromItsFilesAndIsFoundByName)
{
	qztest::TempFolder folder("qz-datastores");
	// The second datastore's model: a structure of its own, built beside the shop.
	fs::path model = folder.GetPath() / "model";
	fs::create_directories(model);
	qztest::WriteFile(model / "structure.xml", "<base name=\"Model\"><table name=\"Notes\"><field name=\"Text\" kind=\"text\"/></table></base>\n");
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + qztest::Quote(model.string()) + " " + qztest::Quote((folder.GetPath() / "out").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	fs::path modelFile = folder.GetPath() / "out" / "Model.qzbase" / "Model.QzB";
	fs::path data = folder.GetPath() / "second.QzD";
	qztest::ShopApplication shop(EngineMethods(modelFile, data), "qz-datastores-shop");

	MethodRun run = shop.Run("Datastores");
	ASSERT_EQ(run.fSaid.size(), 8u) << run.fOutput;
	// The statistics of every base: the application's and the second datastore's.
	std::string all = run.fSaid[6];
	EXPECT_EQ(all.rfind("{\"bases\":[{\"name\":\"\",", 0), 0u) << all;
	EXPECT_NE(all.find("},{\"name\":\"second\","), std::string::npos) << all;
	run.fSaid[6] = "";
	EXPECT_EQ(run.fSaid, (Lines{ "second " + data.string(), data.string(), modelFile.string(), "1 second", "null", "null", "", shop.GetData() })) << run.fOutput;
	EXPECT_TRUE(run.fErrors.empty()) << run.fOutput;
	// The data file was made for the model: it holds the model's table.
	EXPECT_EQ(qztest::RunSQLite3(data.string(), "SELECT count(*) FROM sqlite_schema WHERE name = 't1';"), "1\n");
}

TEST(EngineCommands, SelectionsCacheAndClosedWordLists)
{
	qztest::ShopApplication shop(EngineMethods("/nothing.QzB", "/nothing.QzD"), "qz-engine-shop");
	MethodRun selections = shop.Run("Entity_selections");
	EXPECT_EQ(selections.fSaid, (Lines{ "3", "1", "3 Ada", "{\"__$SELECTION\":true,\"__$TABLE\":1}" })) << selections.fOutput;

	MethodRun cache = shop.Run("Cache");
	EXPECT_EQ(cache.fSaid, (Lines{ "True True", "4" })) << cache.fOutput;
	EXPECT_TRUE(cache.fErrors.empty()) << cache.fOutput;

	MethodRun known = shop.Run("Words_known");
	EXPECT_EQ(known.fSaid, Lines{ "done" }) << known.fOutput;
	EXPECT_TRUE(known.fErrors.empty()) << known.fOutput;
	for (const char* method : { "Word_unknown", "Context_word_unknown" }) {
		SCOPED_TRACE(method);
		MethodRun refused = shop.Run(method);
		EXPECT_FALSE(refused.fErrors.empty()) << refused.fOutput;
	}
	EXPECT_EQ(shop.SQL("SELECT count(*) FROM sqlite_schema WHERE name = 't1';"), "1\n");
}

} // namespace
