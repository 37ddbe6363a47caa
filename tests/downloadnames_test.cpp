// The downloads folder's names and validator files: what a source's repository and reference
// become in a file name, reading such names back, and the validator file's text both ways.
#include <gtest/gtest.h>

#include "core/downloads.h"

TEST(DownloadNames, KeysKeepOnlySafeCharacters) {
  const struct {
    std::string text;
    bool lower;
    std::string key;
  } cases[] = {
      {"brenvik/tarnwick", true, "brenvik%2Ftarnwick"},
      {"Brenvik/Tarnwick", true, "brenvik%2Ftarnwick"},
      {"Main", false, "%4Dain"},
      {"../..", false, "..%2F.."},
      {"a\\b:c", false, "a%5Cb%3Ac"},
      {"v1.2_rc-3", false, "v1.2_rc-3"},
      {"caf\xc3\xa9", false, "caf%C3%A9"},
      {"a@b%c", false, "a%40b%25c"},
      {std::string("nul\0x", 5), false, "nul%00x"},
  };
  for (const auto& c : cases) EXPECT_EQ(nameKey(c.text, c.lower), c.key) << c.text;
  // Too long, or empty: a fixed-length hash that no escaped text can be.
  std::string longKey = nameKey(std::string(101, 'x'), false);
  EXPECT_EQ(longKey.size(), 17u);
  EXPECT_EQ(longKey[0], '~');
  EXPECT_EQ(nameKey(std::string(100, 'x'), false), std::string(100, 'x'));
  EXPECT_NE(nameKey(std::string(101, 'x'), false), nameKey(std::string(102, 'x'), false));
  EXPECT_EQ(nameKey("", false).size(), 17u);
}

TEST(DownloadNames, CommitsAndTheirCase) {
  const std::string c = "3f9c1e0b7a5d2c4e6f8091a2b3c4d5e6f7a8b9c0";
  EXPECT_TRUE(isCommitRef(c));
  EXPECT_TRUE(isCommitRef("3F9C1E0B7A5D2C4E6F8091A2B3C4D5E6F7A8B9C0"));
  EXPECT_FALSE(isCommitRef(c.substr(1)));
  EXPECT_FALSE(isCommitRef(c + "0"));
  EXPECT_FALSE(isCommitRef("g" + c.substr(1)));
  EXPECT_FALSE(isCommitRef("main"));
  EXPECT_EQ(downloadStem("o/r", c), "o%2Fr@" + c);
  EXPECT_EQ(downloadStem("o/r", "3F9C1E0B7A5D2C4E6F8091A2B3C4D5E6F7A8B9C0"), "o%2Fr@" + c);
}

