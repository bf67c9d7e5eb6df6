/*
 * Holds one scene's object tree and takes its behaviours through their hooks, from enabling to
 * destruction. objects_ owns the objects, while roots_ and each object's children are plain
 * pointers that give scene order. Activation queues behaviours in startQueue_, and runStarts()
 * empties it before each fixed step and update. Each change to the tree bumps hierarchyVersion_,
 * which tells the phases when their cached list of live behaviours is stale. Destroyed objects are
 * freed in flushDestroyed(), after the phases, so pointers held during a phase stay valid.
 */
#include "engine/scene.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/runtime.hpp"

namespace lw {

Scene::Scene(Runtime& runtime, std::string name, int buildIndex)
    : runtime_(&runtime),
      name_(std::move(name)),
      buildIndex_(buildIndex),
      sequences_(runtime.time()),
      delayed_(runtime.time()) {}

Scene::~Scene() { teardown(); }

const Time& Scene::time() const { return runtime_->time(); }

GameObject& Scene::create(std::string name, GameObject* parent) {
  hierarchyChanged();
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *objects_.back();
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
  } else {
    roots_.push_back(&o);
  }
  return o;
}

GameObject& Scene::copyTree(const GameObject& src, GameObject* parent, ObjectRemap& remap,
                            std::vector<std::pair<const Behaviour*, Behaviour*>>& copies) {
  GameObject& o = create(src.name(), parent);
  remap.add(&src, &o);
  o.tag_ = src.tag_;
  o.active_ = src.active_;
  o.localPos_ = src.localPos_;
  o.localRot_ = src.localRot_;
  o.localScale_ = src.localScale_;
  for (const auto& c : src.components()) {
    auto copy = c->clone();
    copy->object_ = &o;
    // Pairs each original with its clone, so that instantiate() can redirect references once the
    // whole tree exists.
    copies.emplace_back(c.get(), copy.get());
    o.components_.push_back(std::move(copy));
  }
  for (const GameObject* child : src.children()) copyTree(*child, &o, remap, copies);
  return o;
}

GameObject& Scene::instantiate(const GameObject& source, GameObject* parent) {
  ObjectRemap remap;
  std::vector<std::pair<const Behaviour*, Behaviour*>> copies;
  GameObject& root = copyTree(source, nullptr, remap, copies);
  // Needs the complete map: a behaviour on the first child may refer to the last child, which is
  // copied later.
  for (auto& [from, to] : copies) to->remap(remap);
  if (parent) {
    // Place it under the parent without firing activation twice.
    std::erase(roots_, &root);
    root.parent_ = parent;
    parent->children_.push_back(&root);
    root.poseChanged();
  }
  hierarchyChanged();
  // Before begin() nothing is activated here, because begin() walks all the roots itself.
  if (begun_ && root.activeInHierarchy()) root.propagateActive(false);
  return root;
}

GameObject* Scene::find(std::string_view path) const {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    GameObject* found = nullptr;
    forEachObjectUntil([&](GameObject& o) {
      if (o.name() == path) found = &o;
      return found != nullptr;
    });
    return found;
  }
  // "A/B/C" takes the first A in the scene, the first B below it, then the first C below that.
  // There is no backtracking: if the first A has no B, the result is null even when a second A has
  // one.
  GameObject* cur = find(path.substr(0, slash));
  std::string_view rest = path.substr(slash + 1);
  while (cur && !rest.empty()) {
    const std::size_t next = rest.find('/');
    cur = cur->findDescendant(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
  }
  return cur;
}

GameObject& Scene::require(std::string_view path) const {
  if (GameObject* o = find(path)) return *o;
  throw CheckedError("no object named " + std::string(path));
}

Behaviour* Scene::findBehaviour(std::string_view typeName) const {
  Behaviour* found = nullptr;
  forEachObjectUntil([&](GameObject& o) {
    for (const auto& c : o.components())
      if (typeName == c->typeName()) {
        found = c.get();
        return true;
      }
    return false;
  });
  return found;
}

