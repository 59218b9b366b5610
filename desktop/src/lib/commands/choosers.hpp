// pick_directory, pick_open_path, pick_save_path: the desktop's file choosers. Each runs on a
// task's thread and waits there until the user closes its chooser.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/services/file_chooser.hpp"

namespace celdor {

// {detail}; the one detail is kNotAPath.
inline constexpr const char* kInvalidPath = "Chemin invalide : {}";
inline constexpr const char* kNotAPath = "URL is not a valid path";

// The chosen path, null when the user cancelled, or the error.
using PickResult = std::expected<std::optional<std::string>, std::string>;

platform::ChooserRequest directory_request();
platform::ChooserRequest open_request();
platform::ChooserRequest save_request(std::string filename);

// What the command answers for the chooser's answer: a path as it is, a file URL as its local
// path; any other URL fails with kInvalidPath.
PickResult pick_answer(const platform::ChooserAnswer& answer);

// Show the chooser and wait for the user. Nothing when the wait is abandoned because the
// application is going away: the call then gets no answer of the command's own.
std::optional<PickResult> pick_directory(platform::FileChooserService& chooser);
std::optional<PickResult> pick_open_path(platform::FileChooserService& chooser);
std::optional<PickResult> pick_save_path(platform::FileChooserService& chooser, std::string filename);

}  // namespace celdor
