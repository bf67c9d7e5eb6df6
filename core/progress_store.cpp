/*
 * Forwards typed reads and writes to the key-value store of the current runtime, adding no
 * conversion, cache or check of its own. A runtime has to be current before the first call.
 */
#include "core/progress_store.hpp"

#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"

namespace {
// Looked up on each call and not kept, so no reference to an earlier runtime's store can linger.
lw::KeyValueStore& store() { return lw::Runtime::current().store(); }
}  // namespace

std::int32_t ProgressStore::GetInt(const std::string& key, std::int32_t fallback) {
  return store().getInt(key, fallback);
}
void ProgressStore::SetInt(const std::string& key, std::int32_t value) { store().setInt(key, value); }
float ProgressStore::GetFloat(const std::string& key, float fallback) { return store().getFloat(key, fallback); }
void ProgressStore::SetFloat(const std::string& key, float value) { store().setFloat(key, value); }
std::string ProgressStore::GetString(const std::string& key, const std::string& fallback) {
  return store().getString(key, fallback);
}
void ProgressStore::SetString(const std::string& key, const std::string& value) { store().setString(key, value); }
bool ProgressStore::HasKey(const std::string& key) { return store().has(key); }
void ProgressStore::DeleteKey(const std::string& key) { store().remove(key); }
