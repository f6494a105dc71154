#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzsupport {

// Stops the run with `what` when an invariant does not hold, so libFuzzer
// (or the replay) keeps the input that broke it.
void require(bool holds, std::string_view what);

std::string_view textOf(const std::uint8_t* data, std::size_t size);

// A folder of its own for the process, on tmpfs when there is one (stores
// sync on every save), removed at exit; RECLIP_HOME points into it.
const std::filesystem::path& scratchRoot();
// A new empty folder under the scratch root, for one input.
std::filesystem::path freshFolder();

}  // namespace fuzzsupport
