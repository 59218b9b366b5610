#include "platform/bridge/call_message.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/bridge/call_limits.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

// The type string only chooses between two shapes: the full call, or for any other string a short
// one without ancestors, document number and flag. The byte array is created floating, and the
// tuple built around it takes it over.
GVariantPtr call_params(const char* type, std::string_view body) {
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, body.data(), body.size(), 1);
  if (std::string_view(type) == "(ssastbay)") {
    // The null pointer ends the array for the ^as format. The empty string before it is a real
    // entry and has to arrive as one.
    const char* ancestors[] = {"celdor://localhost/a.html", "", nullptr};
    // g_variant_new reads variable arguments, so the number must be passed as a full guint64 to
    // match the t in the format.
    return adopt_variant(g_variant_new("(ss^astb@ay)", "read_text_file", "celdor://localhost/index.html", ancestors,
                                       guint64{7}, TRUE, bytes));
  }
  return adopt_variant(g_variant_new("(ss@ay)", "read_text_file", "celdor://localhost/index.html", bytes));
}

// Repeats the opening and closing text around the inner one: depth 2 with brackets and 1 gives
// [[1]].
std::string nested(int depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// The variant must have exactly the expected type. A shorter tuple, a bare string and a null
// pointer each give no call at all.
TEST(CallMessage, ReadsTheSixPartsOfACallAndNothingElse) {
  const auto params = call_params("(ssastbay)", "{\"path\":\"/tmp/a\"}");
  const auto call = read_call_message(params.get());
  ASSERT_TRUE(call.has_value());
  EXPECT_STREQ(call->command, "read_text_file");
  EXPECT_STREQ(call->url, "celdor://localhost/index.html");
  EXPECT_EQ(call->ancestors, (std::vector<std::string>{"celdor://localhost/a.html", ""}));
  EXPECT_EQ(call->document, 7u);
  EXPECT_TRUE(call->is_bytes);
  EXPECT_EQ(call->body_bytes(), "{\"path\":\"/tmp/a\"}");

  EXPECT_FALSE(read_call_message(call_params("(ssay)", "{}").get()));
  // The earlier form, without the ancestors, names no caller that can be judged.
  EXPECT_FALSE(read_call_message(adopt_variant(g_variant_new("(sstb@ay)", "c", "u", guint64{1}, FALSE,
                                                             g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1)))
                                     .get()));
  EXPECT_FALSE(read_call_message(adopt_variant(g_variant_new_string("read_text_file")).get()));
  EXPECT_FALSE(read_call_message(nullptr));
}

TEST(CallMessage, DecodesOneJsonValueOrPassesBytes) {
  auto value = decode_body(false, "{\"path\":\"/tmp/a\",\"n\":[1,2.5,null]}");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(std::get<json>(*value), json::parse("{\"path\":\"/tmp/a\",\"n\":[1,2.5,null]}"));

  auto bytes = decode_body(true, std::string_view("\0\xFF{", 3));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::get<RawBytes>(*bytes).bytes, std::string("\0\xFF{", 3));

  using namespace std::string_literals;
  // Not one JSON value. Nor is a value and a NUL: the NUL starts string parts, and these have none.
  for (const std::string& text : {""s, "{"s, "{} {}"s, "{\"a\":\"\xFF\"}"s, "[1,]"s, "1\0"s, "\0"s,
                                  "{\"path\":\"a\"} \0\0\0trailing"s, "{\"a\":1}\0\0"s}) {
    auto body = decode_body(false, text);
    ASSERT_FALSE(body.has_value()) << text;
    EXPECT_TRUE(body.error().starts_with("invalid call body: ")) << body.error();
  }
}