void Scene::logFailure(const Behaviour& b, const char* what, const std::exception& e) const {
  const std::string where = std::string(b.typeName()) + "." + what + " on " + (b.object_ ? b.object_->name() : "?");
  const std::string line = "error in " + where + ": " + e.what();
  const std::uint64_t frame = runtime_ ? runtime_->time().frameCount : 0;
  SeenFailure& seen = failures_[where];
  // The frame is updated even when the line is held back, so an unbroken run stays quiet. Failing
  // in frames 5, 6 and 7 logs once; failing again in frame 9 logs anew.
  const bool repeat = seen.line == line && frame <= seen.frame + 1;
  seen.frame = frame;
  if (repeat) return;
  seen.line = line;
  logLine(line);
}

void Scene::begin() {
  if (begun_) return;
  // Set before the walk so that copies instantiated by an onEnable hook are activated too.
  begun_ = true;
  // The size is read again each time round because hooks may add roots. A root activated twice
  // this way is harmless: objectActivated() checks its flags.
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    GameObject* r = roots_[i];
    if (r->activeSelf()) r->propagateActive(false);
  }
}

void Scene::objectActivated(Behaviour& b) {
  if (!b.enabled_) return;
  if (!b.enableCalled_) {
    // Flags are set before the hook runs, so a hook that toggles its own object cannot enter it
    // twice. onEnable runs on each activation, start once in a lifetime.
    b.enableCalled_ = true;
    guarded(b, "onEnable", [&] { b.onEnable(); });
  }
  if (!b.started_ && !b.startQueued_) {
    b.startQueued_ = true;
    startQueue_.push_back(&b);
  }
}

void Scene::objectDeactivated(Behaviour& b) {
  // Deactivation ends the behaviour's sequences but leaves its delayed calls in place;
  // destroyTree() cancels both.
  sequences_.stopOwnedBy(&b);
  if (b.enableCalled_) {
    b.enableCalled_ = false;
    guarded(b, "onDisable", [&] { b.onDisable(); });
  }
}

