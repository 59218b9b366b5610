/*
 * Pins down how C++ objects are handed to GLib: ownership passes to a GBytes, and the object lives
 * until the last reference to it is dropped.
 */
#include "platform/core/glib_data.hpp"

#include <gtest/gtest.h>

#include <string>

namespace celdor {
namespace {

struct Counted {
  int* deletions;
  ~Counted() { ++*deletions; }
};

TEST(GlibData, OwnedDataIsDeletedOnceWhenItsLastHolderLetsGo) {
  int deletions = 0;
  auto [data, destroy] = platform::owned_data(std::make_unique<Counted>(&deletions));
  platform::GBytesPtr bytes(g_bytes_new_with_free_func("x", 1, destroy, data));
  platform::GBytesPtr second(g_bytes_ref(bytes.get()));
  bytes.reset();
  EXPECT_EQ(deletions, 0);
  second.reset();
  EXPECT_EQ(deletions, 1);
}

TEST(GlibData, BytesOfAStringAreItsOwnBufferUntilTheLastReference) {
  // Long enough to be stored on the heap, so moving the string keeps the buffer's address; a very
  // short string lives inside the object itself.
  std::string text(1000, 'a');
  text.back() = 'z';
  const char* buffer = text.data();
  platform::GBytesPtr bytes = platform::bytes_of(std::move(text));
  platform::GBytesPtr second(g_bytes_ref(bytes.get()));
  bytes.reset();
  gsize size = 0;
  const void* data = g_bytes_get_data(second.get(), &size);
  EXPECT_EQ(data, buffer);  // not a copy
  ASSERT_EQ(size, 1000u);
  EXPECT_EQ(static_cast<const char*>(data)[999], 'z');
}

}  // namespace
}  // namespace celdor
