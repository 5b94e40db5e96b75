/*
 * Implements the test Machine. Each one opens its own store and main context under its home, and
 * an ensemble over a CloudFileSystem on the shared container, for which it acts as the delegate.
 * pass() starts an attach, a merge, or an attach followed by a merge, then spins the main run loop
 * until the completion fires. Edits go through the main context and are saved at once. contents()
 * reads the store file through a fresh store and context, so the main context's view can be
 * compared with what is on disk. The record classes registered here give sync an identity from
 * uid, name or id and derive section letters from title and file name.
 */
#include "tests/platform/cloud/sync_machine.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "platform/dispatch/run_loop.h"

namespace sync_testing {

namespace fs = std::filesystem;

namespace {

// Used for the derived section letters. A lowercase first letter is uppercased, an uppercase one
// is kept, and anything else (digit, punctuation, missing or empty text) gives "#". So "alpha"
// gives "A" and "1984" gives "#".
std::string initial(const std::optional<std::string>& text) {
  if (!text || text->empty()) return "#";
  char c = (*text)[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? std::string(1, c) : std::string("#");
}

// The library's records as far as sync sees them: an identity, and section letters derived from the
// title and the file name.
struct SyncedRecord : store::ManagedObject {
  // The identity is the first of uid, name and id that the entity declares. A declared key with no
  // value gives an empty string, and so does an entity that declares none of them.
  std::string journalIdentifier() const override {
    for (const char* key : {"uid", "name", "id"})
      if (entity().attribute(key)) return stringForKey(key).value_or("");
    return {};
  }
  // The derived letters are recomputed on every change of title or filename. For example, setting
  // title "Beta" stores sectionName "B", which is why a received title gets its letter on the
  // receiving machine.
  void didChangeValueForKey(const std::string& key) override {
    if (key == "title") setPrimitiveValueForKey("sectionName", initial(stringForKey("title")));
    else if (key == "filename") setPrimitiveValueForKey("sectionNameForFilename", initial(stringForKey("filename")));
  }
};

}  // namespace

void registerSyncedRecords() {
  static std::once_flag once;
  // call_once makes repeated Machine::create calls register the classes only once, even from
  // several threads.
  std::call_once(once, [] {
    for (const char* entity : {"WPJFMFile", "WPJFMCollection", "CHMManagedPagePosition"})
      store::registerManagedObjectClass<SyncedRecord>(entity);
  });
}

std::shared_ptr<const store::Model> libraryModel() {
  // The model is loaded on first use and the same object is handed to every store, context and
  // ensemble of every machine.
  static std::shared_ptr<const store::Model> model = store::Model::modelNamed("Tomelet");
  return model;
}

// The virtual run loop's seconds are added to a fixed base, so wall times repeat from run to run;
// each machine's wallClockOffset is added on top in restartEnsemble.
double testWallClock() { return 1.7e9 + dispatch::RunLoop::main().now(); }

std::shared_ptr<Machine> Machine::create(const fs::path& home, const fs::path& container, const std::string& set) {
  registerSyncedRecords();
  // `new` is used because the constructor is private. The shared_ptr must own the object before
  // restartEnsemble, which relies on weak_from_this.
  auto machine = std::shared_ptr<Machine>(new Machine);
  machine->home_ = home;
  machine->container_ = container;
  machine->set_ = set;
  machine->settings.baselineInterval = 1000000;  // tests that want baselines ask for them
  // Creating Documents also creates the home, so the store file's folder exists before the store
  // is opened.
  fs::create_directories(machine->documents());
  machine->store_ = store::Store::open(libraryModel(), machine->storePath());
  machine->context_ = store::Context::create(libraryModel(), machine->store_);
  machine->restartEnsemble();
  return machine;
}

Machine::~Machine() { dropEnsemble(); }

void Machine::dropEnsemble() {
  if (!ensemble_) return;
  // The ensemble is waited on until idle before it is released, so none of its queued work is
  // still running once it is gone.
  ensemble_->waitUntilIdle();
  ensemble_.reset();
}

void Machine::restartEnsemble() {
  dropEnsemble();
  // A new ensemble is built from the set name, store path, shared model and a CloudFileSystem on
  // this machine's container. It receives the settings, clock and checkpoint hooks below.
  ensemble_ = cloud::PersistentStoreEnsemble::create(set_, storePath(), libraryModel(), cloud::CloudFileSystem::create(container_));
  ensemble_->setDelegate(weak_from_this());
  ensemble_->setSettingsForTesting(settings);
  ensemble_->setMonitorTimingForTesting(1, 3600);
  // Both hooks capture a weak pointer. Once the Machine is gone the checkpoint does nothing, and
  // the clock gives the base time with no offset.
  ensemble_->setCheckpointForTesting([weak = weak_from_this()](std::string_view point) {
    auto self = weak.lock();
    if (self && self->checkpoint) self->checkpoint(point);
  });
  ensemble_->setWallClockForTesting([weak = weak_from_this()] {
    auto self = weak.lock();
    return testWallClock() + (self ? self->wallClockOffset : 0);
  });
}

// The order matters: the ensemble is dropped before the store it uses, and the old context is
// released before a new store is opened on the same file.
void Machine::reopenStore() {
  dropEnsemble();
  context_.reset();
  store_ = store::Store::open(libraryModel(), storePath());
  context_ = store::Context::create(libraryModel(), store_);
  restartEnsemble();
}

// Opens a connection of its own, so it sees what is committed to the file regardless of the main
// context. A failed prepare or a missing key gives a null Value.
base::Value Machine::syncMeta(const std::string& key) const {
  auto db = store::sql::Database::open(storePath());
  auto s = db->prepare("SELECT value FROM Z_SYNCMETA WHERE key = ?");
  if (!s) return {};
  s.bind(1, key);
  return s.step() == SQLITE_ROW ? s.value(0) : base::Value();
}

bool Machine::syncKnows(const std::string& root, const std::string& gid) const {
  auto db = store::sql::Database::open(storePath());
  auto s = db->prepare("SELECT 1 FROM Z_SYNCOBJ WHERE root = ? AND gid = ?");
  if (!s) return false;
  s.bind(1, root);
  s.bind(2, gid);
  return s.step() == SQLITE_ROW;
}

// Until sync has recorded a machine id, the folder is named "?", which is not a folder any machine
// writes.
fs::path Machine::machineFolder() const {
  base::Value id = syncMeta("machine");
  return container_ / set_ / (id.string() ? *id.string() : std::string("?"));
}

std::optional<base::Error> Machine::pass() {
  // After dropEnsemble a pass makes a fresh ensemble, as a restarted program would.
  if (!ensemble_) restartEnsemble();
  // Settings are pushed again on each pass, so changes made to `settings` after the ensemble was
  // created still take effect.
  ensemble_->setSettingsForTesting(settings);
  bool done = false;
  std::optional<base::Error> result;
  auto merge = [&] {
    ensemble_->mergeWithCompletion([&](std::optional<base::Error> error) {
      result = error;
      done = true;
    });
  };
  if (ensemble_->isAttached()) {
    merge();
  } else {
    // A failed attach ends the pass with its error and no merge; a successful one goes straight on
    // to the merge.
    ensemble_->attachPersistentStore([&](std::optional<base::Error> error) {
      if (!error) return merge();
      result = error;
      done = true;
    });
  }
  // Runs the main loop until a completion sets `done`, with a limit of 3600. If the limit passes
  // first, a test error is returned, so a pass that never ends is never reported as success.
  dispatch::RunLoop::main().runUntil([&] { return done; }, 3600);
  if (!done) result = base::Error{"test", 1, {{base::kLocalizedDescriptionKey, "the pass did not end"}}};
  return result;
}

std::vector<std::string> Machine::persistentStoreEnsembleGlobalIdentifiersForManagedObjects(
    cloud::PersistentStoreEnsemble&, const std::vector<store::ManagedObjectPtr>& objects) {
  std::vector<std::string> out;
  // Answers one identity per object, in the same order, taken from the record classes'
  // journalIdentifier.
  for (const auto& object : objects) out.push_back(object->journalIdentifier());
  return out;
}

void Machine::persistentStoreEnsembleDidSaveMergeChanges(cloud::PersistentStoreEnsemble&, const base::Notification& notification) {
  auto weak = weak_from_this();
  // The merge runs on the main context's own queue. The weak pointer skips it once the Machine is
  // gone.
  context_->perform([weak, notification] {
    auto self = weak.lock();
    if (!self) return;
    self->context_->mergeChangesFromContextDidSaveNotification(notification);
    // When the notification carries a ContextChanges payload, its deleted records are appended in
    // order, so remotelyDeleted() keeps growing across passes.
    if (auto changes = std::static_pointer_cast<store::ContextChanges>(notification.payload))
      self->remotelyDeleted_.insert(self->remotelyDeleted_.end(), changes->deleted.begin(), changes->deleted.end());
  });
}

bool Machine::persistentStoreEnsembleMachineKeyIsInUse(cloud::PersistentStoreEnsemble&, const store::Entity&, const std::string&,
                                                       const base::Value& value) {
  std::error_code ec;
  // A key counts as in use only if it is a non-empty string with no '/' that names an existing
  // entry directly in Documents. An error from exists counts as not in use.
  return value.string() && !value.string()->empty() && value.string()->find('/') == std::string::npos &&
         fs::exists(documents() / *value.string(), ec);
}

void Machine::save() {
  // Throwing stops the test at the failed edit instead of letting it continue with unsaved
  // changes.
  if (!context_->save()) throw std::runtime_error("save failed");
}

store::ManagedObjectPtr Machine::find(const std::string& entity, const std::string& key, const std::string& value) {
  auto request = store::FetchRequest::fetchRequestWithEntityName(entity);
  request.predicate = store::Predicate::predicateWithFormat("%K = %@", {key, value});
  auto found = context_->executeFetchRequest(request);
  // Gives the first match, or nullptr when there is none; if several records match, which one
  // comes first is left to the fetch.
  return found.empty() ? nullptr : found.front();
}

store::ManagedObjectPtr Machine::addBook(const std::string& uid, const std::string& title, const std::string& filename) {
  auto book = context_->insertNewObjectForEntityForName("CHMFile");
  // With no file name given, it defaults to uid plus ".chm", so "U1" becomes "U1.chm", the name
  // later tests expect on other machines.
  book->setValueForKey("filename", filename.empty() ? uid + ".chm" : filename);
  book->setValueForKey("uid", uid);
  book->setValueForKey("title", title);
  save();
  return book;
}

store::ManagedObjectPtr Machine::addCollection(const std::string& name, int order) {
  auto collection = context_->insertNewObjectForEntityForName("WPJFMCollection");
  collection->setValueForKey("name", name);
  collection->setValueForKey("order", order);
  save();
  return collection;
}

store::ManagedObjectPtr Machine::addHighlight(const std::string& id, const std::string& bookUid, const std::string& note) {
  auto highlight = context_->insertNewObjectForEntityForName("CHMAnnotation");
  highlight->setValueForKey("id", id);
  highlight->setValueForKey("pagePath", "/page.html");
  highlight->setValueForKey("date", 1.7e9);
  highlight->setValueForKey("domTextRange", base::Data{1, 2, 3});
  if (!note.empty()) highlight->setValueForKey("note", note);
  // The book is looked up by uid; if none exists, the highlight is saved with a null file link.
  highlight->setObjectForKey("file", find("CHMFile", "uid", bookUid));
  save();
  return highlight;
}

store::ManagedObjectPtr Machine::addBookmark(const std::string& id, const std::string& bookUid) {
  auto bookmark = context_->insertNewObjectForEntityForName("CHMBookmark");
  bookmark->setValueForKey("id", id);
  bookmark->setValueForKey("pagePath", "/page.html");
  bookmark->setObjectForKey("file", find("CHMFile", "uid", bookUid));
  save();
  return bookmark;
}

void Machine::set(const store::ManagedObjectPtr& object, const std::string& key, base::Value value) {
  object->setValueForKey(key, std::move(value));
  save();
}

void Machine::link(const store::ManagedObjectPtr& object, const std::string& key, const store::ManagedObjectPtr& target) {
  object->setObjectForKey(key, target);
  save();
}

void Machine::remove(const store::ManagedObjectPtr& object) {
  context_->deleteObject(object);
  save();
}

// Lines are sorted, so two stores holding the same records give equal vectors whatever the fetch
// order.
std::vector<std::string> contentsOf(store::Context& context, bool machineKeys) {
  std::vector<std::string> lines;
  for (const char* entity : {"WPJFMFile", "WPJFMCollection", "CHMManagedPagePosition"}) {
    for (const auto& object : context.executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName(entity))) {
      std::string line = object->entity().name();
      for (const store::Attribute* a : object->entity().attributes()) {
        // Without machine keys, sectionNameForFilename is dropped as well, since it is derived
        // from the file name.
        if (!machineKeys && (a->sync == store::SyncRole::MachineKey || a->name == "sectionNameForFilename")) continue;
        // Values are written as JSON, so strings appear quoted; that is why tests search for text
        // like "\"U1\"".
        if (const base::Value& v = object->valueForKey(a->name); !v.isNull()) line += " " + a->name + "=" + v.toJSON();
      }
      for (const store::Relationship* r : object->entity().relationships())
        if (!r->toMany)
          if (auto target = object->objectForKey(r->name)) line += " " + r->name + "->" + target->journalIdentifier();
      lines.push_back(line);
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> Machine::contents(bool machineKeys) const {
  auto store = store::Store::open(libraryModel(), storePath());
  // A store that cannot be opened yields a single marker line, which never equals a real store's
  // contents and does not count as empty.
  if (!store) return {"(the store cannot be opened)"};
  auto context = store::Context::create(libraryModel(), store);
  return contentsOf(*context, machineKeys);
}

// Uses the default machineKeys of true, so it lines up with a default contents() call.
std::vector<std::string> Machine::mainContextContents() const { return contentsOf(*context_); }

}  // namespace sync_testing
