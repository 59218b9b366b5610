// Filling the "{}" placeholders of the program's fixed messages.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace celdor {

// `pattern` with each "{}" replaced, in order, by the next of `values`.
std::string fill_message(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace celdor