TEST(CallMessage, PutsLongStringsBackIntoTheirObject) {
  using namespace std::string_literals;
  // The object, a NUL, the list of [member, size], a NUL, the strings' bytes.
  const auto parts = [](const std::string& object, const std::string& list, const std::string& texts) {
    return object + '\0' + list + '\0' + texts;
  };
  // Sizes count bytes: each é takes two, so é, t, é, NUL and ! make 7, and the next 3 bytes are
  // abc. Since the sizes mark the borders, a string may itself contain a NUL.
  auto joined =
      decode_body(false, parts(R"({"path":"/tmp/a"})", R"([["content",7],["other",3]])", "\xC3\xA9t\xC3\xA9\0!abc"s));
  ASSERT_TRUE(joined.has_value()) << joined.error();
  EXPECT_EQ(std::get<json>(*joined),
            (json{{"path", "/tmp/a"}, {"content", "\xC3\xA9t\xC3\xA9\0!"s}, {"other", "abc"}}));
  // An empty list with no bytes after it is valid and leaves the object as it was.
  auto none = decode_body(false, parts("{}", "[]", ""));
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_EQ(std::get<json>(*none), json::object());

  // What a web process that is not ours might send: each is refused whole.
  const std::pair<std::string, const char*> refused[] = {
      {"{}\0[]"s, "string parts without their list"},
      {parts("[1]", "[]", ""), "string parts beside a value that is not a map"},
      {parts("{}", R"({"a":1})", ""), "malformed list of string parts"},
      {parts("{}", R"([["a"]])", "x"), "malformed list of string parts"},
      {parts("{}", R"([["a",-1]])", "x"), "malformed list of string parts"},
      {parts("{}", R"([[1,1]])", "x"), "malformed list of string parts"},
      {parts("{}", R"([["a",2]])", "x"), "a string part is longer than the body"},
      {parts("{}", R"([["a",1]])", "xy"), "bytes after the last string part"},
      {parts(R"({"a":1})", R"([["a",1]])", "x"), "the member `a` is given twice"},
      {parts("{}", R"([["a",1],["a",1]])", "xy"), "the member `a` is given twice"},
      {parts("{}", R"([["a",2]])", "\xC3("), "a string part is not UTF-8"},
      {parts("{}", R"([["a",3]])", "\xED\xA0\x80"), "a string part is not UTF-8"},  // a lone surrogate
  };
  // The whole message is compared, so each body has to fail for its own reason. For example, a
  // size of 2 with only x left runs past the end, while a size of 1 with xy leaves a byte over.
  for (const auto& [body, why] : refused) {
    auto decoded = decode_body(false, body);
    ASSERT_FALSE(decoded.has_value()) << why;
    EXPECT_EQ(decoded.error(), std::string("invalid call body: ") + why);
  }
}

// A copy or a write of a value recurses once per level: a body nested a million levels deep took
// the whole process down with a stack overflow when an operation copied it.
TEST(CallMessage, RefusesBodiesNestedDeeperThanTheLimit) {
  // The number is spelled out here while the loops use kMaxBodyDepth, so a change of the limit has
  // to keep the two in step.
  const std::string too_deep = "invalid call body: nested deeper than 512 levels";
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
    // Exactly the limit is still accepted. The copy, dump and parse that follow show that a value
    // this deep can be handled recursively.
    auto deepest = decode_body(false, nested(kMaxBodyDepth, open, "1", close));
    ASSERT_TRUE(deepest.has_value()) << open;
    const json copy = std::get<json>(*deepest);
    EXPECT_EQ(json::parse(copy.dump()), copy);

    // One level too many tests the border, and a million shows that the refusal itself does not
    // exhaust the stack.
    for (const int depth : {kMaxBodyDepth + 1, 1'000'000}) {
      auto body = decode_body(false, nested(depth, open, "1", close));
      ASSERT_FALSE(body.has_value()) << open << depth;
      EXPECT_EQ(body.error(), too_deep);
    }
  }
  // Arrays and objects count alike, wherever they are in the body.
  auto mixed =
      decode_body(false, "{\"path\":\"/tmp/a\",\"payload\":" + nested(kMaxBodyDepth, "[{\"b\":", "1", "}]") + "}");
  // Each repeat opens an array and an object, so the depth is twice kMaxBodyDepth plus the outer
  // object. Counting arrays alone would reach just the limit and let it pass.
  ASSERT_FALSE(mixed.has_value());
  EXPECT_EQ(mixed.error(), too_deep);
}

