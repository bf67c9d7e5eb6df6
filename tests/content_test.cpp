/*
 * Checks the JSON content reader mainly by the exact text of its errors. A table pairs bad JSON
 * with one kind of read, read() turns that kind into a call on the document's root, and the
 * ContentError it throws must carry the whole expected message. Further tests cover text that
 * doesn't parse, defaults for optional members and a file that can't be read.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content.hpp"

namespace {

// Lets a table row name a reader call as plain data; read() holds the matching call.
enum class Read { Number, Whole, Text, Choice, Keys, List, Vec3, Missing };

struct Case {
  const char* json;
  Read read;
  const char* message;  // the whole message, file and path first
};

// The limits and choices given here reappear in the expected messages, so real(0, 10) must read
// "from 0 to 10" there. Change both together.
void read(const lw::JsonValue& v, Read how) {
  switch (how) {
    case Read::Number: v.member("x").real(0.f, 10.f); break;
    case Read::Whole: v.member("x").whole(0, 10); break;
    case Read::Text: v.member("x").text(); break;
    case Read::Choice: v.member("x").choice<int>({{"left", 0}, {"centre", 1}, {"right", 2}}); break;
    case Read::Keys: v.keys({"x"}); break;
    case Read::List: v.member("x").list(1, 3); break;
    case Read::Vec3: v.member("x").vec3(0.f, 1.f); break;
    // Looking up an absent member throws by itself, with no typed read after it.
    case Read::Missing: v.member("y"); break;
  }
}

TEST(ContentReader, EveryFaultNamesTheFilePathExpectedAndFound) {
  // Paths follow JSON Pointer: list items go by index, as in /x/1, and a slash inside a key is
  // written ~1, so the key "z/w" appears as /z~1w. The large whole number is 2^64 - 1, beyond a
  // signed 64-bit integer, and must still be quoted digit for digit.
  const Case cases[] = {
      {R"({"x": 11})", Read::Number, "a.json: /x: expected a number from 0 to 10, found 11"},
      {R"({"x": "3"})", Read::Number, "a.json: /x: expected a number from 0 to 10, found \"3\""},
      {R"({"x": 2.5})", Read::Whole, "a.json: /x: expected a whole number from 0 to 10, found 2.5"},
      {R"({"x": 18446744073709551615})", Read::Whole,
       "a.json: /x: expected a whole number from 0 to 10, found 18446744073709551615"},
      {R"({"x": ""})", Read::Text, "a.json: /x: expected a non-empty text, found \"\""},
      {R"({"x": "up"})", Read::Choice, "a.json: /x: expected left, centre or right, found \"up\""},
      {R"({"x": 1, "z/w": 2})", Read::Keys, "a.json: /z~1w: unknown key"},
      {R"({"x": []})", Read::List, "a.json: /x: expected a list of 1 to 3, found a list of 0"},
      {R"({"x": {}})", Read::List, "a.json: /x: expected a list, found an object"},
      {R"({"x": [0, 2, 0]})", Read::Vec3, "a.json: /x/1: expected a number from 0 to 1, found 2"},
      {R"({"x": [0, 1]})", Read::Vec3, "a.json: /x: expected a list of 3 numbers, found a list of 2"},
      {R"({"x": 1})", Read::Missing, "a.json: /y: missing"},
      {R"([1])", Read::Missing, "a.json: /: expected an object, found a list of 1"},
  };
  for (const Case& c : cases) {
    // Built outside the try, so a row whose JSON doesn't even parse fails the test instead of
    // being compared as a reader message.
    const lw::JsonDocument doc(c.json, "a.json");
    try {
      read(doc.root(), c.read);
      // Reached only when the read accepted the bad value.
      ADD_FAILURE() << c.json;
    } catch (const lw::ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.json;
    }
  }
}

TEST(ContentReader, ParseFaultsAreContentErrors) {
  // 1e400 overflows a double: the parser's range error is a content fault too.
  for (const char* text : {"{", R"({"x": 1e400})", "", "[1,]"}) {
    try {
      lw::JsonDocument doc(text, "b.json");
      ADD_FAILURE() << text;
    } catch (const lw::ContentError& e) {
      // Tests only how the message starts: rfind() from position 0 finds the prefix there or not
      // at all. The parser's own wording after it is left open.
      EXPECT_EQ(std::string(e.what()).rfind("b.json: /: not valid JSON", 0), 0u) << e.what();
    }
  }
}

TEST(ContentReader, OptionalMembersTakeTheirDefaultsAndStillCheckWhatIsThere) {
  const lw::JsonDocument doc(R"({"a": 4, "nested": {"b": true}})", "c.json");
  const lw::JsonValue r = doc.root();
  EXPECT_EQ(r.realOr("a", 1.f, 0.f, 5.f), 4.f);
  EXPECT_EQ(r.realOr("missing", 1.f, 0.f, 5.f), 1.f);
  EXPECT_TRUE(r.member("nested").booleanOr("b", false));
  EXPECT_EQ(r.textOr("t", "dflt"), "dflt");
  // A default stands in for a missing member only. Here "a" is present as 4, above the limit of 3,
  // so it throws instead of falling back to 1.
  EXPECT_THROW(r.realOr("a", 1.f, 0.f, 3.f), lw::ContentError);
  EXPECT_THROW(lw::readContentFile("/nonexistent/file.json"), lw::ContentError);
}

}  // namespace
