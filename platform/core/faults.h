// Switches that make a named platform call fail, for the headless tests.
// A stand-in asks Take("IDirect3DDevice9::Present") (its own name, as the
// game calls it) at its start; when a failure is armed it answers that
// result instead of doing its work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::faults {

// Arms a failure: the next `times` calls of `call` answer `result`
// (times < 0: every call until cleared).
void Arm(std::string_view call, std::int64_t result, int times = -1);
void Clear(std::string_view call);
void ClearAll();

// Called by the stand-ins.  Consumes one armed failure of `call`.
std::optional<std::int64_t> Take(std::string_view call);

// Counts every Take of a name, armed or not, so tests can see which calls ran.
int CallCount(std::string_view call);

}  // namespace platform::faults
