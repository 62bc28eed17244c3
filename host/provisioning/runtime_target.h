// The platform this build runs on, as provisioning names it.
#pragma once

#include <string_view>

namespace morvane::provisioning {

inline constexpr std::string_view kRuntimeTarget = "x86_64-unknown-linux-gnu";
inline constexpr std::string_view kPytorchCudaCapability = "pytorch_cuda";
// Backend executables start with this (ASCII letters in any case) and
// carry the platform's executable extension, none on Linux.
inline constexpr std::string_view kBackendExecutablePrefix = "morvane-backend";
inline constexpr std::string_view kExecutableExtension = "";

}  // namespace morvane::provisioning
