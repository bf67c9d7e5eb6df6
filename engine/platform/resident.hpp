#pragma once
// Resident memory the process can give back without changing what it does.
#include <cstddef>
#include <string_view>

namespace lw {

// Unmaps this process's pages of the code segments of loaded files whose
// path contains `file`: executable, private, read-only mappings holding no
// page of their own (no written copy), so every page is the file's and comes
// back from the page cache when it runs again. Returns the bytes of the
// mappings released.
std::size_t releaseCodePages(std::string_view file);

// The GL driver's shader compiler: used while shaders are built, idle after.
inline constexpr std::string_view kShaderCompilerLibrary = "libLLVM";

}  // namespace lw