TEST(DownloadNames, ReadBack) {
  const struct {
    std::string name;
    bool ours;
    DownloadName::Kind kind;
    std::string repo, ref;
  } cases[] = {
      {"o%2Fr@main.zip", true, DownloadName::Kind::Kept, "o%2Fr", "main"},
      {"o%2Fr@main.part", true, DownloadName::Kind::Part, "o%2Fr", "main"},
      {"o%2Fr@main.part.validator", true, DownloadName::Kind::Validator, "o%2Fr", "main"},
      {"o%2Fr@~0123456789abcdef.part", true, DownloadName::Kind::Part, "o%2Fr", "~0123456789abcdef"},
      {"o/r@main.zip", false, {}, "", ""},
      {"o%2Fr@ma@in.zip", false, {}, "", ""},
      {"o%2Fr.zip", false, {}, "", ""},
      {"@main.zip", false, {}, "", ""},
      {"o%2Fr@.zip", false, {}, "", ""},
      {"o%2fr@main.zip", false, {}, "", ""},  // escapes are written in capitals
      {"o%2@main.zip", false, {}, "", ""},
      {"O@main.zip", false, {}, "", ""},
      {"o@~0123.zip", false, {}, "", ""},
      {"notes.txt", false, {}, "", ""},
      {".o%2Fr@main.part.validator.123.tmp", false, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = parseDownloadName(c.name);
    ASSERT_EQ(n.has_value(), c.ours);
    if (!n) continue;
    EXPECT_EQ(n->kind, c.kind);
    EXPECT_EQ(n->repoKey, c.repo);
    EXPECT_EQ(n->refKey, c.ref);
  }
  // Every name the folder's files get reads back as what it was made from.
  for (const char* ref : {"main", "Feature/X", "..", "a b", "\xff"}) {
    auto n = parseDownloadName(downloadStem("Some/Repo", ref) + ".part");
    ASSERT_TRUE(n) << ref;
    EXPECT_EQ(n->repoKey, nameKey("Some/Repo", true));
    EXPECT_EQ(n->refKey, nameKey(ref, false));
  }
}

TEST(ValidatorFile, OfAnAnswer) {
  const struct {
    const char* name;
    std::string etag, modified;
    bool usable;
    std::string value;
  } cases[] = {
      {"a strong tag", "\"abc\"", "Sun, 06 Nov 1994 08:49:37 GMT", true, "\"abc\""},
      {"a weak tag: the date instead", "W/\"abc\"", "Sun, 06 Nov 1994 08:49:37 GMT", true,
       "Sun, 06 Nov 1994 08:49:37 GMT"},
      {"a weak tag alone", "W/\"abc\"", "", false, ""},
      {"nothing", "", "", false, ""},
      {"a tag with a line end", "\"a\"\r\nX-Evil: 1", "", false, ""},
      {"a tag far too long", "\"" + std::string(2000, 'a') + "\"", "", false, ""},
      {"a tag outside ASCII", "\"caf\xc3\xa9\"", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = validatorOf(c.etag, c.modified, 5);
    ASSERT_EQ(v.has_value(), c.usable);
    if (!v) continue;
    EXPECT_EQ(v->value(), c.value);
    auto back = parseValidator(formatValidator(*v));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(), c.value);
    EXPECT_EQ(back->length, 5);
  }
}

TEST(ValidatorFile, ReadBack) {
  const struct {
    std::string text;
    bool ok;
    std::string value;
    int64_t length;
  } cases[] = {
      {"ETag: \"x\"\n", true, "\"x\"", -1},
      {"ETag: \"x\"\nLength: 1234\n", true, "\"x\"", 1234},
      {"Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\nLength: 0\n", true, "Sun, 06 Nov 1994 08:49:37 GMT", 0},
      {"ETag: \"x\"", false, "", -1},                                  // cut short
      {"ETag: \"x\"\nETag: \"y\"\n", false, "", -1},                   // two
      {"ETag: \"x\"\nLast-Modified: Sun, 06 Nov 1994\n", false, "", -1},  // both
      {"Length: 5\nETag: \"x\"\n", false, "", -1},                     // no validator first
      {"ETag: \"x\"\nLength: -1\n", false, "", -1},
      {"ETag: \"x\"\nLength: 0000\n", false, "", -1},  // found by the fuzz target: not as written
      {"ETag: \"x\"\nLength: 1234567890123456789\n", false, "", -1},
      {"ETag: \"x\"\nLength: 5\nLength: 5\n", false, "", -1},
      {"ETag: W/\"x\"\n", false, "", -1},
      {"ETag: \"x\"\r\n", false, "", -1},
      {"etag: \"x\"\n", false, "", -1},
      {"ETag: \"x\"\n\n", false, "", -1},
      {"ETag: \"x\"\nMore: y\n", false, "", -1},
      {"", false, "", -1},
      {"ETag: \"" + std::string(5000, 'a') + "\"\n", false, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto v = parseValidator(c.text);
    ASSERT_EQ(v.has_value(), c.ok);
    if (!v) continue;
    EXPECT_EQ(v->value(), c.value);
    EXPECT_EQ(v->length, c.length);
    EXPECT_EQ(formatValidator(*v), c.text);
  }
}
