// Valve's KeyValues as the installer reads them: the binary form of shortcuts.vdf (every type
// Steam writes read and written back byte for byte; cut-short, unknown, too deep and too many
// refused with the byte where it went wrong) and the text form of loginusers.vdf (quotes,
// escapes, comments, conditions; the account last signed in).
#include <gtest/gtest.h>

#include "core/binkv.h"
#include "core/shortcuts.h"
#include "core/textkv.h"
#include "support/vdfref.h"

namespace {

std::string nul(const std::string& s) { return s + std::string(1, '\0'); }

// A file with a field of every type that Steam writes, and keys that are empty, upper and lower
// case, and not ASCII.
std::string everyType() {
  return vdf::file({vdf::map("shortcuts",
                             {vdf::map("0", {vdf::i32("appid", -5), vdf::str("AppName", "Sk\xC3\xA4rrow"), vdf::str("", ""),
                                             vdf::f32("Zoom", 0.25f), vdf::u64("Big", ~0ULL),
                                             std::string("\x04") + nul("ptr") + "\x01\x02\x03\x04",
                                             std::string("\x06") + nul("colour") + std::string("\xff\x00\x80\x7f", 4),
                                             std::string("\x0a") + nul("signed") + std::string("\x80\x00\x00\x00\x00\x00\x00\x80", 8),
                                             vdf::map("tags", {vdf::str("0", "favorite")})})}),
                    vdf::str("after", "a field beside the list")});
}

TEST(BinKv, EveryTypeComesBackByteForByte) {
  const std::string in = everyType();
  auto f = parseBinKv(in);
  ASSERT_TRUE(f.ok()) << f.error().message();
  EXPECT_TRUE(encodeBinKv(*f) == in);
  ASSERT_EQ(f->size(), 2u);
  const BinKv* entry = (*f)[0].find("0");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->find("APPID"), nullptr) << "keys are found whatever their case";
  EXPECT_EQ(entry->find("appid")->int32Value(), -5);
  EXPECT_EQ(entry->find("appname")->value, "Sk\xC3\xA4rrow");
  EXPECT_EQ(entry->find("Zoom")->int32Value(), std::nullopt) << "a float is no int32";
  EXPECT_EQ(entry->find("signed")->value.size(), 8u);
  EXPECT_EQ(entry->find("missing"), nullptr);
}

// Fields made in the program are laid out as Steam lays them out.
TEST(BinKv, MadeFieldsAsSteamWritesThem) {
  std::vector<BinKv> top{BinKv::table("shortcuts", {BinKv::table("0", {BinKv::number("appid", int32_t(0x80000001u)),
                                                                        BinKv::text("AppName", "Q"), BinKv::table("tags")})})};
  EXPECT_TRUE(encodeBinKv(top) ==
              vdf::file({vdf::map("shortcuts", {vdf::map("0", {vdf::i32("appid", int32_t(0x80000001u)), vdf::str("AppName", "Q"),
                                                               vdf::map("tags", {})})})}));
  EXPECT_EQ(encodeBinKv({}), "\x08");
}

// A file cut anywhere is refused, never read past its end; so is every type Steam does not write.
TEST(BinKv, CutShortOrUnknownIsRefused) {
  const std::string in = everyType();
  for (size_t n = 0; n < in.size(); n++) {
    auto f = parseBinKv(std::string_view(in).substr(0, n));
    ASSERT_FALSE(f.ok()) << "cut at " << n;
    EXPECT_EQ(f.error().message().rfind("damaged at byte ", 0), 0u) << f.error().message();
  }
  for (uint8_t t : {uint8_t(0x05), uint8_t(0x09), uint8_t(0x0b), uint8_t(0x7f), uint8_t(0xff)}) {
    std::string bad = vdf::file({vdf::map("shortcuts", {std::string(1, char(t)) + nul("x") + "abcdefgh"})});
    auto f = parseBinKv(bad);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().message(), strf("damaged at byte 11: a field of unknown type 0x%02x", unsigned(t)));
  }
  auto extra = parseBinKv(everyType() + "\x08");
  ASSERT_FALSE(extra.ok());
  EXPECT_NE(extra.error().message().find("1 more bytes after the end"), std::string::npos);
}

// Nesting and the number of fields are bounded, so a hostile file costs neither the stack nor
// gigabytes.
TEST(BinKv, DepthAndCountAreBounded) {
  auto nested = [](int maps) {
    std::string s;
    for (int i = 0; i < maps; i++) s += std::string(1, '\0') + nul("m");
    return s + std::string(size_t(maps) + 1, '\x08');
  };
  EXPECT_TRUE(parseBinKv(nested(31)).ok());
  auto deep = parseBinKv(nested(32));
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().message().find("maps nested deeper than 32 levels"), std::string::npos);
  auto deeper = parseBinKv(nested(100000));
  EXPECT_FALSE(deeper.ok());

  std::string many;
  for (size_t i = 0; i <= binKvMaxFields; i++) many += std::string("\x02") + std::string(1, '\0') + "abcd";
  auto f = parseBinKv(many + "\x08");
  ASSERT_FALSE(f.ok());
  EXPECT_NE(f.error().message().find("more than 1000000 fields"), std::string::npos);
}

