#include "platform/downloads/download_credits.hpp"

#include <gtest/gtest.h>

namespace celdor::platform {
namespace {

using namespace std::chrono_literals;
using Clock = DownloadCredits::Clock;

// Two windows, named by objects of their own as by their web views.
struct Windows {
  int first = 0, second = 0;
};

TEST(DownloadCredits, EachIsGoodForOneDownloadWhileItsGestureLasts) {
  const Windows windows;
  DownloadCredits credits(10s);
  const auto start = Clock::now();
  credits.grant(&windows.first, start);
  credits.grant(&windows.first, start + 1s);
  EXPECT_FALSE(credits.spend(&windows.second, start + 1s));
  EXPECT_TRUE(credits.spend(&windows.first, start + 2s));
  EXPECT_TRUE(credits.spend(&windows.first, start + 2s));
  EXPECT_FALSE(credits.spend(&windows.first, start + 2s));

  // One not spent in time goes with those granted before it.
  credits.grant(&windows.first, start + 3s);
  credits.grant(&windows.first, start + 4s);
  EXPECT_FALSE(credits.spend(&windows.first, start + 14s));
  EXPECT_EQ(credits.windows(), 0u);
}

TEST(DownloadCredits, AClosedWindowForgetsWhatItWasGranted) {
  const Windows windows;
  DownloadCredits credits(10s);
  credits.grant(&windows.first);
  credits.grant(&windows.second);
  credits.forget(&windows.first);
  EXPECT_EQ(credits.windows(), 1u);
  // A window made later at the closed one's address starts with nothing.
  EXPECT_FALSE(credits.spend(&windows.first));
  EXPECT_TRUE(credits.spend(&windows.second));
}

}  // namespace
}  // namespace celdor::platform
