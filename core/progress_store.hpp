/*
 * Offers typed access by key through static functions without state, so callers need no handle to
 * the runtime.
 */
#pragma once
// The persistent key-value store as the game's components use it.
#include <cstdint>
#include <string>

class ProgressStore {
 public:
  // With the default fallback a missing key looks like a stored 0; use HasKey where the difference
  // matters.
  static std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0);
  static void SetInt(const std::string& key, std::int32_t value);
  static float GetFloat(const std::string& key, float fallback = 0.f);
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& fallback = {});
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
};