TEST(TextKv, LoginUsersAsSteamWritesIt) {
  const std::string text =
      "\xEF\xBB\xBF// a comment\n"
      "\"users\"\n{\n"
      "\t\"76561197960287930\"\n\t{\n"
      "\t\t\"AccountName\"\t\t\"gabe\"\n"
      "\t\t\"PersonaName\"\t\t\"say \\\"hi\\\"\\n\\tand \\\\ bye\"\n"
      "\t\t\"MostRecent\"\t\t\"1\" [$WIN32]\n"
      "\t\tbare value // after\n"
      "\t\t\"Timestamp\"\t\t\"1700000000\"\n"
      "\t}\n}\n";
  auto top = parseTextKv(text);
  ASSERT_TRUE(top.ok()) << top.error().message();
  ASSERT_EQ(top->size(), 1u);
  const TextKv& users = (*top)[0];
  EXPECT_TRUE(users.table);
  ASSERT_EQ(users.fields.size(), 1u);
  const TextKv& u = users.fields[0];
  EXPECT_EQ(u.key, "76561197960287930");
  ASSERT_EQ(u.fields.size(), 5u);
  EXPECT_EQ(u.find("personaname")->value, "say \"hi\"\n\tand \\ bye");
  EXPECT_EQ(u.find("MOSTRECENT")->value, "1");
  EXPECT_EQ(u.find("bare")->value, "value");
  EXPECT_EQ(u.fields[4].key, "Timestamp");
}

TEST(TextKv, DamagedTextsAreRefusedWithTheirLine) {
  std::string deep;
  for (int i = 0; i < 40; i++) deep += "k {\n";
  const std::pair<std::string, std::string> cases[] = {
      {"\"users\"\n{\n\t\"a\" \"never ends\n}\n", "line 3: a quoted text that never ends"},
      {"\"a\" \"b\"\n}\n", "line 2: a \"}\" that closes nothing"},
      {"\"users\" {\n\"a\" \"b\"\n", "line 3: the text ends inside a map"},
      {"\"users\" { \"a\" }", "line 1: a key without a value"},
      {"\"lonely\"", "line 1: a key without a value"},
      {"{ \"a\" \"b\" }", "line 1: a \"{\" where a key should be"},
      {deep, "line 32: maps nested deeper than 32 levels"},
  };
  for (const auto& [text, want] : cases) {
    auto top = parseTextKv(text);
    ASSERT_FALSE(top.ok()) << text;
    EXPECT_EQ(top.error().message(), want);
  }
  EXPECT_TRUE(parseTextKv("").ok());
  EXPECT_TRUE(parseTextKv("// only a comment").ok());
}

TEST(TextKv, TheAccountLastSignedIn) {
  auto users = [](const std::string& entries) { return "\"users\"\n{\n" + entries + "}\n"; };
  auto user = [](const std::string& id, const std::string& fields) { return "\"" + id + "\"\n{\n" + fields + "}\n"; };
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {users(user("76561197960287930", "\"MostRecent\" \"0\"") + user("76561198000000000", "\"MostRecent\" \"1\"")),
       "39734272"},
      {users(user("76561197960287930", "\"mostrecent\" \"1\"")), "22202"},
      {users(user("76561197960287930", "\"MostRecent\" \"0\"")), std::nullopt},
      {users(user("not a number", "\"MostRecent\" \"1\"") + user("76561197960287930", "\"MostRecent\" \"1\"")), "22202"},
      {users(user("76561197960265728", "\"MostRecent\" \"1\"")), std::nullopt},  // account 0
      {users(user("80561197960265728", "\"MostRecent\" \"1\"")), std::nullopt},  // past 32 bits
      {users(user("76561197960287930", "\"MostRecent\" { }")), std::nullopt},
      {"\"other\" { \"76561197960287930\" { \"MostRecent\" \"1\" } }", std::nullopt},
      {users(user("76561197960287930", "\"MostRecent\" \"1\"")).substr(0, 30), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(mostRecentAccount(text), want) << text;
  EXPECT_EQ(accountFolder("76561197960265729"), "1");
  EXPECT_EQ(accountFolder("+76561197960265729"), std::nullopt);
  EXPECT_EQ(accountFolder("765611979602657290000"), std::nullopt);
}

}  // namespace
