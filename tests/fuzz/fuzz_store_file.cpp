// Bytes as the progress store's file. Opening fails only with a StoreError
// (a newer game's file is left as it is); a file that is not a valid store is
// moved aside byte for byte; whatever opens keeps what is written to it.
#include <memory>

#include "engine/log.hpp"
#include "engine/services/kv_store.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path dir = fuzz::scratch() / "store";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "progress.db";
  const std::string bytes = fuzz::text(data, size);
  fuzz::writeFile(file, bytes);
  lw::Log log;
  std::unique_ptr<lw::KeyValueStore> store;
  try {
    store = std::make_unique<lw::KeyValueStore>(file, log);
  } catch (const lw::StoreError& e) {
    if (e.cause() == lw::StoreError::Cause::NewerFormat)
      fuzz::require(fuzz::readFile(file) == bytes, "a file of a newer game was changed");
    return 0;
  }
  if (const auto& aside = store->setAside())
    fuzz::require(fuzz::readFile(*aside) == bytes, "the file moved aside is not the file found");
  store->setInt("TotalCash", 2030);
  store->setString("Name", "Ana");
  try {
    store->commit();
  } catch (const lw::StoreError& e) {
    fuzz::finding(std::string("a store that opened cannot commit: ") + e.what());
  }
  store.reset();
  lw::KeyValueStore again(file, log);
  fuzz::require(!again.setAside(), "a store we wrote is unreadable the next time");
  fuzz::require(again.getInt("TotalCash") == 2030 && again.getString("Name") == "Ana", "a committed write is gone");
  return 0;
}