void Scene::runStarts() {
  while (!startQueue_.empty()) {
    std::vector<Behaviour*> batch;
    // Behaviours queued by a start() land in the emptied queue and are started by the next round
    // of the outer loop, within this call.
    batch.swap(startQueue_);
    for (Behaviour* b : batch) {
      // Cleared even if the start is skipped below, so a behaviour that is inactive now is queued
      // again when next activated.
      b->startQueued_ = false;
      if (b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      guarded(*b, "start", [&] { b->start(); });
    }
  }
}

std::shared_ptr<const Scene::BehaviourList> Scene::liveBehaviours() const {
  if (live_ && liveVersion_ == hierarchyVersion_) return live_;
  auto out = std::make_shared<BehaviourList>();
  out->reserve(objects_.size());
  struct Walk {
    BehaviourList& out;
    void operator()(const GameObject& o) const {
      // Returning here leaves out the whole subtree, so children of an inactive object need no
      // check of their own.
      if (!o.activeSelf() || o.destroyPending()) return;
      for (const auto& c : o.components())
        if (c->enabled()) out.push_back(c.get());
      for (const GameObject* ch : o.children()) (*this)(*ch);
    }
  } walk{*out};
  for (const GameObject* r : roots_) walk(*r);
  // Replaces the cached pointer only; a phase still going through the older list keeps it alive
  // through its own share.
  live_ = std::move(out);
  liveVersion_ = hierarchyVersion_;
  return live_;
}

template <class F>
void Scene::forEachLive(F&& hook, const char* what) {
  // Must come before liveVersion_ is read, since it may rebuild the list and update that number.
  const auto live = liveBehaviours();
  // While nothing changed since the list was made, all of it is active and enabled.
  const std::uint64_t madeAt = liveVersion_;
  // Behaviours added by a hook are not in this list and wait for the next phase. Once a hook
  // changes the tree, each remaining behaviour is asked again, so one just disabled is skipped.
  for (Behaviour* b : *live)
    if (b->started_ && (hierarchyVersion_ == madeAt || b->isActiveAndEnabled())) guarded(*b, what, [&] { hook(*b); });
}

void Scene::fixedStep() {
  runStarts();
  forEachLive([](Behaviour& b) { b.fixedUpdate(); }, "fixedUpdate");
  // Indexed because a system may create another through system(), which can reallocate systems_
  // and would invalidate iterators.
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep();
}

void Scene::update() {
  runStarts();
  forEachLive([](Behaviour& b) { b.update(); }, "update");
  delayed_.tick();
  sequences_.tick();
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->update();
}

void Scene::lateUpdate() {
  forEachLive([](Behaviour& b) { b.lateUpdate(); }, "lateUpdate");
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->lateUpdate();
}

void Scene::destroyTree(GameObject& o) {
  // Children go first, so their hooks still find the parent intact. Nothing is freed here; the
  // callers do that afterwards.
  for (GameObject* c : o.children()) destroyTree(*c);
  for (const auto& c : o.components()) {
    Behaviour& b = *c;
    sequences_.stopOwnedBy(&b);
    delayed_.cancel(b);
    if (b.enableCalled_) {
      b.enableCalled_ = false;
      guarded(b, "onDisable", [&] { b.onDisable(); });
    }
    // Once the scene has begun, onDestroy also reaches behaviours that never started.
    if (b.started_ || begun_) guarded(b, "onDestroy", [&] { b.onDestroy(); });
    std::erase(startQueue_, &b);
    if (manager_ == &b) manager_ = nullptr;
  }
  for (auto& s : systems_) s->objectDestroyed(o);
}

void Scene::flushDestroyed() {
  if (!destroyPending_) return;
  // Cleared before the hooks run, so that objects they mark for destruction are picked up by the
  // next flush.
  destroyPending_ = false;
  // Topmost pending objects; their subtrees go with them.
  std::vector<GameObject*> tops;
  // With A > B > C and both A and C pending, only A is kept, so C's hooks run once.
  for (const auto& o : objects_) {
    if (!o->destroyPending_) continue;
    bool parentPending = false;
    for (GameObject* p = o->parent_; p; p = p->parent_)
      if (p->destroyPending_) parentPending = true;
    if (!parentPending) tops.push_back(o.get());
  }
  hierarchyChanged();
  std::vector<GameObject*> doomed;
  for (GameObject* t : tops) {
    destroyTree(*t);
    if (t->parent_)
      std::erase(t->parent_->children_, t);
    else
      removeRoot(*t);
    std::vector<GameObject*> stack{t};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      doomed.push_back(g);
      for (GameObject* c : g->children_) stack.push_back(c);
    }
  }
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
    return std::find(doomed.begin(), doomed.end(), o.get()) != doomed.end();
  });
  // Bumped again so that no list made by a hook, which could hold behaviours now freed, is used.
  hierarchyChanged();
}

void Scene::teardown() {
  if (tornDown_) return;
  // The runtime tears a scene down explicitly and the destructor calls this again; the flag makes
  // the second call do nothing.
  tornDown_ = true;
  if (begun_)
    for (GameObject* r : std::vector<GameObject*>(roots_)) destroyTree(*r);
  // Sequences first: their frames may hold references into objects.
  sequences_.stopWhereAll();
  hierarchyChanged();
  // The cached list points at behaviours that are about to be freed.
  live_.reset();
  roots_.clear();
  systems_.clear();
  systemIndex_.clear();
  objects_.clear();
}

void Scene::addRoot(GameObject& o, int index) {
  hierarchyChanged();
  // The default of -1 and positions past the end append. With three roots, index 1 inserts before
  // the second.
  if (index < 0 || static_cast<std::size_t>(index) >= roots_.size())
    roots_.push_back(&o);
  else
    roots_.insert(roots_.begin() + index, &o);
}

void Scene::removeRoot(GameObject& o) {
  hierarchyChanged();
  std::erase(roots_, &o);
}

}  // namespace lw
