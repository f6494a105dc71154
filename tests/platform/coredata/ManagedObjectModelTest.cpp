/*
 * Tests ManagedObjectModel::parse, which turns a line-based text of entity and attribute
 * declarations into a model, or into an error naming the source and the line. The first test
 * checks declaration order and lookup. The second checks the exact error for each malformed input.
 * The third checks that versionHash follows the set of attributes rather than their order.
 */
#include <gtest/gtest.h>

#include "platform/coredata/ManagedObjectModel.h"

namespace {

using coredata::AttributeType;
using coredata::ManagedObjectModel;

TEST(ManagedObjectModelTest, ParsesEntitiesAndAttributesInOrder) {
  // Text after '#' is dropped, whether on its own line or trailing a declaration, blank lines are
  // skipped, extra spaces between words are allowed, and attributes keep declaration order.
  auto model = ManagedObjectModel::parse(
      "# comment\n"
      "entity Clip   # trailing comment\n"
      "  attribute views integer16\n"
      "\n"
      "  attribute link uri\n"
      "entity Tag\n"
      "  attribute name string\n",
      "Test");
  ASSERT_TRUE(model) << model.error().description();
  ASSERT_EQ(model->entities().size(), 2u);
  auto clip = model->entity("Clip");
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->attributes().size(), 2u);
  EXPECT_EQ(clip->attributes()[1].name, "link");
  EXPECT_EQ(clip->attributes()[1].type, AttributeType::uri);
  // indexOf gives the attribute's position in declaration order, and an empty result for a name
  // that was not declared.
  EXPECT_EQ(clip->indexOf("views"), 0u);
  EXPECT_FALSE(clip->indexOf("missing"));
  // Entity lookup is exact: "clip" does not find "Clip", although names differing only in letter
  // case are already refused at parse time.
  EXPECT_FALSE(model->entity("clip"));
}

TEST(ManagedObjectModelTest, RejectsMalformedFilesWithTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"attribute a string\n", "Test line 1: attribute outside an entity"},
      {"entity A\n  attribute a int16\n", "Test line 2: unknown attribute type \"int16\""},
      {"entity A\n  attribute a string\n  attribute a binary\n",
       "Test line 3: attribute a is declared twice"},
      {"entity A\n  attribute a string\nentity A\n", "Test line 3: entity A is declared twice"},
      {"entity A B\n", "Test line 1: expected \"entity <Name>\""},
      {"entity A\n  attribute 1st string\n", "Test line 2: expected \"attribute <name> <type>\""},
      {"entity A\n  attribute \"x\" string\n", "Test line 2: expected \"attribute <name> <type>\""},
      {"entity A\n  relation b A\n", "Test line 2: unknown declaration \"relation\""},
      {"# nothing\n", "Test line 1: the model has no entity"},
      {"entity A", "Test line 1: entity A has no attributes"},
      {"entity A\n  attribute a string\nentity B\n\n", "Test line 3: entity B has no attributes"},
      // SQLite does not tell names apart by letter case.
      {"entity Video\n  attribute a string\nentity VIDEO\n  attribute a string\n",
       "Test line 3: entity VIDEO differs from Video only in letter case"},
      {"entity A\n  attribute videoName string\n  attribute VideoName string\n",
       "Test line 3: attribute VideoName differs from videoName only in letter case"},
      // The store's own tables and columns, and SQLite's.
      {"entity A\n  attribute z_pk integer64\n",
       "Test line 2: the name z_pk is kept for the store (it starts with \"Z_\")"},
      {"entity A\n  attribute Z_PK integer64\n",
       "Test line 2: the name Z_PK is kept for the store (it starts with \"Z_\")"},
      {"entity z_metadata\n  attribute z_key string\n",
       "Test line 1: the name z_metadata is kept for the store (it starts with \"Z_\")"},
      {"entity sqlite_stat1\n  attribute tbl string\n",
       "Test line 1: the name sqlite_stat1 is kept for SQLite (it starts with \"sqlite_\")"},
      {"entity A\n  attribute SQLite_x string\n",
       "Test line 2: the name SQLite_x is kept for SQLite (it starts with \"sqlite_\")"},
  };
  // Each case compares the whole message, so the line number, the quoting and the wording all
  // belong to what the parser promises, and every failure here carries the same code.
  for (const auto& c : cases) {
    auto model = ManagedObjectModel::parse(c.text, "Test");
    ASSERT_FALSE(model) << c.text;
    EXPECT_EQ(model.error().localizedDescription, c.message);
    EXPECT_EQ(model.error().code, 259);
  }
}

// Reordering attributes keeps the hash, while a changed type, a dropped attribute or a renamed
// entity each give a different one.
TEST(ManagedObjectModelTest, VersionHashDependsOnAttributesNotTheirOrder) {
  auto hashOf = [](const char* text) {
    auto model = ManagedObjectModel::parse(text, "Test");
    EXPECT_TRUE(model);
    // A failed parse yields an empty string, so the comparisons below still run while the EXPECT
    // above reports the failure.
    return model ? model->versionHash() : std::string();
  };
  const std::string base = hashOf("entity A\n attribute x string\n attribute y binary\n");
  EXPECT_EQ(base, hashOf("entity A\n attribute y binary\n attribute x string\n"));
  EXPECT_NE(base, hashOf("entity A\n attribute x string\n attribute y uri\n"));
  EXPECT_NE(base, hashOf("entity A\n attribute x string\n"));
  EXPECT_NE(base, hashOf("entity B\n attribute x string\n attribute y binary\n"));
}

}  // namespace