// A call whose body came in a file: the message's own bytes are then empty.
CallMessage call_in_file(PayloadFile file, bool is_bytes, std::string_view inline_body = "") {
  // Takes ownership of the file. The command, URL and ancestors stay unset because these tests
  // look at the body alone.
  CallMessage call;
  call.is_bytes = is_bytes;
  call.body = adopt_variant(g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, inline_body.data(), inline_body.size(), 1));
  call.body_file = std::move(file);
  return call;
}

TEST(CallMessage, ABigBodyIsReadFromItsSealedMemoryFileAndFromNothingElse) {
  // The filler alone has kInlinePayloadBytes characters, so the whole text is over that size. The
  // decoded path is 5 longer than the filler because of /tmp/.
  const std::string text = "{\"path\":\"/tmp/" + std::string(kInlinePayloadBytes, 'a') + "\"}";
  auto json_body = read_body(call_in_file(write_payload_file(text), false));
  ASSERT_TRUE(json_body.has_value()) << json_body.error();
  EXPECT_EQ(std::get<json>(*json_body).at("path").get<std::string>().size(), kInlinePayloadBytes + 5);
  auto raw = read_body(call_in_file(write_payload_file(text), true));
  ASSERT_TRUE(raw.has_value());
  // A plain comparison inside EXPECT_TRUE keeps the large text out of a failure message.
  EXPECT_TRUE(std::get<RawBytes>(*raw).bytes == text);

  // What a web process that is not ours might send instead: each could change under the reader,
  // or keep it waiting for ever.
  const std::string not_sealed = "the call's body is not a sealed memory file";
  PayloadFile unsealed(memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  ASSERT_EQ(write(unsealed.get(), "{}", 2), 2);
  // F_SEAL_WRITE alone still lets the file be resized, so one seal is not enough.
  PayloadFile write_sealed_only(memfd_create("partly", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  ASSERT_EQ(fcntl(write_sealed_only.get(), F_ADD_SEALS, F_SEAL_WRITE), 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  // The write end stays open during the test, so a reader that tried the pipe would wait instead
  // of seeing its end.
  PayloadFile pipe_reader(pipe_ends[0]), pipe_writer(pipe_ends[1]);
  // mkstemp fills in the X characters in place, so this must be a writable array. The name is
  // removed straight away and the open descriptor keeps the file usable.
  char disk_name[] = "/tmp/celdor-body-XXXXXX";
  PayloadFile disk_file(mkstemp(disk_name));
  std::remove(disk_name);
  // Pointers are used because a PayloadFile is moved into its call, which leaves each of these
  // locals spent after its turn.
  for (auto* file : {&unsealed, &write_sealed_only, &pipe_reader, &disk_file}) {
    auto body = read_body(call_in_file(std::move(*file), false));
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error(), not_sealed);
  }

  // A body both in the message and in a file is no call of ours.
  auto both = read_body(call_in_file(write_payload_file("{}"), false, "{}"));
  ASSERT_FALSE(both.has_value());
  EXPECT_EQ(both.error(), "malformed call");
}

TEST(CallMessage, ABodyFileOverTheLimitIsRefusedUnread) {
  PayloadFile file(memfd_create("huge", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  // The size is set before the seals go on, since a seal against growing would refuse it. One byte
  // over the limit is the smallest size that must fail.
  ASSERT_EQ(ftruncate(file.get(), static_cast<off_t>(kMaxCallBodyBytes + 1)), 0);  // sparse: nothing written
  ASSERT_EQ(fcntl(file.get(), F_ADD_SEALS, kPayloadSeals), 0);
  // Sent as raw bytes, so the refusal cannot come from the JSON parser.
  auto body = read_body(call_in_file(std::move(file), true));
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error(), body_too_large_message(kMaxCallBodyBytes + 1));
}

}  // namespace
}  // namespace celdor::platform
