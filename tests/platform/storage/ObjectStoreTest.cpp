/*
 * Tests ObjectStore, its ObjectContexts and the Database beneath it against a SQLite file under
 * the documents directory. Objects are made, changed and saved on the main context, either
 * asynchronously (reports come later on the main loop) or with saveAndWait. Queries must give the
 * same answers whether changes are saved, unsaved, changed again or still being written. Other
 * tests cover record identity across a relaunch, failed saves that keep their changes, the single
 * connection without a shared index file, schema migration, damaged and foreign files, and
 * read-only per-thread contexts. The checks read the file either through the store's own
 * connection (inFile) or, once the store is closed, through a fresh Database.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/FileManager.h"
#include "platform/storage/Database.h"
#include "platform/storage/ObjectContext.h"
#include "platform/storage/ObjectStore.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;
using namespace platform::storage;

namespace {

// The entity "Item" with five typed attributes and an index over group and rank, which shows up in
// the file as Item_group_rank.
struct StoredItem {
  static constexpr TextAttribute name{"name"};
  static constexpr TextAttribute group{"group"};  // an SQL keyword: names are always quoted
  static constexpr IntegerAttribute rank{"rank"};
  static constexpr BooleanAttribute done{"done"};
  static constexpr DoubleAttribute score{"score"};
  static const EntityDescription& entity() {
    // The third argument lists the indexed attribute groups, here one index over group then rank.
    static const EntityDescription e("Item", {name, group, rank, done, score}, {{"group", "rank"}});
    return e;
  }
};

struct Tag {
  static constexpr TextAttribute label{"label"};
};

struct Values {
  std::string name;
  std::optional<std::string> group;
  std::optional<int64_t> rank;
  std::optional<bool> done;
  std::optional<double> score;
};

// Six records, a to f, in the order they are made. c lacks group, done and score, and f lacks rank
// and score. e's "Y" differs from b's "y" only in case, which the exact-match and byte-order sort
// cases rely on.
const std::vector<Values> kItems = {
    {"a", "x", 3, true, 1.5},  {"b", "y", 1, false, 2.0}, {"c", std::nullopt, 2, std::nullopt, std::nullopt},
    {"d", "x", 1, false, 0.5}, {"e", "Y", 5, true, 2.0},  {"f", "x", std::nullopt, true, std::nullopt},
};

// Every attribute is set, including nullopt, so a missing value replaces an earlier one.
void assign(StoredObject& object, const Values& v) {
  object.set(StoredItem::name, v.name);
  object.set(StoredItem::group, v.group);
  object.set(StoredItem::rank, v.rank);
  object.set(StoredItem::done, v.done);
  object.set(StoredItem::score, v.score);
}

// Joins names in result order, so objects a then c give "ac". An object without a name adds "?".
std::string namesOf(const std::vector<ObjectPtr>& objects) {
  std::string names;
  for (const auto& object : objects) names += object->get(StoredItem::name).value_or("?");
  return names;
}

class ObjectStoreTest : public velmo_test::ProcessTest {
 protected:
  std::filesystem::path file(const std::string& name = "Model.sqlite") const { return fs::documentsDirectory() / name; }
  std::unique_ptr<ObjectStore> open(const std::string& name = "Model.sqlite",
                                    const std::vector<const EntityDescription*>& entities = {&StoredItem::entity()}) {
    return std::make_unique<ObjectStore>(file(name), entities);
  }
  // What a closed store's file holds, as the next open finds it.
  int64_t rowsInFile(const std::string& name = "Model.sqlite", const std::string& table = "Item") {
    // Opens a connection of its own, which works only once no store holds the file.
    auto db = Database::open(file(name), OpenOptions{});
    auto rows = db->query("SELECT count(*) AS n FROM \"" + table + "\"");
    // -1 marks a failed query or a result with no rows.
    return rows && !rows->empty() ? rows->front().integer("n").value_or(-1) : -1;
  }
  // What an open store's file holds: what has really been written, read on its connection, the only one.
  std::vector<Row> inFile(ObjectStore& store, const std::string& sql) {
    std::vector<Row> rows;
    // The query runs on the store's connection, so it sees what that connection has written.
    store.runOnConnection([&](Database& db) { rows = db.query(sql).value_or(std::vector<Row>{}); });
    return rows;
  }
  int64_t rowsInFile(ObjectStore& store) {
    auto rows = inFile(store, "SELECT count(*) AS n FROM Item");
    return rows.empty() ? -1 : rows.front().integer("n").value_or(-1);
  }
  // Runs the app's loop until flag is true and returns app.runUntil's result.
  bool runUntil(const bool& flag) {
    return app.runUntil([&] { return flag; });
  }
};

// The same objects reached in the four ways a context can hold them.
enum class HeldState { Saved, Unsaved, ChangedAfterSave, SaveInFlight };

struct QueryCase {
  const char* name;
  Predicate predicate;
  std::optional<SortDescriptor> sort;
  std::string expected;
};

TEST_F(ObjectStoreTest, PredicatesAndSortsGiveTheSameAnswerSavedOrNot) {
  // Worked case, integer descending: ranks are a3 b1 c2 d1 e5 f-. That gives e, a, c, then the
  // tied d before b (newer first), and f, which has no rank, last: "eacdbf". For text ascending, c
  // (missing) comes first, then "Y" before "x" before "y" by byte value: "ceadfb".
  const std::vector<QueryCase> cases = {
      {"everything in the order of making", Predicate(), std::nullopt, "abcdef"},
      {"text equal", Predicate().where(StoredItem::group, "x"), std::nullopt, "adf"},
      {"text missing", Predicate().where(StoredItem::group, std::nullopt), std::nullopt, "c"},
      {"text not equal keeps missing", Predicate().whereNot(StoredItem::group, "x"), std::nullopt, "bce"},
      {"text present", Predicate().whereNot(StoredItem::group, std::nullopt), std::nullopt, "abdef"},
      {"text equal is exact", Predicate().where(StoredItem::group, "y"), std::nullopt, "b"},
      {"integer less than leaves missing out", Predicate().whereLess(StoredItem::rank, int64_t{3}), std::nullopt,
       "bcd"},
      {"boolean true", Predicate().where(StoredItem::done, true), std::nullopt, "aef"},
      {"boolean false leaves missing out", Predicate().where(StoredItem::done, false), std::nullopt, "bd"},
      {"double equal", Predicate().where(StoredItem::score, 2.0), std::nullopt, "be"},
      {"all terms must hold", Predicate().where(StoredItem::group, "x").where(StoredItem::done, true), std::nullopt,
       "af"},
      {"no match", Predicate().where(StoredItem::group, "nobody"), std::nullopt, ""},
      {"text ascending: missing, then by bytes", Predicate(), SortDescriptor(StoredItem::group, SortOrder::Ascending),
       "ceadfb"},
      {"integer descending: ties newest first, missing last", Predicate(),
       SortDescriptor(StoredItem::rank, SortOrder::Descending), "eacdbf"},
      {"filtered and sorted", Predicate().where(StoredItem::group, "x"),
       SortDescriptor(StoredItem::rank, SortOrder::Ascending), "fda"},
      {"boolean ascending", Predicate(), SortDescriptor(StoredItem::done, SortOrder::Ascending), "cbdaef"},
      {"double descending", Predicate(), SortDescriptor(StoredItem::score, SortOrder::Descending), "ebadfc"},
  };

  const std::pair<HeldState, const char*> states[] = {{HeldState::Saved, "saved"},
                                                      {HeldState::Unsaved, "unsaved"},
                                                      {HeldState::ChangedAfterSave, "changed after a save"},
                                                      {HeldState::SaveInFlight, "save in flight"}};
  // Each state gets its own file, named after the state, so earlier states leave nothing behind.
  for (const auto& [held, heldName] : states) {
    SCOPED_TRACE(heldName);
    auto store = open(std::string(heldName) + ".sqlite");
    ObjectContext& context = store->mainContext();
    std::vector<ObjectPtr> made;
    for (size_t i = 0; i < kItems.size(); ++i) {
      made.push_back(context.create(StoredItem::entity()));
      // Saved first with another item's values, so that the file holds answers that must not show.
      assign(*made.back(), held == HeldState::Saved || held == HeldState::Unsaved ? kItems[i] : kItems[(i + 3) % 6]);
    }
    // "z" matches several cases (group x, done true, score 2.0). It is deleted in every state, so
    // any appearance in an answer is an error.
    ObjectPtr gone = context.create(StoredItem::entity());
    assign(*gone, {"z", "x", 0, true, 2.0});
    // Unsaved never reaches the file. The other three states save once here, with the swapped
    // values where they apply.
    if (held != HeldState::Unsaved) {
      ASSERT_TRUE(context.saveAndWait().success);
    }
    if (held == HeldState::Saved) {
      context.deleteObject(gone);
      ASSERT_TRUE(context.saveAndWait().success);
    }
    // Swapped values, e.g. item 0 saved with d's values, are replaced in memory by the right ones.
    // The file then holds answers that must not show.
    if (held == HeldState::ChangedAfterSave || held == HeldState::SaveInFlight) {
      for (size_t i = 0; i < kItems.size(); ++i) assign(*made[i], kItems[i]);
    }
    // In the other states the deletion stays in memory. In Unsaved, "z" was never in the file at
    // all.
    if (held != HeldState::Saved) context.deleteObject(gone);
    // Starts an asynchronous save without waiting, so the queries below run while it is in flight.
    if (held == HeldState::SaveInFlight) context.save();
    made.clear();  // the context keeps what it must

    // Every case as one line: all, the count and the page from the second object on.
    auto answers = [&](ObjectContext& asked) {
      std::vector<std::string> lines;
      for (const auto& c : cases) {
        FetchRequest page(StoredItem::entity());
        page.predicate = c.predicate;
        page.sort = c.sort;
        page.fetchOffset = 1;
        page.fetchLimit = 2;
        lines.push_back(namesOf(asked.findAll(StoredItem::entity(), c.predicate, c.sort)) + " " +
                        std::to_string(asked.count(StoredItem::entity(), c.predicate)) + " " +
                        namesOf(asked.execute(page).value_or(std::vector<ObjectPtr>{})));
      }
      return lines;
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
      // The page is the expected string from its second letter, at most two letters: "abcdef"
      // gives "bc". min keeps the start at 0 for "", and "c" gives "".
      expected.push_back(c.expected + " " + std::to_string(c.expected.size()) + " " +
                         c.expected.substr(std::min<size_t>(1, c.expected.size()), 2));
    }
    EXPECT_EQ(answers(context), expected);
    // A thread's own context reads the file through the store's connection and takes the main context's
    // changes, saved or not, from memory: it answers the same.
    std::vector<std::string> fromThread;
    std::thread([&] { fromThread = answers(store->contextForCurrentThread()); }).join();
    EXPECT_EQ(fromThread, expected);
    bool done = false;
    // A final save, waited for on the main loop. The file then holds the six items without "z".
    context.save([&](bool, const std::optional<StorageError>&) { done = true; });
    ASSERT_TRUE(runUntil(done));
    EXPECT_EQ(rowsInFile(*store), 6);
  }
}

TEST_F(ObjectStoreTest, OneObjectPerRecordAndRecordsOutliveTheProcess) {
  int64_t lastId = 0;
  {
    auto store = open();
    ObjectContext& context = store->mainContext();
    for (const auto& v : kItems) assign(*context.create(StoredItem::entity()), v);
    ASSERT_TRUE(context.saveAndWait().success);
    ObjectPtr first = context.findFirstByAttribute(StoredItem::entity(), StoredItem::name, "c");
    ObjectPtr again = context.findAllByAttribute(StoredItem::entity(), StoredItem::name, "c").at(0);
    // Both lookups return the same ObjectPtr, so a change made through one is seen through the
    // other.
    EXPECT_EQ(first, again);
    first->set(StoredItem::rank, int64_t{42});
    EXPECT_EQ(again->get(StoredItem::rank), 42);
    EXPECT_TRUE(context.hasChanges());
    // "f" sorts last by name, and it is the last one made. A new object after the relaunch must
    // get a larger id than f's.
    lastId = context.findFirst(StoredItem::entity(), {}, SortDescriptor(StoredItem::name, SortOrder::Descending))
                 ->objectId();
    // The result is not checked here. The relaunch below shows that rank 42 was written.
    context.saveAndWait();
  }
  app.relaunch();
  auto store = open();
  ObjectContext& context = store->mainContext();
  ObjectPtr c = context.findFirstByAttribute(StoredItem::entity(), StoredItem::name, "c");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->get(StoredItem::rank), 42);
  EXPECT_FALSE(c->get(StoredItem::score)) << "missing stays missing";
  // An object loaded from the file is not reported as inserted.
  EXPECT_FALSE(c->isInserted());
  ObjectPtr made = context.create(StoredItem::entity());
  EXPECT_GT(made->objectId(), lastId) << "ids of stored records are not given out again";
}

TEST_F(ObjectStoreTest, AsynchronousSavesCompleteOnTheMainLoopAfterTheFileIsWritten) {
  auto store = open();
  ObjectContext& context = store->mainContext();
  assign(*context.create(StoredItem::entity()), kItems[0]);

  bool called = false;
  bool success = false;
  bool onMain = false;
  std::optional<StorageError> error;
  context.save([&](bool ok, const std::optional<StorageError>& e) {
    called = true;
    success = ok;
    error = e;
    onMain = app.process().isMainThread();
  });
  // The completion is deferred to the main loop even though the changes have already been handed
  // off: hasChanges is false while a save is in flight.
  EXPECT_FALSE(called) << "never before the caller returns to the loop";
  EXPECT_FALSE(context.hasChanges());
  EXPECT_TRUE(context.hasSavesInFlight());
  ASSERT_TRUE(runUntil(called));
  EXPECT_TRUE(success);
  EXPECT_FALSE(error);
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(context.hasSavesInFlight());
  EXPECT_EQ(rowsInFile(*store), 1);

  called = false;
  // success starts true so that a false value can only come from the completion.
  success = true;
  context.save([&](bool ok, const std::optional<StorageError>& e) {
    called = true;
    success = ok;
    error = e;
  });
  EXPECT_FALSE(called);
  app.runUntilIdle();
  EXPECT_TRUE(called);
  // A save with nothing to write still reports, with ok false and no error.
  EXPECT_FALSE(success) << "nothing to save";
  EXPECT_FALSE(error);

  ObjectPtr second = context.create(StoredItem::entity());
  assign(*second, kItems[1]);
  int completed = 0;
  // Counts 1 per successful save and 100 per failed one, so 2 means both succeeded.
  context.save([&](bool ok, const std::optional<StorageError>&) { completed += ok ? 1 : 100; });
  second->set(StoredItem::rank, int64_t{77});  // changed again while its first save is under way
  context.save([&](bool ok, const std::optional<StorageError>&) { completed += ok ? 1 : 100; });
  SaveResult waited = context.saveAndWait();
  // saveAndWait finds nothing new. It returns once both queued saves are in the file.
  EXPECT_FALSE(waited.success) << "nothing left to save";
  EXPECT_EQ(rowsInFile(*store), 2) << "but the earlier saves are in the file when it returns";
  app.runUntilIdle();
  EXPECT_EQ(completed, 2);
  // rank 77 in the file shows the second save carried the change made during the first.
  EXPECT_EQ(inFile(*store, "SELECT rank FROM Item WHERE name = 'b'").at(0).integer("rank"), 77);
}

TEST_F(ObjectStoreTest, AFailedSaveLeavesItsChangesForTheNextSave) {
  app.process().console().startCapture();
  auto store = open();
  ObjectContext& context = store->mainContext();
  ObjectPtr item = context.create(StoredItem::entity());
  assign(*item, kItems[0]);
  ASSERT_TRUE(context.saveAndWait().success);

  // The table's CREATE statement is kept so the table can be rebuilt after it is dropped to make
  // the next save fail.
  const auto schema = inFile(*store, "SELECT sql FROM sqlite_master WHERE name = 'Item'").at(0).text("sql");
  bool dropped = false;
  store->runOnConnection([&](Database& db) { dropped = db.execute("DROP TABLE Item"); });
  ASSERT_TRUE(dropped);

  item->set(StoredItem::rank, int64_t{7});
  bool called = false;
  bool success = true;
  std::optional<StorageError> error;
  context.save([&](bool ok, const std::optional<StorageError>& e) {
    called = true;
    success = ok;
    error = e;
  });
  ASSERT_TRUE(runUntil(called));
  EXPECT_FALSE(success);
  ASSERT_TRUE(error);
  EXPECT_NE(error->description.find("no such table"), std::string::npos);
  EXPECT_TRUE(context.hasChanges()) << "the change waits for the next save";
  auto lines = app.process().console().captured();
  ASSERT_FALSE(lines.empty());
  // The failure is also logged to the captured console, as its last line.
  EXPECT_NE(lines.back().find("save failed"), std::string::npos);

  bool restored = false;
  // The rebuilt table is empty, so the single row found afterwards is what this save wrote.
  store->runOnConnection([&](Database& db) { restored = db.execute(*schema); });
  ASSERT_TRUE(restored);
  ASSERT_TRUE(context.saveAndWait().success);
  auto rows = inFile(*store, "SELECT rank FROM Item");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().integer("rank"), 7);
}

// A store file moved from its name while the store is open is one the next open no longer finds: saves after it
// write nothing there and fail, each told to its completion and to the store's handler after it, asynchronous or
// not; back at its name, the next save writes what waited.
TEST_F(ObjectStoreTest, SavesFailAndAreReportedOnceTheFileCannotBeWrittenWhereTheNextOpenLooks) {
  auto store = open();
  std::vector<std::string> reported;
  // Collects each reported failure description in order.
  store->setSaveFailureHandler([&](const StorageError& error) { reported.push_back(error.description); });
  ObjectContext& context = store->mainContext();
  ObjectPtr item = context.create(StoredItem::entity());
  assign(*item, kItems[0]);
  ASSERT_TRUE(context.saveAndWait().success);
  EXPECT_TRUE(reported.empty());

  const auto aside = file("Aside.sqlite");
  // The file is renamed while the store is open, so the path the next open looks at no longer
  // holds it.
  std::filesystem::rename(file(), aside);
  item->set(StoredItem::rank, int64_t{7});
  bool called = false;
  bool reportedBeforeCompletion = true;
  std::optional<StorageError> error;
  context.save([&](bool, const std::optional<StorageError>& e) {
    called = true;
    reportedBeforeCompletion = !reported.empty();
    error = e;
  });
  ASSERT_TRUE(runUntil(called));
  ASSERT_TRUE(error);
  // The store's handler runs after the completion, not before it.
  EXPECT_FALSE(reportedBeforeCompletion);
  EXPECT_EQ(reported, std::vector<std::string>{"its files cannot be written"});
  const SaveResult waited = context.saveAndWait();
  EXPECT_FALSE(waited.success);
  // The synchronous failure is reported as well, making two reports, and the change is still
  // pending.
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_TRUE(context.hasChanges());

  std::filesystem::rename(aside, file());
  ASSERT_TRUE(context.saveAndWait().success);
  // A successful save adds no report.
  EXPECT_EQ(reported.size(), 2u);
  auto rows = inFile(*store, "SELECT rank FROM Item");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().integer("rank"), 7);
}

// The store's one connection holds the file, so the write-ahead log's index is in the process's memory: no
// "-shm" file beside the store (an earlier run's is removed), none mapped, and a page of it can never fault
// once the file becomes unwritable. The main thread, a thread's own context and the writer all go through it;
// another connection finds the file busy.
TEST_F(ObjectStoreTest, TheOneConnectionHoldsTheFileAndMapsNoSharedIndex) {
  std::filesystem::path shared = file();
  shared += "-shm";
  // A zero-filled "-shm" file planted at the store's path before it opens. The store is expected
  // to remove it.
  ASSERT_TRUE(fs::writeFileAtomically(shared, std::string(32768, '\0'))) << "an earlier run's index";
  auto store = open();
  ASSERT_TRUE(store->isOpen());
  ObjectContext& context = store->mainContext();
  assign(*context.create(StoredItem::entity()), kItems[0]);
  ASSERT_TRUE(context.saveAndWait().success);
  int64_t fromThread = -1;
  std::thread([&] { fromThread = store->contextForCurrentThread().count(StoredItem::entity()); }).join();
  EXPECT_EQ(fromThread, 1);
  assign(*context.create(StoredItem::entity()), kItems[1]);
  ASSERT_TRUE(context.saveAndWait().success);

  EXPECT_FALSE(fs::exists(shared));
  // /proc/self/maps lists the process's memory mappings. None of them may name the "-shm" file.
  const std::string maps = fs::readFile("/proc/self/maps").value_or("");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find(file().filename().string() + "-shm"), std::string::npos) << maps;
  OpenOptions quick;
  // A zero busy timeout makes the second open fail at once instead of waiting for the store's
  // connection.
  quick.busyTimeout = std::chrono::milliseconds(0);
  OpenReport report;
  EXPECT_FALSE(Database::open(file(), quick, &report)) << "the store's connection is the file's only one";
  ASSERT_TRUE(report.error);
  // The file is reported as busy, not damaged.
  EXPECT_FALSE(report.damaged);

  // Closing the store frees the file, so rowsInFile's own connection can read it.
  store.reset();
  EXPECT_EQ(rowsInFile(), 2) << "and the file is free once the store closes";
}

TEST_F(ObjectStoreTest, MigrationAddsEntitiesAndAttributesAndKeepsEverything) {
  // The older model has only name and rank. Its rows must survive opening with the full model.
  static const EntityDescription older("Item", {StoredItem::name, StoredItem::rank});
  {
    auto store = open("Model.sqlite", {&older});
    for (const auto& v : kItems) {
      ObjectPtr item = store->mainContext().create(older);
      item->set(StoredItem::name, v.name);
      item->set(StoredItem::rank, v.rank);
    }
    ASSERT_TRUE(store->mainContext().saveAndWait().success);
  }

  static const EntityDescription tag("Tag", {Tag::label});
  {
    auto store = open("Model.sqlite", {&StoredItem::entity(), &tag});
    ObjectContext& context = store->mainContext();
    auto items = context.findAll(StoredItem::entity(), {}, SortDescriptor(StoredItem::name, SortOrder::Ascending));
    ASSERT_EQ(namesOf(items), "abcdef") << "rows of the older model are kept";
    EXPECT_EQ(items[0]->get(StoredItem::rank), 3);
    EXPECT_FALSE(items[0]->get(StoredItem::group)) << "new attributes start missing";
    // items[0] is "a", since the list is sorted by name.
    items[0]->set(StoredItem::group, "x");
    context.create(tag)->set(Tag::label, "new entity");
    ASSERT_TRUE(context.saveAndWait().success);
    EXPECT_EQ(context.count(StoredItem::entity(), Predicate().where(StoredItem::group, "x")), 1);
  }

  // A model that no longer declares an attribute drops nothing: its values stay in the file.
  static const EntityDescription newer("Item", {StoredItem::name, StoredItem::group});
  {
    // rank is left out of this model, but its value stays in the file and reads back as 3 with the
    // full model.
    auto store = open("Model.sqlite", {&newer});
    ObjectPtr a = store->mainContext().findFirst(newer, Predicate().where(StoredItem::name, "a"));
    ASSERT_TRUE(a);
    a->set(StoredItem::group, "changed");
    ASSERT_TRUE(store->mainContext().saveAndWait().success);
  }
  auto store = open("Model.sqlite", {&StoredItem::entity(), &tag});
  ObjectPtr a = store->mainContext().findFirst(StoredItem::entity(), Predicate().where(StoredItem::name, "a"));
  EXPECT_EQ(a->get(StoredItem::group), "changed");
  EXPECT_EQ(a->get(StoredItem::rank), 3);
  // The Tag object has no name attribute, so namesOf gives "?". A single "?" means exactly one
  // tag.
  EXPECT_EQ(namesOf(store->mainContext().findAll(tag)), "?");
  EXPECT_EQ(store->mainContext().findAll(tag).at(0)->get(Tag::label), "new entity");

  auto index = inFile(*store, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Item'");
  ASSERT_EQ(index.size(), 1u);
  // One index, named from the entity and its indexed attributes.
  EXPECT_EQ(index.front().text("name"), "Item_group_rank");
}

TEST_F(ObjectStoreTest, ADamagedStoreFileIsKeptAndAnEmptyStoreStarted) {
  app.process().console().startCapture();
  // An 8192-byte file of one repeated byte, which cannot be read as a database.
  const std::string damaged(8192, '\x5a');
  ASSERT_TRUE(fs::writeFileAtomically(file(), damaged));
  auto store = open();
  ASSERT_TRUE(store->isOpen());
  // The store still opens, reports the damage, keeps a copy with the same bytes, logs to the
  // console, and starts empty.
  ASSERT_TRUE(store->openReport().damaged);
  ASSERT_TRUE(store->openReport().damagedCopy);
  EXPECT_EQ(fs::readFile(*store->openReport().damagedCopy), damaged);
  EXPECT_FALSE(app.process().console().captured().empty());

  assign(*store->mainContext().create(StoredItem::entity()), kItems[0]);
  EXPECT_TRUE(store->mainContext().saveAndWait().success);
  EXPECT_EQ(rowsInFile(*store), 1);
}

TEST_F(ObjectStoreTest, WhatTheStoreCannotDoIsRefusedNotGuessed) {
  {
    // A table made by a plain Database, not by the store, with one foreign row.
    auto db = Database::open(file(), OpenOptions{});
    ASSERT_TRUE(db->execute("CREATE TABLE Item(name TEXT)"));
    ASSERT_TRUE(db->execute("INSERT INTO Item VALUES ('foreign')"));
  }
  {
    auto store = open("Model.sqlite", {});
    // The store refuses to declare, query or create in a table it did not make.
    EXPECT_FALSE(store->declare(StoredItem::entity())) << "a table the store did not make";
    EXPECT_FALSE(store->mainContext().execute(FetchRequest(StoredItem::entity())));
    EXPECT_FALSE(store->mainContext().create(StoredItem::entity()));
  }
  EXPECT_EQ(rowsInFile(), 1) << "and it is left as it was";

  auto store = open("Other.sqlite");
  ObjectContext& context = store->mainContext();
  assign(*context.create(StoredItem::entity()), kItems[0]);
  FetchRequest unknown(StoredItem::entity());
  // The predicate names an attribute the entity does not have.
  unknown.predicate.add("nickName", Comparison::Equal, std::string("a"));
  EXPECT_FALSE(context.execute(unknown));
  FetchRequest mistyped(StoredItem::entity());
  // A text value is compared with the integer attribute rank.
  mistyped.predicate.add("rank", Comparison::Equal, std::string("3"));
  EXPECT_FALSE(context.execute(mistyped));
  // count returns 0 for the unknown attribute instead of guessing.
  EXPECT_EQ(context.count(StoredItem::entity(), unknown.predicate), 0);

  // The folder does not exist, so the store cannot open its file.
  auto unopened = std::make_unique<ObjectStore>(fs::documentsDirectory() / "no-folder" / "x.sqlite");
  EXPECT_FALSE(unopened->isOpen());
  EXPECT_FALSE(unopened->mainContext().create(StoredItem::entity()));
  EXPECT_FALSE(unopened->mainContext().saveAndWait().error) << "nothing was made, so nothing to save";
}

TEST_F(ObjectStoreTest, AThreadsOwnContextOnlyReadsAndGivesCopies) {
  auto store = open();
  ObjectContext& main = store->mainContext();
  // On the main thread, contextForCurrentThread returns the main context itself.
  EXPECT_EQ(&store->contextForCurrentThread(), &main);
  ObjectPtr saved = main.create(StoredItem::entity());
  assign(*saved, kItems[0]);
  ASSERT_TRUE(main.saveAndWait().success);

  ObjectContext* first = nullptr;
  ObjectContext* again = nullptr;
  bool child = false;
  ObjectPtr copy;
  bool made = true;
  SaveResult saveResult{true, std::nullopt};
  std::optional<StorageError> asyncError;
  int64_t countAfterDelete = -1;
  // On another thread the context is a child. It refuses create and delete, gives copies of found
  // objects, and fails both saves with kObjectStoreErrorDomain.
  std::thread([&] {
    ObjectContext& own = store->contextForCurrentThread();
    first = &own;
    again = &store->contextForCurrentThread();
    child = own.isChild();
    made = own.create(StoredItem::entity()) != nullptr;
    copy = own.findFirst(StoredItem::entity());
    own.deleteObject(copy);
    countAfterDelete = own.count(StoredItem::entity());
    copy->set(StoredItem::name, std::string("changed on the thread"));
    saveResult = own.saveAndWait();
    own.save([&](bool, const std::optional<StorageError>& error) { asyncError = error; });
  }).join();

  EXPECT_NE(first, &main);
  EXPECT_EQ(first, again) << "one context per thread (gone with the thread)";
  EXPECT_TRUE(child);
  EXPECT_FALSE(made);
  EXPECT_EQ(countAfterDelete, 1) << "a child deletes nothing";
  EXPECT_FALSE(saveResult.success);
  ASSERT_TRUE(saveResult.error);
  EXPECT_EQ(saveResult.error->domain, kObjectStoreErrorDomain);
  // The asynchronous save's failure is delivered only once the main loop runs.
  app.runUntilIdle();
  EXPECT_TRUE(asyncError) << "a child's save fails on the main loop";
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, saved) << "a copy, not the main context's object";
  EXPECT_EQ(saved->get(StoredItem::name), "a");
  EXPECT_FALSE(main.hasChanges()) << "changing a copy changes nothing stored";
  EXPECT_EQ(main.findFirst(StoredItem::entity())->get(StoredItem::name), "a");
}

// A thread's own context reads the main context's objects from memory until they are in the file: an object is
// never missing while its save is handed to the writer, and the main context's lists never change under it.
TEST_F(ObjectStoreTest, AThreadsOwnContextSeesEveryObjectWhileTheMainContextSaves) {
  // 3000 asynchronous saves, so that many saves are in flight at once while another thread reads.
  constexpr int kObjects = 3000;
  auto store = open();
  ObjectContext& main = store->mainContext();
  std::atomic<int> made{0};
  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  std::atomic<int> reads{0};
  // made is raised only after an object exists, and atLeast is read before counting. A count below
  // atLeast therefore means the thread missed an object.
  std::thread reader([&] {
    ObjectContext& own = store->contextForCurrentThread();
    while (!done.load()) {
      const int atLeast = made.load();
      if (own.count(StoredItem::entity()) < atLeast) ++missing;
      ++reads;
    }
  });
  for (int i = 0; i < kObjects; ++i) {
    ObjectPtr item = main.create(StoredItem::entity());
    item->set(StoredItem::rank, int64_t{i});
    made = i + 1;
    // Saves pile up in flight (their reports wait for the main loop), so the list of them grows while the
    // thread reads it.
    main.save({});
  }
  done = true;
  reader.join();
  // Delivers the save reports queued on the main loop.
  app.runUntilIdle();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(main.count(StoredItem::entity()), kObjects);
}

}  // namespace
